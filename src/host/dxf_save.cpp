// Writing a Drawing as AutoCAD 2000 (AC1015) ASCII DXF, atomically.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "kernel/number_text.h"
#include "host/dxf.h"
#include "host/dxf_text.h"
#include "host/linetypes.h"
#include "kernel/tolerances.h"

namespace tovi {

namespace {

constexpr double kRadToDeg = 180.0 / kPi;

std::string Hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Group/value output with AutoCAD's right-aligned codes and shortest round-trip reals.
class Out {
 public:
  explicit Out(DxfCodepage cp) : cp_(cp) {}

  void Raw(int code, std::string_view value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3d\n", code);
    text_ += buf;
    text_ += value;
    text_ += '\n';
  }
  void Str(int code, std::string_view utf8) { Raw(code, EncodeDxfString(utf8, cp_)); }
  void Int(int code, long long v) { Raw(code, std::to_string(v)); }
  void Real(int code, double v) {
    if (!std::isfinite(v)) v = 0.0;
    if (v == 0.0) v = 0.0;  // no "-0.0"
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // Readers expect a decimal point in a real's text.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    Raw(code, s);
  }
  void Point(int code, const TAcadPoint& p, bool withZ = true) {
    Real(code, p.x);
    Real(code + 10, p.y);
    if (withZ) Real(code + 20, p.z);
  }
  void Normal(const TAcadPoint& n) {
    if (n.x != 0.0 || n.y != 0.0 || n.z != 1.0) Point(210, n);
  }
  std::string& Text() { return text_; }

 private:
  DxfCodepage cp_;
  std::string text_;
};

bool IsDefaultLinetypeName(std::string_view n) { return SameName(n, "BYLAYER") || SameName(n, "BYBLOCK"); }

class Writer {
 public:
  Writer(const Drawing& d, const DxfSaveOptions& o)
      : d_(d), o_(o), next_(d.HandleSeed()) {}

  std::string Run() {
    Select();
    for (const char* name : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"})
      tableHandle_[name] = New();
    modelRecord_ = New();
    paperRecord_ = New();
    for (const BlockDef* b : blocks_) blockRecord_[Upper(b->name)] = New();
    rootDict_ = New();
    groupDict_ = New();
    layoutDict_ = New();
    plotStyleDict_ = New();
    plotStyleNormal_ = New();
    modelLayout_ = New();
    paperLayout_ = New();
    // Every handle the body needs is numbered while writing it, so the header's seed is written last.
    Out body = WriteBody();
    Out head(CodepageOf());
    WriteHeader(head);
    return head.Text() + body.Text();
  }

  int EntitiesWritten() const { return static_cast<int>(entities_.size()); }
  int DanglingSkipped() const { return dangling_; }

 private:
  DxfCodepage CodepageOf() const { return SameName(o_.codepage, "ANSI_932") ? DxfCodepage::Cp932 : DxfCodepage::Latin1; }
  std::string New() { return Hex(next_++); }

  // A reference to a block the drawing lacks would make the whole file unreadable to AutoCAD.
  bool Dangling(const Entity& e) {
    if (e.kind != EntityKind::Insert || d_.FindBlock(e.blockName)) return false;
    ++dangling_;
    return true;
  }

  // ---- what to write ----
  void Select() {
    std::set<ObjectId> subset;
    if (o_.subset) subset.insert(o_.subset->begin(), o_.subset->end());
    for (ObjectId id : d_.ModelSpace()) {
      if (o_.subset && !subset.contains(id)) continue;
      if (o_.onlyAddedAfterLoad && !d_.IsAddedAfterLoad(id)) continue;
      if (Dangling(*d_.Find(id))) continue;
      entities_.push_back(d_.Find(id));
    }
    const bool partial = o_.subset || o_.onlyAddedAfterLoad;
    // Blocks: all of them for a whole drawing, else those the written references reach.
    std::set<std::string> wanted;
    std::vector<const Entity*> pending(entities_.begin(), entities_.end());
    if (!partial)
      for (const BlockDef& b : d_.Blocks()) wanted.insert(Upper(b.name));
    while (!pending.empty()) {
      const Entity* e = pending.back();
      pending.pop_back();
      if (e->kind != EntityKind::Insert) continue;
      const BlockDef* b = d_.FindBlock(e->blockName);
      if (!b || !wanted.insert(Upper(b->name)).second) continue;
      for (ObjectId id : b->entities) pending.push_back(d_.Find(id));
    }
    for (const BlockDef& b : d_.Blocks())
      if (wanted.contains(Upper(b.name))) blocks_.push_back(&b);

    // Layers, linetypes and styles: the whole tables, or what the written entities use.
    std::vector<const Entity*> all(entities_);
    for (const BlockDef* b : blocks_)
      for (ObjectId id : b->entities) all.push_back(d_.Find(id));
    std::set<std::string> layerNames{"0"}, linetypeNames{"CONTINUOUS"}, styleNames{"STANDARD"};
    for (const Entity* e : all) {
      layerNames.insert(Upper(e->layer));
      if (!IsDefaultLinetypeName(e->linetype)) linetypeNames.insert(Upper(e->linetype));
      if (e->kind == EntityKind::Text) styleNames.insert(Upper(e->style));
    }
    for (const Layer& l : d_.Layers())
      if (!partial || layerNames.contains(Upper(l.name))) layers_.push_back(l);
    for (const std::string& name : layerNames)
      if (!d_.FindLayer(name)) layers_.push_back(Layer{name, 7, "CONTINUOUS", false, false, false, ""});
    for (const Layer& l : layers_)
      if (!IsDefaultLinetypeName(l.linetype)) linetypeNames.insert(Upper(l.linetype));
    for (const Linetype& lt : d_.Linetypes())
      if (!partial || linetypeNames.contains(Upper(lt.name))) linetypes_.push_back(lt);
    for (const std::string& name : linetypeNames)
      if (!d_.FindLinetype(name)) linetypes_.push_back(FindBuiltinLinetype(name).value_or(Linetype{name, "", {}, ""}));
    for (const TextStyle& s : d_.TextStyles())
      if (!partial || styleNames.contains(Upper(s.name))) styles_.push_back(s);
    for (const std::string& name : styleNames)
      if (!d_.FindTextStyle(name)) styles_.push_back(TextStyle{name, "txt", "", 0.0, 1.0, ""});
  }

  // ---- header ----
  void Extents(TAcadPoint& lo, TAcadPoint& hi) const {
    bool any = false;
    auto add = [&](const TAcadPoint& p) {
      if (!any) lo = hi = p;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      any = true;
    };
    for (const Entity* e : entities_) {
      switch (e->kind) {
        case EntityKind::Line: add(e->start); add(e->end); break;
        case EntityKind::Circle:
        case EntityKind::Arc:
          add({e->center.x - e->radius, e->center.y - e->radius, e->center.z});
          add({e->center.x + e->radius, e->center.y + e->radius, e->center.z});
          break;
        case EntityKind::Ellipse: {
          const double r = std::hypot(e->majorAxis.x, e->majorAxis.y);
          add({e->center.x - r, e->center.y - r, e->center.z});
          add({e->center.x + r, e->center.y + r, e->center.z});
          break;
        }
        case EntityKind::LwPolyline:
        case EntityKind::Polyline2d:
          for (const PolyVertex& v : e->vertices) add({v.pt.x, v.pt.y, e->elevation});
          break;
        case EntityKind::Polyline3d:
          for (const PolyVertex& v : e->vertices) add(v.pt);
          break;
        case EntityKind::Face3d:
          for (const TAcadPoint& c : e->corners) add(c);
          break;
        default: add(e->position); break;
      }
    }
    if (!any) {
      // AutoCAD's own marks for "no extents".
      lo = {1e20, 1e20, 1e20};
      hi = {-1e20, -1e20, -1e20};
    }
  }

  // The drawing's global linetype scale; a value that does not read as a positive number is written as 1.
  double LinetypeScale() const {
    const auto text = d_.GetVariable("LTSCALE");
    const auto value = text ? ParseNumber(*text) : std::nullopt;
    return value && *value > 0.0 ? *value : 1.0;
  }

  void WriteHeader(Out& h) const {
    TAcadPoint lo, hi;
    Extents(lo, hi);
    h.Raw(0, "SECTION");
    h.Raw(2, "HEADER");
    h.Raw(9, "$ACADVER");
    h.Raw(1, "AC1015");
    h.Raw(9, "$ACADMAINTVER");
    h.Int(70, 6);
    h.Raw(9, "$DWGCODEPAGE");
    h.Raw(3, SameName(o_.codepage, "ANSI_932") ? "ANSI_932" : "ANSI_1252");
    h.Raw(9, "$INSBASE");
    h.Point(10, {});
    h.Raw(9, "$EXTMIN");
    h.Point(10, lo);
    h.Raw(9, "$EXTMAX");
    h.Point(10, hi);
    h.Raw(9, "$LIMMIN");
    h.Point(10, {}, false);
    h.Raw(9, "$LIMMAX");
    h.Point(10, {420.0, 297.0, 0.0}, false);
    h.Raw(9, "$LTSCALE");
    h.Real(40, LinetypeScale());
    h.Raw(9, "$INSUNITS");
    h.Int(70, d_.fileInfo.insunits);
    h.Raw(9, "$MEASUREMENT");
    h.Int(70, 1);
    h.Raw(9, "$HANDSEED");
    h.Raw(5, Hex(next_));
    h.Raw(0, "ENDSEC");
  }

  // ---- body ----
  Out WriteBody() {
    Out o(CodepageOf());
    WriteClasses(o);
    WriteTables(o);
    WriteBlocks(o);
    o.Raw(0, "SECTION");
    o.Raw(2, "ENTITIES");
    for (const Entity* e : entities_) WriteEntity(o, *e, modelRecord_);
    o.Raw(0, "ENDSEC");
    WriteObjects(o);
    o.Raw(0, "EOF");
    return o;
  }

  static void WriteClasses(Out& o) {
    o.Raw(0, "SECTION");
    o.Raw(2, "CLASSES");
    struct Cls {
      const char *dxf, *cpp;
    };
    for (const Cls c : {Cls{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"}, Cls{"ACDBPLACEHOLDER", "AcDbPlaceHolder"},
                        Cls{"LAYOUT", "AcDbLayout"}}) {
      o.Raw(0, "CLASS");
      o.Raw(1, c.dxf);
      o.Raw(2, c.cpp);
      o.Raw(3, "ObjectDBX Classes");
      o.Int(90, 0);
      o.Int(280, 0);
      o.Int(281, 0);
    }
    o.Raw(0, "ENDSEC");
  }

  void TableStart(Out& o, const char* name, std::size_t count) {
    o.Raw(0, "TABLE");
    o.Raw(2, name);
    o.Raw(5, tableHandle_.at(name));
    o.Raw(330, "0");
    o.Raw(100, "AcDbSymbolTable");
    o.Int(70, static_cast<long long>(count));
  }

  void Entry(Out& o, const char* type, const char* table, const char* subclass, int handleCode = 5) {
    o.Raw(0, type);
    o.Raw(handleCode, New());
    o.Raw(330, tableHandle_.at(table));
    o.Raw(100, "AcDbSymbolTableRecord");
    o.Raw(100, subclass);
  }

  void WriteTables(Out& o) {
    o.Raw(0, "SECTION");
    o.Raw(2, "TABLES");

    TableStart(o, "VPORT", 1);
    Entry(o, "VPORT", "VPORT", "AcDbViewportTableRecord");
    o.Raw(2, "*Active");
    o.Int(70, 0);
    TAcadPoint lo, hi;
    Extents(lo, hi);
    const bool empty = lo.x > hi.x;
    const TAcadPoint mid = empty ? TAcadPoint{} : TAcadPoint{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0.0};
    const double height = empty ? 297.0 : std::max({hi.y - lo.y, (hi.x - lo.x) / 1.5, 1.0}) * 1.1;
    o.Point(10, {}, false);
    o.Point(11, {1.0, 1.0, 0.0}, false);
    o.Point(12, mid, false);
    o.Point(13, {}, false);
    o.Point(14, {10.0, 10.0, 0.0}, false);
    o.Point(15, {10.0, 10.0, 0.0}, false);
    o.Point(16, {0.0, 0.0, 1.0});
    o.Point(17, {});
    o.Real(40, height);
    o.Real(41, 1.5);
    o.Real(42, 50.0);
    o.Real(43, 0.0);
    o.Real(44, 0.0);
    o.Real(50, 0.0);
    o.Real(51, 0.0);
    o.Int(71, 0);
    o.Int(72, 1000);
    o.Int(73, 1);
    o.Int(74, 3);
    o.Int(75, 0);
    o.Int(76, 0);
    o.Int(77, 0);
    o.Int(78, 0);
    o.Raw(0, "ENDTAB");

    TableStart(o, "LTYPE", linetypes_.size() + 2);
    for (const char* pseudo : {"ByBlock", "ByLayer"}) WriteLinetype(o, Linetype{pseudo, "", {}, ""});
    for (const Linetype& lt : linetypes_) WriteLinetype(o, lt);
    o.Raw(0, "ENDTAB");

    TableStart(o, "LAYER", layers_.size());
    for (const Layer& l : layers_) {
      Entry(o, "LAYER", "LAYER", "AcDbLayerTableRecord");
      o.Str(2, l.name);
      o.Int(70, (l.frozen ? 1 : 0) | (l.locked ? 4 : 0));
      const int color = l.color >= 1 && l.color <= 255 ? l.color : 7;
      o.Int(62, l.off ? -color : color);
      o.Str(6, IsDefaultLinetypeName(l.linetype) || l.linetype.empty() ? "CONTINUOUS" : l.linetype);
      o.Int(370, -3);
      o.Raw(390, plotStyleNormal_);
    }
    o.Raw(0, "ENDTAB");

    TableStart(o, "STYLE", styles_.size());
    for (const TextStyle& s : styles_) {
      Entry(o, "STYLE", "STYLE", "AcDbTextStyleTableRecord");
      o.Str(2, s.name);
      o.Int(70, 0);
      o.Real(40, s.height);
      o.Real(41, s.widthFactor);
      o.Real(50, 0.0);
      o.Int(71, 0);
      o.Real(42, 2.5);
      o.Str(3, s.font);
      o.Str(4, s.bigFont);
    }
    o.Raw(0, "ENDTAB");

    TableStart(o, "VIEW", 0);
    o.Raw(0, "ENDTAB");
    TableStart(o, "UCS", 0);
    o.Raw(0, "ENDTAB");

    TableStart(o, "APPID", 1);
    Entry(o, "APPID", "APPID", "AcDbRegAppTableRecord");
    o.Raw(2, "ACAD");
    o.Int(70, 0);
    o.Raw(0, "ENDTAB");

    TableStart(o, "DIMSTYLE", 1);
    o.Raw(100, "AcDbDimStyleTable");
    Entry(o, "DIMSTYLE", "DIMSTYLE", "AcDbDimStyleTableRecord", 105);
    o.Raw(2, "Standard");
    o.Int(70, 0);
    o.Raw(0, "ENDTAB");

    TableStart(o, "BLOCK_RECORD", blocks_.size() + 2);
    auto record = [&](const std::string& handle, std::string_view name, const std::string& layout) {
      o.Raw(0, "BLOCK_RECORD");
      o.Raw(5, handle);
      o.Raw(330, tableHandle_.at("BLOCK_RECORD"));
      o.Raw(100, "AcDbSymbolTableRecord");
      o.Raw(100, "AcDbBlockTableRecord");
      o.Str(2, name);
      o.Raw(340, layout);
    };
    record(modelRecord_, "*Model_Space", modelLayout_);
    record(paperRecord_, "*Paper_Space", paperLayout_);
    for (const BlockDef* b : blocks_) record(blockRecord_.at(Upper(b->name)), b->name, "0");
    o.Raw(0, "ENDTAB");

    o.Raw(0, "ENDSEC");
  }

  void WriteLinetype(Out& o, const Linetype& lt) {
    Entry(o, "LTYPE", "LTYPE", "AcDbLinetypeTableRecord");
    o.Str(2, lt.name);
    o.Int(70, 0);
    o.Str(3, lt.description);
    o.Int(72, 65);
    o.Int(73, static_cast<long long>(lt.pattern.size()));
    double total = 0.0;
    for (double dash : lt.pattern) total += std::fabs(dash);
    o.Real(40, total);
    for (double dash : lt.pattern) {
      o.Real(49, dash);
      o.Int(74, 0);
    }
  }

  void WriteBlock(Out& o, const std::string& record, std::string_view name, const TAcadPoint& base, bool paper,
                  const std::vector<ObjectId>* members) {
    WriteBlockMarker(o, "BLOCK", record, paper);
    o.Raw(100, "AcDbBlockBegin");
    o.Str(2, name);
    o.Int(70, !name.empty() && name.front() == '*' && !IsLayoutBlockName(name) ? 1 : 0);  // 1: anonymous
    o.Point(10, base);
    o.Str(3, name);
    o.Raw(1, "");
    if (members)
      for (ObjectId id : *members)
        if (!Dangling(*d_.Find(id))) WriteEntity(o, *d_.Find(id), record);
    WriteBlockMarker(o, "ENDBLK", record, paper);
    o.Raw(100, "AcDbBlockEnd");
  }

  // The entity part shared by a block's BLOCK and ENDBLK records.
  void WriteBlockMarker(Out& o, const char* kind, const std::string& record, bool paper) {
    o.Raw(0, kind);
    o.Raw(5, New());
    o.Raw(330, record);
    o.Raw(100, "AcDbEntity");
    if (paper) o.Int(67, 1);
    o.Raw(8, "0");
  }

  void WriteBlocks(Out& o) {
    o.Raw(0, "SECTION");
    o.Raw(2, "BLOCKS");
    WriteBlock(o, modelRecord_, "*Model_Space", {}, false, nullptr);
    WriteBlock(o, paperRecord_, "*Paper_Space", {}, true, nullptr);
    for (const BlockDef* b : blocks_) WriteBlock(o, blockRecord_.at(Upper(b->name)), b->name, b->base, false, &b->entities);
    o.Raw(0, "ENDSEC");
  }

  // ---- entities ----
  void Common(Out& o, const char* type, const std::string& handle, const std::string& owner, const Entity& e) {
    o.Raw(0, type);
    o.Raw(5, handle);
    o.Raw(330, owner);
    o.Raw(100, "AcDbEntity");
    o.Str(8, e.layer.empty() ? "0" : e.layer);
    if (!SameName(e.linetype, "BYLAYER") && !e.linetype.empty()) o.Str(6, e.linetype);
    if (e.color != kColorByLayer) o.Int(62, std::clamp(e.color, 0, 256));
    if (e.linetypeScale != 1.0) o.Real(48, e.linetypeScale);
  }

  void WriteEntity(Out& o, const Entity& e, const std::string& owner) {
    const std::string handle = e.handle.empty() ? New() : e.handle;
    switch (e.kind) {
      case EntityKind::Line:
        Common(o, "LINE", handle, owner, e);
        o.Raw(100, "AcDbLine");
        if (e.thickness != 0.0) o.Real(39, e.thickness);
        o.Point(10, e.start);
        o.Point(11, e.end);
        o.Normal(e.normal);
        break;
      case EntityKind::Circle:
      case EntityKind::Arc:
        Common(o, e.kind == EntityKind::Arc ? "ARC" : "CIRCLE", handle, owner, e);
        o.Raw(100, "AcDbCircle");
        if (e.thickness != 0.0) o.Real(39, e.thickness);
        o.Point(10, e.center);
        o.Real(40, e.radius);
        o.Normal(e.normal);
        if (e.kind == EntityKind::Arc) {
          o.Raw(100, "AcDbArc");
          o.Real(50, e.startAngle * kRadToDeg);
          o.Real(51, e.endAngle * kRadToDeg);
        }
        break;
      case EntityKind::Ellipse:
        Common(o, "ELLIPSE", handle, owner, e);
        o.Raw(100, "AcDbEllipse");
        o.Point(10, e.center);
        o.Point(11, e.majorAxis);
        o.Normal(e.normal);
        o.Real(40, e.ratio);
        o.Real(41, e.startAngle);
        o.Real(42, e.endAngle);
        break;
      case EntityKind::LwPolyline:
        Common(o, "LWPOLYLINE", handle, owner, e);
        o.Raw(100, "AcDbPolyline");
        o.Int(90, static_cast<long long>(e.vertices.size()));
        o.Int(70, e.closed ? 1 : 0);
        if (e.elevation != 0.0) o.Real(38, e.elevation);
        if (e.thickness != 0.0) o.Real(39, e.thickness);
        for (const PolyVertex& v : e.vertices) {
          o.Point(10, v.pt, false);
          if (v.bulge != 0.0) o.Real(42, v.bulge);
        }
        o.Normal(e.normal);
        break;
      case EntityKind::Polyline2d:
      case EntityKind::Polyline3d: WritePolyline(o, e, handle, owner); break;
      case EntityKind::Text: WriteText(o, e, handle, owner); break;
      case EntityKind::Insert:
        Common(o, "INSERT", handle, owner, e);
        o.Raw(100, "AcDbBlockReference");
        o.Str(2, e.blockName);
        o.Point(10, e.position);
        if (e.scale.x != 1.0) o.Real(41, e.scale.x);
        if (e.scale.y != 1.0) o.Real(42, e.scale.y);
        if (e.scale.z != 1.0) o.Real(43, e.scale.z);
        if (e.rotation != 0.0) o.Real(50, e.rotation * kRadToDeg);
        o.Normal(e.normal);
        break;
      case EntityKind::Point:
        Common(o, "POINT", handle, owner, e);
        o.Raw(100, "AcDbPoint");
        o.Point(10, e.position);
        if (e.thickness != 0.0) o.Real(39, e.thickness);
        o.Normal(e.normal);
        break;
      case EntityKind::Face3d:
        Common(o, "3DFACE", handle, owner, e);
        o.Raw(100, "AcDbFace");
        for (int k = 0; k < 4; ++k) o.Point(10 + k, e.corners[k]);
        if (e.invisibleEdges != 0) o.Int(70, e.invisibleEdges);
        break;
    }
  }

  void WritePolyline(Out& o, const Entity& e, const std::string& handle, const std::string& owner) {
    const bool is3d = e.kind == EntityKind::Polyline3d;
    Common(o, "POLYLINE", handle, owner, e);
    o.Raw(100, is3d ? "AcDb3dPolyline" : "AcDb2dPolyline");
    o.Int(66, 1);
    o.Point(10, {0.0, 0.0, is3d ? 0.0 : e.elevation});
    if (e.thickness != 0.0) o.Real(39, e.thickness);
    o.Int(70, (e.closed ? 1 : 0) | (is3d ? 8 : 0));
    if (!is3d) o.Normal(e.normal);
    for (const PolyVertex& v : e.vertices) {
      o.Raw(0, "VERTEX");
      o.Raw(5, New());
      o.Raw(330, handle);
      o.Raw(100, "AcDbEntity");
      o.Str(8, e.layer.empty() ? "0" : e.layer);
      o.Raw(100, "AcDbVertex");
      o.Raw(100, is3d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
      o.Point(10, is3d ? v.pt : TAcadPoint{v.pt.x, v.pt.y, e.elevation});
      if (!is3d && v.bulge != 0.0) o.Real(42, v.bulge);
      o.Int(70, is3d ? 32 : 0);
    }
    o.Raw(0, "SEQEND");
    o.Raw(5, New());
    o.Raw(330, handle);
    o.Raw(100, "AcDbEntity");
    o.Str(8, e.layer.empty() ? "0" : e.layer);
  }

  void WriteText(Out& o, const Entity& e, const std::string& handle, const std::string& owner) {
    if (e.text.find('\n') != std::string::npos) return WriteMText(o, e, handle, owner);
    Common(o, "TEXT", handle, owner, e);
    o.Raw(100, "AcDbText");
    if (e.thickness != 0.0) o.Real(39, e.thickness);
    o.Point(10, e.position);
    o.Real(40, e.height);
    o.Str(1, e.text);
    if (e.rotation != 0.0) o.Real(50, e.rotation * kRadToDeg);
    if (e.widthFactor != 1.0) o.Real(41, e.widthFactor);
    if (e.obliqueAngle != 0.0) o.Real(51, e.obliqueAngle * kRadToDeg);
    o.Str(7, e.style.empty() ? "STANDARD" : e.style);
    const bool aligned = e.hAlign != TextHAlign::Left || e.vAlign != TextVAlign::Baseline;
    if (e.hAlign != TextHAlign::Left) o.Int(72, static_cast<int>(e.hAlign));
    if (aligned) o.Point(11, e.alignmentPoint);
    o.Normal(e.normal);
    o.Raw(100, "AcDbText");
    if (e.vAlign != TextVAlign::Baseline) o.Int(73, static_cast<int>(e.vAlign));
  }

  // A text of several lines (an MTEXT when it was loaded) goes back out as MTEXT: a TEXT value
  // cannot hold a line break.
  void WriteMText(Out& o, const Entity& e, const std::string& handle, const std::string& owner) {
    Common(o, "MTEXT", handle, owner, e);
    o.Raw(100, "AcDbMText");
    o.Point(10, e.position);
    o.Real(40, e.height);
    o.Real(41, 0.0);
    const int column = e.hAlign == TextHAlign::Right ? 2 : e.hAlign == TextHAlign::Left ? 0 : 1;
    const int row = e.vAlign == TextVAlign::Top ? 0 : e.vAlign == TextVAlign::Middle ? 1 : 2;
    o.Int(71, row * 3 + column + 1);
    o.Int(72, 1);
    // Chunks of at most 250 bytes, cut before a UTF-8 continuation byte, a \U+ escape or a CP932
    // pair can be split: encode first, then cut on whole encoded characters.
    const std::string encoded = EncodeDxfString(EscapeMText(e.text), CodepageOf());
    std::size_t pos = 0;
    while (encoded.size() - pos > 250) {
      std::size_t cut = pos;
      while (true) {
        std::size_t step = 1;
        const auto c = static_cast<unsigned char>(encoded[cut]);
        if (c == '\\' && encoded.compare(cut, 3, "\\U+") == 0) step = 7;
        else if (c == '\\') step = 2;  // keep an MTEXT escape pair together
        else if (CodepageOf() == DxfCodepage::Cp932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) step = 2;
        if (cut + step - pos > 250) break;
        cut += step;
      }
      o.Raw(3, std::string_view(encoded).substr(pos, cut - pos));
      pos = cut;
    }
    o.Raw(1, std::string_view(encoded).substr(pos));
    o.Str(7, e.style.empty() ? "STANDARD" : e.style);
    o.Normal(e.normal);
    o.Point(11, {std::cos(e.rotation), std::sin(e.rotation), 0.0});
  }

  // ---- objects ----
  void Dictionary(Out& o, const char* type, const std::string& handle, const std::string& owner,
                  const std::vector<std::pair<std::string, std::string>>& items) {
    o.Raw(0, type);
    o.Raw(5, handle);
    if (owner != "0") {
      o.Raw(102, "{ACAD_REACTORS");
      o.Raw(330, owner);
      o.Raw(102, "}");
    }
    o.Raw(330, owner);
    o.Raw(100, "AcDbDictionary");
    o.Int(281, 1);
    for (const auto& [name, h] : items) {
      o.Raw(3, name);
      o.Raw(350, h);
    }
  }

  void Layout(Out& o, const std::string& handle, const char* name, int order, const std::string& record) {
    o.Raw(0, "LAYOUT");
    o.Raw(5, handle);
    o.Raw(102, "{ACAD_REACTORS");
    o.Raw(330, layoutDict_);
    o.Raw(102, "}");
    o.Raw(330, layoutDict_);
    o.Raw(100, "AcDbPlotSettings");
    o.Raw(1, "");
    o.Raw(2, "none_device");
    o.Raw(4, "");
    o.Raw(6, "");
    for (int code : {40, 41, 42, 43, 44, 45, 46, 47, 48, 49}) o.Real(code, 0.0);
    o.Real(140, 0.0);
    o.Real(141, 0.0);
    o.Real(142, 1.0);
    o.Real(143, 1.0);
    o.Int(70, order == 0 ? 1024 : 0);
    o.Int(72, 1);
    o.Int(73, 0);
    o.Int(74, order == 0 ? 0 : 5);
    o.Raw(7, "");
    o.Int(75, 0);
    o.Int(76, 0);
    o.Int(77, 2);
    o.Int(78, 300);
    o.Real(147, 1.0);
    o.Real(148, 0.0);
    o.Real(149, 0.0);
    o.Raw(100, "AcDbLayout");
    o.Raw(1, name);
    o.Int(70, 1);
    o.Int(71, order);
    o.Point(10, {}, false);
    o.Point(11, {420.0, 297.0, 0.0}, false);
    o.Point(12, {});
    o.Point(14, {1e20, 1e20, 1e20});
    o.Point(15, {-1e20, -1e20, -1e20});
    o.Real(146, 0.0);
    o.Point(13, {});
    o.Point(16, {1.0, 0.0, 0.0});
    o.Point(17, {0.0, 1.0, 0.0});
    o.Int(76, 0);
    o.Raw(330, record);
  }

  void WriteObjects(Out& o) {
    o.Raw(0, "SECTION");
    o.Raw(2, "OBJECTS");
    Dictionary(o, "DICTIONARY", rootDict_, "0",
               {{"ACAD_GROUP", groupDict_}, {"ACAD_LAYOUT", layoutDict_}, {"ACAD_PLOTSTYLENAME", plotStyleDict_}});
    Dictionary(o, "DICTIONARY", groupDict_, rootDict_, {});
    Dictionary(o, "DICTIONARY", layoutDict_, rootDict_, {{"Model", modelLayout_}, {"Layout1", paperLayout_}});
    Dictionary(o, "ACDBDICTIONARYWDFLT", plotStyleDict_, rootDict_, {{"Normal", plotStyleNormal_}});
    o.Raw(100, "AcDbDictionaryWithDefault");
    o.Raw(340, plotStyleNormal_);
    o.Raw(0, "ACDBPLACEHOLDER");
    o.Raw(5, plotStyleNormal_);
    o.Raw(102, "{ACAD_REACTORS");
    o.Raw(330, plotStyleDict_);
    o.Raw(102, "}");
    o.Raw(330, plotStyleDict_);
    Layout(o, modelLayout_, "Model", 0, modelRecord_);
    Layout(o, paperLayout_, "Layout1", 1, paperRecord_);
    o.Raw(0, "ENDSEC");
  }

  const Drawing& d_;
  const DxfSaveOptions& o_;
  std::uint64_t next_;
  int dangling_ = 0;
  std::vector<const Entity*> entities_;
  std::vector<const BlockDef*> blocks_;
  std::vector<Layer> layers_;
  std::vector<Linetype> linetypes_;
  std::vector<TextStyle> styles_;
  std::map<std::string, std::string> tableHandle_, blockRecord_;
  std::string modelRecord_, paperRecord_, rootDict_, groupDict_, layoutDict_, plotStyleDict_, plotStyleNormal_,
      modelLayout_, paperLayout_;
};

std::string SaveFailure(const std::filesystem::path& path, std::string_view why) {
  return "DXF の保存に失敗しました: " + path.string() + ": " + std::string(why);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// Writes the bytes to a fresh temporary file beside `path`, syncs it and renames it over `path`.
std::string WriteAtomically(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmpl = (path.string() + ".tmp-XXXXXX");
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return SaveFailure(path, std::strerror(errno));
  const std::string tmp = tmpl;
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return SaveFailure(path, std::strerror(err));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; a drawing keeps the mode of the file it replaces, or gets the
  // usual one.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return SaveFailure(path, std::strerror(err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return SaveFailure(path, std::strerror(err));
  }
  // The rename is durable once the folder's entry is on disk too.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return "";
}

}  // namespace

std::string WriteDxfString(const Drawing& drawing, const DxfSaveOptions& options) {
  Writer w(drawing, options);
  return w.Run();
}

DxfSaveResult SaveDxf(const Drawing& drawing, const std::filesystem::path& path, const DxfSaveOptions& options) {
  DxfSaveResult result;
  if (path.empty()) {
    result.error = SaveFailure(path, "保存先のファイル名がありません");
    return result;
  }
  if (!options.allowOverwriteSource && !drawing.SourcePath().empty() && SameFile(path, drawing.SourcePath())) {
    result.error = SaveFailure(path, "読み込んだ図面そのものには上書きしません。別のファイル名を指定してください");
    return result;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    result.error = SaveFailure(path, "フォルダーです");
    return result;
  }
  Writer w(drawing, options);
  const std::string bytes = w.Run();
  result.error = WriteAtomically(path, bytes);
  result.ok = result.error.empty();
  result.danglingReferencesSkipped = w.DanglingSkipped();
  if (result.ok) result.entitiesWritten = w.EntitiesWritten();
  return result;
}

}  // namespace tovi
