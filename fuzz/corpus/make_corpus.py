#!/usr/bin/python3
"""Writes the fuzzers' seed corpus: small, valid ASCII DXF files of the kinds the readers meet (R12 with
POLYLINE/VERTEX, AutoCAD 2000 in Shift-JIS, 2007 and later in UTF-8 with escapes) into dxf/, shared by
the reader and loader targets, and drawings of buildings with heights for the study target into
study_fuzz/ (with the R12 and Shift-JIS seeds, which hold buildings too). Run from this folder; the .dxf
files are committed."""


def dxf(pairs):
    return "".join(f"{code}\n{value}\n" for code, value in pairs)


def section(name, body):
    return [(0, "SECTION"), (2, name)] + body + [(0, "ENDSEC")]


def header(version, codepage=None):
    body = [(9, "$ACADVER"), (1, version)]
    if codepage:
        body += [(9, "$DWGCODEPAGE"), (3, codepage)]
    body += [(9, "$INSUNITS"), (70, 4)]
    return section("HEADER", body)


def layers(*entries):
    body = [(0, "TABLE"), (2, "LAYER"), (70, len(entries))]
    for name, color in entries:
        body += [(0, "LAYER"), (2, name), (70, 0), (62, color), (6, "CONTINUOUS")]
    return body + [(0, "ENDTAB")]


def write(name, pairs, encoding, folders=("dxf",)):
    for folder in folders:
        with open(folder + "/" + name, "wb") as f:
            f.write(dxf(pairs).encode(encoding))


r12 = (header("AC1009")
       + section("TABLES", layers(("0", 7), ("WALLS", 3)))
       + section("BLOCKS", [(0, "BLOCK"), (8, "0"), (2, "DOOR"), (70, 0), (10, 1), (20, 1), (30, 0),
                            (0, "CIRCLE"), (8, "0"), (10, 1), (20, 1), (40, 0.5),
                            (0, "LINE"), (8, "0"), (10, 0), (20, 0), (11, 2), (21, 2),
                            (0, "ENDBLK"), (8, "0")])
       + section("ENTITIES", [
           (0, "LINE"), (8, "WALLS"), (62, 1), (39, 2500), (10, 0), (20, 0), (30, 0), (11, 3), (21, 4), (31, 0),
           (0, "CIRCLE"), (8, "WALLS"), (10, 5), (20, 5), (30, 0), (40, 2), (39, 1000),
           (0, "ARC"), (8, "WALLS"), (10, 0), (20, 0), (40, 3), (50, 30), (51, 120),
           (0, "POLYLINE"), (8, "WALLS"), (66, 1), (10, 0), (20, 0), (30, 0), (70, 1), (39, 900),
           (0, "VERTEX"), (8, "WALLS"), (10, 0), (20, 0), (30, 0),
           (0, "VERTEX"), (8, "WALLS"), (10, 10), (20, 0), (30, 0), (42, 1),
           (0, "VERTEX"), (8, "WALLS"), (10, 10), (20, 10), (30, 0),
           (0, "SEQEND"), (8, "WALLS"),
           (0, "POLYLINE"), (8, "0"), (66, 1), (70, 8),
           (0, "VERTEX"), (8, "0"), (10, 0), (20, 0), (30, 0), (70, 32),
           (0, "VERTEX"), (8, "0"), (10, 5), (20, 0), (30, 2), (70, 32),
           (0, "SEQEND"), (8, "0"),
           (0, "TEXT"), (8, "0"), (10, 1), (20, 2), (40, 2.5), (1, "R12 text"), (50, 30), (72, 1), (11, 5), (21, 6),
           (0, "POINT"), (8, "marks"), (10, 1), (20, 2), (30, 3),
           (0, "3DFACE"), (8, "0"), (10, 0), (20, 0), (11, 1), (21, 0), (12, 1), (22, 1), (13, 0), (23, 1),
           (0, "INSERT"), (8, "0"), (2, "DOOR"), (10, 20), (20, 20), (41, 2), (42, 2), (50, 90)])
       + [(0, "EOF")])
write("r12_polyline.dxf", r12, "ascii", ("dxf", "study_fuzz"))

sjis = (header("AC1015", "ANSI_932")
        + section("TABLES", layers(("0", 7), ("建物", 5))
                  + [(0, "TABLE"), (2, "VIEW"), (70, 1), (0, "VIEW"), (2, "TOP"), (70, 0), (40, 100), (41, 200),
                     (10, 5), (20, 6), (0, "ENDTAB")])
        + section("ENTITIES", [
            (0, "LWPOLYLINE"), (5, "2A"), (100, "AcDbEntity"), (8, "建物"), (100, "AcDbPolyline"), (90, 3), (70, 1),
            (38, 100), (39, 9000), (10, 0), (20, 0), (42, 0.5), (10, 20), (20, 0), (10, 20), (20, 10),
            (210, 0), (220, 0), (230, 1),
            (0, "MTEXT"), (8, "建物"), (10, 7), (20, 8), (40, 200), (3, "一行目\\P二行"), (1, "目の続き"),
            (0, "TEXT"), (8, "建物"), (10, 1), (20, 2), (40, 350), (1, "日影図 ｿ表"), (41, 0.8), (72, 1), (73, 3),
            (0, "ELLIPSE"), (8, "0"), (10, 0), (20, 0), (30, 0), (11, 4), (21, 0), (31, 0), (40, 0.5), (41, 0),
            (42, 3),
            (0, "ARC"), (8, "0"), (10, 0), (20, 0), (40, 5), (50, 30), (51, 120), (210, 0), (220, 0), (230, -1)])
        + [(0, "EOF")])
write("ac1015_sjis.dxf", sjis, "cp932", ("dxf", "study_fuzz"))

utf8 = (header("AC1021")
        + section("TABLES", layers(("0", 7), ("敷地", 1)))
        + section("ENTITIES", [
            (0, "LWPOLYLINE"), (8, "敷地"), (90, 4), (70, 1), (10, -8000), (20, -38000), (10, 24000), (20, -38000),
            (10, 24000), (20, -10000), (10, -8000), (20, -10000),
            (0, "TEXT"), (8, "敷地"), (10, -6000), (20, -37000), (40, 2000), (1, "\\U+8A08\\U+753b 敷地"),
            (0, "CIRCLE"), (8, "不明"), (10, 0), (20, 0), (40, 1500), (62, 256)])
        + [(0, "EOF")])
write("ac1021_utf8.dxf", utf8, "utf-8")


def box(handle, x, y, w, d, height, layer="建物"):
    return [(0, "LWPOLYLINE"), (5, handle), (100, "AcDbEntity"), (8, layer), (100, "AcDbPolyline"), (90, 4),
            (70, 1), (39, height), (10, x), (20, y), (10, x + w), (20, y), (10, x + w), (20, y + d), (10, x),
            (20, y + d)]


# Two buildings of a district, a round tower and a curved wing: the shapes the studies are made for.
district = (header("AC1015", "ANSI_932")
            + section("TABLES", layers(("0", 7), ("建物", 5)))
            + section("ENTITIES", box("30", 0, 0, 12000, 8000, 15000) + box("31", 20000, 4000, 8000, 8000, 9000)
                      + [(0, "CIRCLE"), (5, "32"), (100, "AcDbEntity"), (8, "建物"), (100, "AcDbCircle"),
                         (39, 20000), (10, -15000), (20, 10000), (30, 0), (40, 3000),
                         (0, "ARC"), (5, "33"), (100, "AcDbEntity"), (8, "建物"), (100, "AcDbCircle"), (39, 6000),
                         (10, 10000), (20, 25000), (30, 0), (40, 6000), (100, "AcDbArc"), (50, 200), (51, 340)])
            + [(0, "EOF")])
write("district_r2000.dxf", district, "cp932", ("study_fuzz",))

# Values a study must refuse or read sanely: an arc of many turns, a building far beyond any site.
nasty = (header("AC1015", "ANSI_1252")
         + section("ENTITIES", box("40", 0, 0, 10000, 8000, 9000, "0")
                   + [(0, "ARC"), (5, "41"), (8, "0"), (39, 3000), (10, 0), (20, 0), (30, 0), (40, 5000),
                      (50, 10), (51, 2040000),
                      (0, "LINE"), (5, "42"), (8, "0"), (39, 1e300), (10, 0), (20, 0), (30, 0), (11, 1e308),
                      (21, 5), (31, 0)])
         + [(0, "EOF")])
write("nasty_values.dxf", nasty, "ascii", ("study_fuzz",))
