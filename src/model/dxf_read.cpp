// The DXF reader: a state machine over the tokenizer's groups that fills the per-kind record arrays.
#include "model/dxf_read.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <unordered_map>

#include "host/dxf_text.h"
#include "host/dxf_tokenizer.h"

namespace tovi::dxfread {

namespace {

// Groups between two progress steps: the bar moves in at most this many steps.
constexpr int kProgressSteps = 50;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where a record read now goes: a block definition's arrays or the entities section's.
enum class Place { Block, Entities };

enum class Section { None, Header, Tables, Blocks, Entities };
enum class Table { None, Layer, View };

// One entity being read; it reaches the arrays only when the next group 0 ends it, so that a reading
// stopped by a bad group leaves no half-filled record behind.
struct Pending {
  enum class Kind { None, Layer, View, Block, Line, Circle, Arc, Polyline, Vertex, Text, Insert, Face, Ellipse, Point };
  Kind kind = Kind::None;
  Place place = Place::Entities;
  TLayer layer;
  TViewTbl view;
  TBlockBlk block;
  TAcadLineBlk line;
  TArcBlk arc;  // circles too
  TTextBlk text;
  TInsertBlk insert;
  TFaceBlk face;
  TEllipseBlk ellipse;
  TPointEnt point;
};

// A polyline stays open over its VERTEX records until SEQEND (or, for a LWPOLYLINE, the next group 0).
struct OpenPolyline {
  bool open = false;
  bool heavy = false;  // POLYLINE with VERTEX records, not LWPOLYLINE
  Place place = Place::Entities;
  TLwpBlk header;
  std::vector<TLwpEle> vertices;
};

class Reader {
 public:
  Reader(DxfArrays& arrays, const DxfReadHooks& hooks) : a_(arrays), hooks_(hooks) {}

  // Reads the groups in order.
  void Run(const std::vector<DxfGroup>& groups, int progressStride) {
    int sinceStep = 0;
    int position = 0;
    for (const DxfGroup& g : groups) {
      if (hooks_.setProgress && ++sinceStep >= progressStride) {
        sinceStep = 0;
        if (position < kProgressSteps) hooks_.setProgress(++position);
      }
      if (g.code == 0) {
        EndRecord();
        Start(g.value);
      } else {
        Field(g);
      }
    }
  }

  // The file is read to its end: what was still open is complete.
  void Finish() {
    EndRecord();
    ClosePolyline();
  }

  // A reading that stopped early drops what it was in the middle of.
  void Abandon() {
    pending_ = Pending{};
    polyline_ = OpenPolyline{};
  }

  const std::string& version() const { return version_; }

 private:
  std::string Str(const DxfGroup& g) const { return DecodeDxfString(g.value, codepage_); }

  void UpdateCodepage() {
    codepage_ = DxfCodepageFor(version_, dwgcodepage_);
    // A file that names no code page was written by a Japanese system.
    if (codepage_ == DxfCodepage::Unknown) codepage_ = DxfCodepage::Cp932;
  }

  bool InBlockOrEntities() const { return inBlock_ || section_ == Section::Entities; }
  Place CurrentPlace() const { return inBlock_ ? Place::Block : Place::Entities; }

  // A group 0 that starts something.
  void Start(std::string_view type) {
    expectSectionName_ = false;
    expectTableName_ = false;
    headerVar_.clear();
    if (type == "SECTION") {
      ClosePolyline();
      expectSectionName_ = true;
      return;
    }
    if (type == "ENDSEC") {
      ClosePolyline();
      section_ = Section::None;
      table_ = Table::None;
      inBlock_ = false;
      return;
    }
    if (section_ == Section::Tables) return StartInTables(type);
    if (section_ == Section::Blocks) {
      if (type == "BLOCK") {
        ClosePolyline();
        inBlock_ = true;
        pending_.kind = Pending::Kind::Block;
        pending_.block = TBlockBlk{};
        blockName_.clear();
        return;
      }
      if (type == "ENDBLK") {
        ClosePolyline();
        inBlock_ = false;
        return;
      }
    }
    if (!InBlockOrEntities()) return;
    StartEntity(type);
  }

  void StartInTables(std::string_view type) {
    if (type == "TABLE") {
      expectTableName_ = true;
      return;
    }
    if (type == "ENDTAB") {
      table_ = Table::None;
      return;
    }
    if (table_ == Table::Layer && type == "LAYER") {
      pending_.kind = Pending::Kind::Layer;
      pending_.layer = TLayer{};
    } else if (table_ == Table::View && type == "VIEW") {
      pending_.kind = Pending::Kind::View;
      pending_.view = TViewTbl{};
    }
  }

  void StartEntity(std::string_view type) {
    using K = Pending::Kind;
    const Place place = CurrentPlace();
    if (polyline_.open && polyline_.heavy) {
      if (type == "VERTEX") {
        pending_.kind = K::Vertex;
        return;
      }
      ClosePolyline();  // SEQEND, or a file that forgot it
      if (type == "SEQEND") return;
    } else {
      ClosePolyline();
    }
    pending_.place = place;
    auto common = [&](EntityCommon& e) {
      e = {};
      if (place == Place::Block) e.bname = blockName_;
    };
    if (type == "LINE") {
      pending_.kind = K::Line;
      pending_.line = TAcadLineBlk{};
      common(pending_.line);
    } else if (type == "CIRCLE" || type == "ARC") {
      pending_.kind = type == "ARC" ? K::Arc : K::Circle;
      pending_.arc = TArcBlk{};
      common(pending_.arc);
    } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
      pending_.kind = K::Polyline;
      polyline_ = OpenPolyline{};
      polyline_.open = true;
      polyline_.heavy = type == "POLYLINE";
      polyline_.place = place;
      common(polyline_.header);
    } else if (type == "TEXT" || type == "ATTRIB" || type == "MTEXT") {
      pending_.kind = K::Text;
      pending_.text = TTextBlk{};
      common(pending_.text);
      pending_.text.mtflag = type == "MTEXT";
      rawText_.clear();
    } else if (type == "INSERT" && place == Place::Entities) {
      pending_.kind = K::Insert;
      pending_.insert = TInsertBlk{};
      common(pending_.insert);
    } else if (type == "3DFACE" && place == Place::Entities) {
      pending_.kind = K::Face;
      pending_.face = TFaceBlk{};
      common(pending_.face);
    } else if (type == "ELLIPSE") {
      pending_.kind = K::Ellipse;
      pending_.ellipse = TEllipseBlk{};
      common(pending_.ellipse);
    } else if (type == "POINT") {
      pending_.kind = K::Point;
      pending_.point = TPointEnt{};
    }
  }

  void Field(const DxfGroup& g) {
    if (expectSectionName_) {
      expectSectionName_ = false;
      if (g.code == 2) {
        section_ = g.value == "HEADER"     ? Section::Header
                   : g.value == "TABLES"   ? Section::Tables
                   : g.value == "BLOCKS"   ? Section::Blocks
                   : g.value == "ENTITIES" ? Section::Entities
                                           : Section::None;
      }
      return;
    }
    if (expectTableName_) {
      if (g.code == 2) {
        expectTableName_ = false;
        table_ = g.value == "LAYER" ? Table::Layer : g.value == "VIEW" ? Table::View : Table::None;
      }
      return;
    }
    if (section_ == Section::Header) return HeaderField(g);
    using K = Pending::Kind;
    switch (pending_.kind) {
      case K::None: return;
      case K::Layer: return LayerField(g);
      case K::View: return ViewField(g);
      case K::Block: return BlockField(g);
      case K::Line: return LineField(g);
      case K::Circle:
      case K::Arc: return ArcField(g);
      case K::Polyline: return PolylineField(g);
      case K::Vertex: return VertexField(g);
      case K::Text: return TextField(g);
      case K::Insert: return InsertField(g);
      case K::Face: return FaceField(g);
      case K::Ellipse: return EllipseField(g);
      case K::Point: return PointField(g);
    }
  }

  void HeaderField(const DxfGroup& g) {
    if (g.code == 9) {
      headerVar_ = std::string(g.value);
      return;
    }
    if (headerVar_ == "$ACADVER" && g.code == 1) {
      version_ = std::string(g.value);
      UpdateCodepage();
    } else if (headerVar_ == "$DWGCODEPAGE" && g.code == 3) {
      dwgcodepage_ = std::string(g.value);
      UpdateCodepage();
    }
  }

  static void SetCoord(TAcadPoint& p, int axis, double v) {
    if (axis == 0) p.x = v;
    if (axis == 1) p.y = v;
    if (axis == 2) p.z = v;
  }
  // Groups base, base + 10 and base + 20 are x, y and z of one point.
  static bool PointGroup(const DxfGroup& g, int base, TAcadPoint& p) {
    if (g.code != base && g.code != base + 10 && g.code != base + 20) return false;
    SetCoord(p, (g.code - base) / 10, g.Number());
    return true;
  }

  // The groups every entity kind reads alike; false when the group is not one of them.
  bool CommonField(const DxfGroup& g, EntityCommon& e, bool thickness, bool normal) {
    switch (g.code) {
      case 6: e.ltype = Upper(Str(g)); return true;
      case 8: e.layer = Str(g); return true;
      case 62: e.color = g.Integer(); return true;
      case 67: e.code67 = g.Integer(); return true;
      case 39:
        if (thickness) e.atsumi = g.Number();
        return thickness;
      default: break;
    }
    return normal && PointGroup(g, 210, e.code210);
  }

  void LayerField(const DxfGroup& g) {
    TLayer& l = pending_.layer;
    if (g.code == 2) l.Name = Str(g);
    if (g.code == 6) l.ltype = Upper(Str(g));
    if (g.code == 62) l.color = g.Integer();
    if (g.code == 70) l.code70 = g.Integer();
  }

  void ViewField(const DxfGroup& g) {
    TViewTbl& v = pending_.view;
    if (g.code == 2) v.name = Str(g);
    if (g.code == 10) v.center.x = g.Number();
    if (g.code == 20) v.center.y = g.Number();
    if (g.code == 40) v.height = g.Number();
    if (g.code == 41) v.width = g.Number();
    if (g.code == 70) v.code70 = g.Integer();
  }

  void BlockField(const DxfGroup& g) {
    TBlockBlk& b = pending_.block;
    if (g.code == 2) b.name = Str(g);
    if (g.code == 6) b.ltype = Upper(Str(g));
    if (g.code == 8) b.layer = Str(g);
    PointGroup(g, 10, b.base);
  }

  void LineField(const DxfGroup& g) {
    TAcadLineBlk& l = pending_.line;
    if (CommonField(g, l, true, true)) return;
    if (!PointGroup(g, 10, l.st)) PointGroup(g, 11, l.ed);
  }

  void ArcField(const DxfGroup& g) {
    TArcBlk& a = pending_.arc;
    if (CommonField(g, a, true, true) || PointGroup(g, 10, a.center)) return;
    if (g.code == 40) a.hankei = g.Number();
    if (pending_.kind != Pending::Kind::Arc) return;
    if (g.code == 50) a.st = g.Number();
    if (g.code == 51) a.ed = g.Number();
  }

  void PolylineField(const DxfGroup& g) {
    TLwpBlk& h = polyline_.header;
    if (CommonField(g, h, true, true)) return;
    switch (g.code) {
      case 38: h.Koudo = g.Number(); return;
      // A POLYLINE keeps its elevation as the z of its dummy point.
      case 30:
        if (polyline_.heavy) {
          h.Koudo = g.Number();
          return;
        }
        break;
      case 70: h.code70 = g.Integer(); return;
      case 71: h.code71 = g.Integer(); return;
      case 72: h.code72 = g.Integer(); return;
      case 73: h.code73 = g.Integer(); return;
      case 74: h.code74 = g.Integer(); return;
      default: break;
    }
    if (!polyline_.heavy) VertexField(g);
  }

  void VertexField(const DxfGroup& g) {
    if (g.code == 10) {
      // A vertex of a flat polyline lies at the polyline's elevation until a z of its own says otherwise.
      polyline_.vertices.push_back(TLwpEle{0, {g.Number(), 0.0, polyline_.header.Koudo}, 0.0});
      return;
    }
    if (polyline_.vertices.empty()) return;
    TLwpEle& v = polyline_.vertices.back();
    if (g.code == 20) v.code10.y = g.Number();
    if (g.code == 30) v.code10.z = g.Number();
    if (g.code == 42) v.code42 = g.Number();
  }

  void TextField(const DxfGroup& g) {
    TTextBlk& t = pending_.text;
    switch (g.code) {
      case 1:
      case 3: rawText_ += g.value; return;  // decoded whole at the end: a chunk may split a character
      case 8: t.layer = Str(g); return;
      case 40: t.code40 = g.Number(); return;
      case 41: t.code41 = g.Number(); return;
      case 50: t.code50 = g.Number(); return;
      case 62: t.color = g.Integer(); return;
      case 67: t.code67 = g.Integer(); return;
      case 70: t.code70 = g.Integer(); return;
      case 71: t.code71 = g.Integer(); return;
      case 72: t.code72 = g.Integer(); return;
      case 73:
      case 74: t.code73 = g.Integer(); return;
      default: break;
    }
    if (!PointGroup(g, 10, t.pt10)) PointGroup(g, 11, t.pt11);
  }

  void InsertField(const DxfGroup& g) {
    TInsertBlk& i = pending_.insert;
    if (CommonField(g, i, false, false) || PointGroup(g, 10, i.base)) return;
    switch (g.code) {
      case 2: i.name = Str(g); return;
      case 41: i.scale.x = g.Number(); return;
      case 42: i.scale.y = g.Number(); return;
      case 43: i.scale.z = g.Number(); return;
      case 50: i.rotate = g.Number(); return;
      case 66: i.code66 = g.Integer(); return;
      default: return;
    }
  }

  void FaceField(const DxfGroup& g) {
    TFaceBlk& f = pending_.face;
    if (CommonField(g, f, false, false)) return;
    if (g.code == 70) f.code70 = g.Integer();
    for (int k = 0; k < 4; ++k) {
      if (PointGroup(g, 10 + k, f.pt[k])) {
        if (k == 3 && g.code == 13) f.count = 4;
        return;
      }
    }
  }

  void EllipseField(const DxfGroup& g) {
    TEllipseBlk& e = pending_.ellipse;
    if (g.code == 67) return;
    if (CommonField(g, e, false, true) || PointGroup(g, 10, e.center) || PointGroup(g, 11, e.endpoint)) return;
    if (g.code == 40) e.henpei = g.Number();
    if (g.code == 41) e.kaisi = g.Number();
    if (g.code == 42) e.owari = g.Number();
  }

  void PointField(const DxfGroup& g) {
    TPointEnt& p = pending_.point;
    if (g.code == 8) p.layer = Upper(Str(g));
    PointGroup(g, 10, p.pt);
  }

  template <typename Record>
  void Resolve(Record& r) {
    if (r.color == kColorByLayer) r.color = a_.LayerColor(r.layer);
  }

  template <typename Record>
  void Put(std::vector<Record>& blockArray, std::vector<Record>& entityArray, Record r, Place place) {
    Resolve(r);
    (place == Place::Block ? blockArray : entityArray).push_back(std::move(r));
  }

  // The next group 0 has come: what was being read is complete.
  void EndRecord() {
    using K = Pending::Kind;
    const Place place = pending_.place;
    switch (pending_.kind) {
      case K::None:
      case K::Polyline:  // stays open over its vertices
        break;
      case K::Layer:
        pending_.layer.visible = pending_.layer.color >= 0;
        a_.layers.push_back(std::move(pending_.layer));
        break;
      case K::View: a_.views.push_back(std::move(pending_.view)); break;
      case K::Block:
        blockName_ = pending_.block.name;
        a_.blocks.push_back(std::move(pending_.block));
        break;
      case K::Line: Put(a_.blockLines, a_.lines, std::move(pending_.line), place); break;
      case K::Circle: Put(a_.blockCircles, a_.circles, static_cast<TCircleBlk>(pending_.arc), place); break;
      case K::Arc: Put(a_.blockArcs, a_.arcs, std::move(pending_.arc), place); break;
      case K::Vertex: break;  // the vertex is in the open polyline already
      case K::Text: EndText(place); break;
      case K::Insert:
        Resolve(pending_.insert);
        a_.inserts.push_back(std::move(pending_.insert));
        break;
      case K::Face:
        Resolve(pending_.face);
        a_.faces.push_back(std::move(pending_.face));
        break;
      case K::Ellipse: Put(a_.blockEllipses, a_.ellipses, std::move(pending_.ellipse), place); break;
      case K::Point: a_.points.push_back(std::move(pending_.point)); break;
    }
    pending_.kind = K::None;
  }

  void EndText(Place place) {
    TTextBlk& t = pending_.text;
    t.str = DecodeDxfString(rawText_, codepage_);
    rawText_.clear();
    if (t.str.empty()) return;  // a text with nothing to show leaves no record
    Put(a_.blockTexts, a_.texts, std::move(t), place);
  }

  void ClosePolyline() {
    if (!polyline_.open) return;
    if (pending_.kind == Pending::Kind::Polyline || pending_.kind == Pending::Kind::Vertex) {
      pending_.kind = Pending::Kind::None;
    }
    const bool inBlock = polyline_.place == Place::Block;
    std::vector<TLwpBlk>& headers = inBlock ? a_.blockLwps : a_.lwps;
    std::vector<TLwpEle>& vertices = inBlock ? a_.blockLwpEles : a_.lwpEles;
    TLwpBlk header = std::move(polyline_.header);
    header.ihand = static_cast<int>(headers.size());
    Resolve(header);
    for (TLwpEle& v : polyline_.vertices) {
      v.ihand = header.ihand;
      vertices.push_back(v);
    }
    headers.push_back(std::move(header));
    polyline_ = OpenPolyline{};
  }

  DxfArrays& a_;
  const DxfReadHooks& hooks_;
  std::string version_;
  std::string dwgcodepage_;
  DxfCodepage codepage_ = DxfCodepage::Cp932;
  Section section_ = Section::None;
  Table table_ = Table::None;
  bool expectSectionName_ = false;
  bool expectTableName_ = false;
  bool inBlock_ = false;
  std::string blockName_;
  std::string headerVar_;
  Pending pending_;
  OpenPolyline polyline_;
  std::string rawText_;
};

// Line `number` (1-based) of the file as the tokenizer counted it, without its line end.
std::string LineAt(std::string_view content, int number) {
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  const char end = content.find('\n') == std::string_view::npos && content.find('\r') != std::string_view::npos ? '\r' : '\n';
  std::size_t pos = 0;
  for (int k = 1; k < number; ++k) {
    const std::size_t next = content.find(end, pos);
    if (next == std::string_view::npos) return {};
    pos = next + 1;
  }
  if (pos >= content.size()) return {};
  std::size_t stop = content.find(end, pos);
  if (stop == std::string_view::npos) stop = content.size();
  std::string_view line = content.substr(pos, stop - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

// What the report box and the error text say of a reading the tokenizer stopped.
DxfReadResult ReportFailure(std::string_view content, const DxfTokens& tokens, const DxfReadHooks& hooks) {
  DxfReadResult r;
  // Groups are two lines each, so a code line always has an odd number.
  const int codeLine = tokens.errorLine % 2 == 1 ? tokens.errorLine : tokens.errorLine - 1;
  std::string shown;
  if (!tokens.groups.empty() && tokens.groups.back().line >= codeLine) {
    // Every pair was sound but the file ends before its EOF: it is not whole.
    shown = std::to_string(tokens.errorLine) + " : " + tokens.error;
    r.error = std::to_string(tokens.errorLine) + ":" + tokens.error;
  } else {
    const std::string code = LineAt(content, codeLine);
    const std::string value = LineAt(content, codeLine + 1);
    const std::string n1 = std::to_string(codeLine);
    const std::string n2 = std::to_string(codeLine + 1);
    shown = n1 + " : " + code + " / " + n2 + " : " + value;
    r.error = n1 + ":" + code + "/" + n2 + ":" + value;
  }
  if (hooks.messageBox) hooks.messageBox(kReportCaption, shown);
  return r;
}

}  // namespace

int DxfArrays::LayerColor(const std::string& name) {
  for (const TLayer& l : layers)
    if (l.Name == name) return l.color;
  TLayer added;
  added.Name = name;
  layers.push_back(std::move(added));
  return kDefaultLayerColor;
}

int DxfArrays::EntityCount() const {
  return static_cast<int>(lines.size() + texts.size() + circles.size() + arcs.size() + lwps.size() +
                          ellipses.size() + inserts.size());
}

DxfReadResult DxfReadText(std::string_view content, DxfArrays& arrays, const DxfReadHooks& hooks) {
  arrays.Clear();
  // About 65 pairs per KiB in the files AutoCAD writes.
  const long long estimate = static_cast<long long>(content.size()) * 65 / 1024;
  const int stride = static_cast<int>(estimate / kProgressSteps + 1);
  if (hooks.setProgressMax) hooks.setProgressMax(kProgressSteps);
  if (hooks.setProgress) hooks.setProgress(0);

  const DxfTokens tokens = TokenizeDxf(content);
  Reader reader(arrays, hooks);
  reader.Run(tokens.groups, stride);
  DxfReadResult result;
  if (tokens.ok()) {
    reader.Finish();
  } else {
    reader.Abandon();
    result = ReportFailure(content, tokens, hooks);
  }
  result.version = reader.version();
  if (arrays.layers.empty()) {
    TLayer zero;
    zero.Name = "0";
    arrays.layers.push_back(std::move(zero));
  }
  if (hooks.setProgress) hooks.setProgress(0);
  return result;
}

DxfReadResult DxfRead(const std::string& fileName, DxfArrays& arrays, const DxfReadHooks& hooks) {
  arrays.Clear();
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return {};
  std::string content;
  bool readOk = false;
  try {
    std::ifstream in(fileName, std::ios::binary);
    if (in) {
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      readOk = !in.bad();
    }
  } catch (const std::ios_base::failure&) {
    readOk = false;
  }
  if (!readOk) {
    // Most often the writer still holds the file.
    if (hooks.ownerWindow && hooks.messageBox) hooks.messageBox(kBusyCaption, kBusyMessage);
    return DxfReadResult{"", kBusyError};
  }
  return DxfReadText(content, arrays, hooks);
}

}  // namespace tovi::dxfread
