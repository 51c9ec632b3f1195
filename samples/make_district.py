#!/usr/bin/python3
"""Writes district.dxf, the bundled sample: a small district drawn the way architects draw for shadow
studies (millimetres, buildings as entities with a thickness). Run with Debian's /usr/bin/python3."""
import ezdxf

doc = ezdxf.new("R2000")
doc.encoding = "cp932"  # Japanese AutoCAD writes R2000 files in ANSI_932
doc.header["$INSUNITS"] = 4  # millimetres
# Drawn for 1:1000: dashed linetypes (the half-hour outlines of a time diagram are "HIDDEN2") show their
# dashes at the scale of the whole district instead of running together into solid lines.
doc.header["$LTSCALE"] = 1000
doc.layers.add("建物", color=3)
doc.layers.add("敷地", color=1)
doc.layers.add("文字", color=7)
msp = doc.modelspace()


def box(x, y, w, d, h, name=None):
    pts = [(x, y), (x + w, y), (x + w, y + d), (x, y + d)]
    msp.add_lwpolyline(pts, close=True, dxfattribs={"layer": "建物", "thickness": h})
    if name:
        msp.add_text(name, height=1500, dxfattribs={"layer": "文字", "insert": (x + 1000, y + 1000)})


# Two rows of blocks along a street running east-west at y = 0..12 m.
box(-40000, 15000, 18000, 12000, 15000, "A棟")
box(-18000, 15000, 12000, 12000, 9000, "B棟")
box(-4000, 15000, 12000, 20000, 24000, "C棟")
box(10000, 15000, 10000, 10000, 6000)
box(22000, 15000, 16000, 14000, 31000, "D棟")
box(-40000, -30000, 14000, 16000, 12000, "E棟")
box(-24000, -30000, 10000, 16000, 12000)  # shares a wall with E in spirit: 2 m gap
box(-12000, -30000, 20000, 8000, 9000, "F棟")
box(10000, -34000, 12000, 20000, 18000)
# An L-shaped block as one closed polyline.
msp.add_lwpolyline([(26000, -36000), (44000, -36000), (44000, -28000), (34000, -28000), (34000, -16000),
                    (26000, -16000)], close=True, dxfattribs={"layer": "建物", "thickness": 21000})
msp.add_text("G棟 (L型)", height=1500, dxfattribs={"layer": "文字", "insert": (27000, -35000)})
# A small shed drawn with loose lines with thickness.
for a, b in [((-40000, 40000), (-32000, 40000)), ((-32000, 40000), (-32000, 46000)),
             ((-32000, 46000), (-40000, 46000)), ((-40000, 46000), (-40000, 40000))]:
    msp.add_line((*a, 0), (*b, 0), dxfattribs={"layer": "建物", "thickness": 4500})
msp.add_text("倉庫", height=1500, dxfattribs={"layer": "文字", "insert": (-39000, 41000)})
# A round tower: a closed polyline of two half circles (bulge 1) with thickness.
msp.add_lwpolyline([(44000, 30000, 0, 0, 1), (56000, 30000, 0, 0, 1)], format="xyseb", close=True,
                   dxfattribs={"layer": "建物", "thickness": 45000})
msp.add_text("タワー", height=1500, dxfattribs={"layer": "文字", "insert": (46000, 29500)})
# The site under study, and its name.
msp.add_lwpolyline([(-8000, -38000), (24000, -38000), (24000, -10000), (-8000, -10000)], close=True,
                   dxfattribs={"layer": "敷地"})
msp.add_text("計画敷地", height=2000, dxfattribs={"layer": "文字", "insert": (-6000, -37000)})

# The south wall of a neighbouring building north of the district, for the wall study: a line on a layer
# of its own, so that acquiring layer 建物 leaves it out. Added last, so the entities above keep their handles.
doc.layers.add("壁面", color=6)
msp.add_line((-42000, 50000, 0), (8000, 50000, 0), dxfattribs={"layer": "壁面"})
msp.add_text("隣地の壁面", height=1500, dxfattribs={"layer": "文字", "insert": (-41000, 51000)})

doc.saveas("district.dxf")
