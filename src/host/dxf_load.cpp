// Reading ASCII DXF (R12 to 2018) into a Drawing.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "kernel/number_text.h"
#include "host/dxf.h"
#include "host/dxf_text.h"
#include "host/dxf_tokenizer.h"
#include "host/linetypes.h"
#include "kernel/tolerances.h"

namespace tovi {

namespace {

constexpr double kDegToRad = kPi / 180.0;

struct LoadError {
  int line;
  std::string what;
};

using Groups = std::vector<DxfGroup>;

// The groups of one record (what follows a group 0 up to the next group 0).
struct Record {
  std::string_view type;
  int line = 0;
  Groups groups;

  const DxfGroup* First(int code) const {
    for (const DxfGroup& g : groups)
      if (g.code == code) return &g;
    return nullptr;
  }
  double Real(int code, double fallback = 0.0) const {
    const DxfGroup* g = First(code);
    return g ? g->Number() : fallback;
  }
  int Int(int code, int fallback = 0) const {
    const DxfGroup* g = First(code);
    return g ? g->Integer() : fallback;
  }
  TAcadPoint Point(int code, const TAcadPoint& fallback = {}) const {
    return {Real(code, fallback.x), Real(code + 10, fallback.y), Real(code + 20, fallback.z)};
  }
  bool Has(int code) const { return First(code) != nullptr; }
};



class Loader {
 public:
  Loader(const Groups& groups, DxfLoadResult& result) : g_(groups), result_(result) {}

  void Run() {
    drawing.SetUndoRecording(false);
    while (true) {
      const DxfGroup& head = At(i_);
      if (head.code == 999) {
        ++i_;
        continue;
      }
      if (head.code != 0) throw LoadError{head.line, "ここには SECTION か EOF が必要です (グループ " + std::to_string(head.code) + ")"};
      if (head.value == "EOF") break;
      if (head.value != "SECTION") throw LoadError{head.line, "ここには SECTION か EOF が必要です: \"" + std::string(head.value) + "\""};
      ++i_;
      const DxfGroup& name = At(i_);
      if (name.code != 2) throw LoadError{name.line, "SECTION の後にセクション名 (グループ 2) がありません"};
      ++i_;
      if (name.value == "HEADER") ReadHeader();
      else if (name.value == "TABLES") ReadTables();
      else if (name.value == "BLOCKS") ReadBlocks();
      else if (name.value == "ENTITIES") ReadEntities();
      else SkipSection();
    }
    Finish();
  }

  Drawing drawing;

 private:
  const DxfGroup& At(std::size_t i) const {
    // The tokenizer guarantees a final "0 EOF", so running past it means a section never ended.
    if (i >= g_.size()) throw LoadError{g_.empty() ? 1 : g_.back().line, "ファイルが途中で終わっています"};
    return g_[i];
  }
  bool AtType(std::string_view type) const { return i_ < g_.size() && g_[i_].code == 0 && g_[i_].value == type; }
  void ExpectNotEof() const {
    const DxfGroup& head = At(i_);
    if (head.code == 0 && head.value == "EOF") throw LoadError{head.line, "ENDSEC がないまま EOF になりました"};
  }

  // Reads the record starting at the current group 0 and moves past it.
  Record Take() {
    const DxfGroup& head = At(i_);
    Record r{head.value, head.line, {}};
    ++i_;
    while (At(i_).code != 0) r.groups.push_back(g_[i_++]);
    return r;
  }

  std::string Str(const Record& r, int code, std::string fallback = "") const {
    const DxfGroup* g = r.First(code);
    return g ? DecodeDxfString(g->value, codepage_) : fallback;
  }

  void SkipSection() {
    while (!AtType("ENDSEC")) {
      ExpectNotEof();
      ++i_;
    }
    ++i_;
  }

  void ReadHeader() {
    while (!AtType("ENDSEC")) {
      ExpectNotEof();
      const DxfGroup& g = At(i_++);
      if (g.code != 9) continue;
      const std::string_view var = g.value;
      const DxfGroup& v = At(i_);
      if (v.code == 0 || v.code == 9) continue;
      if (var == "$ACADVER") acadver_ = std::string(v.value);
      else if (var == "$DWGCODEPAGE") dwgcodepage_ = std::string(v.value);
      else if (var == "$HANDSEED") handseed_ = std::string(v.value);
      else if (var == "$INSUNITS" && v.code == 70) insunits_ = v.Integer();
      else if (var == "$LTSCALE" && v.code == 40) ltscale_ = std::string(v.value);
    }
    ++i_;
    codepage_ = DxfCodepageFor(acadver_, dwgcodepage_);
  }

  void ReadTables() {
    while (!AtType("ENDSEC")) {
      ExpectNotEof();
      if (!AtType("TABLE")) {
        ++i_;
        continue;
      }
      Record table = Take();
      const std::string name(table.First(2) ? table.First(2)->value : "");
      while (!AtType("ENDTAB")) {
        ExpectNotEof();
        if (AtType("ENDSEC")) throw LoadError{At(i_).line, "ENDTAB がないまま ENDSEC になりました"};
        Record entry = Take();
        if (name == "LAYER" && entry.type == "LAYER") ReadLayer(entry);
        else if (name == "LTYPE" && entry.type == "LTYPE") ReadLinetype(entry);
        else if (name == "STYLE" && entry.type == "STYLE") ReadStyle(entry);
      }
      ++i_;
    }
    ++i_;
  }

  void ReadLayer(const Record& r) {
    Layer layer;
    layer.name = Str(r, 2);
    if (layer.name.empty()) return;
    const int color = r.Int(62, 7);
    layer.color = color == 0 ? 7 : std::abs(color);
    layer.off = color < 0;
    layer.linetype = Str(r, 6, "CONTINUOUS");
    const int flags = r.Int(70);
    layer.frozen = (flags & 1) != 0;
    layer.locked = (flags & 4) != 0;
    if (!drawing.AddLayer(layer)) drawing.SetLayer(layer);
  }

  void ReadLinetype(const Record& r) {
    Linetype lt;
    lt.name = Str(r, 2);
    lt.description = Str(r, 3);
    for (const DxfGroup& g : r.groups)
      if (g.code == 49) lt.pattern.push_back(g.Number());
    drawing.AddLinetype(std::move(lt));
  }

  void ReadStyle(const Record& r) {
    TextStyle s;
    s.name = Str(r, 2);
    if (s.name.empty() || (r.Int(70) & 1) != 0) return;  // flag 1: a shape file, not a text style
    s.font = Str(r, 3, "txt");
    s.bigFont = Str(r, 4);
    s.height = r.Real(40);
    s.widthFactor = r.Real(41, 1.0);
    drawing.AddTextStyle(std::move(s));
  }

  void ReadBlocks() {
    while (!AtType("ENDSEC")) {
      ExpectNotEof();
      if (!AtType("BLOCK")) {
        ++i_;
        continue;
      }
      Record block = Take();
      const std::string name = Str(block, 2);
      const bool layout = IsLayoutBlockName(name);
      const bool keep = !layout && !name.empty() && drawing.AddBlock(name, block.Point(10));
      while (!AtType("ENDBLK")) {
        ExpectNotEof();
        if (AtType("ENDSEC")) throw LoadError{At(i_).line, "ENDBLK がないまま ENDSEC になりました"};
        if (keep) {
          ReadEntity(name);
        } else {
          // Layout blocks hold what AutoCAD also lists in ENTITIES, or other layouts' paper space.
          const bool paper = layout && name.size() > 1 && (name[1] == 'P' || name[1] == 'p');
          SkipEntity(paper);
        }
      }
      Take();  // ENDBLK
    }
    ++i_;
  }

  void ReadEntities() {
    while (!AtType("ENDSEC")) {
      ExpectNotEof();
      ReadEntity("");
    }
    ++i_;
  }

  // Moves past one entity and whatever belongs to it (vertices, attributes, SEQEND).
  std::vector<Record> TakeEntity() {
    std::vector<Record> parts;
    parts.push_back(Take());
    const std::string_view type = parts.front().type;
    const bool followers = type == "POLYLINE" || (type == "INSERT" && parts.front().Int(66) == 1);
    if (!followers) return parts;
    while (AtType("VERTEX") || AtType("ATTRIB")) parts.push_back(Take());
    if (AtType("SEQEND")) Take();
    return parts;
  }

  void SkipEntity(bool countAsPaper) {
    const DxfGroup& head = At(i_);
    if (head.code != 0) {
      ++i_;
      return;
    }
    TakeEntity();
    if (countAsPaper) ++result_.paperSpaceSkipped;
  }

  void Drop(std::string_view type) {
    for (auto& [name, count] : result_.droppedKinds)
      if (name == type) {
        ++count;
        return;
      }
    result_.droppedKinds.emplace_back(std::string(type), 1);
  }

  void ReadEntity(const std::string& owner) {
    const DxfGroup& head = At(i_);
    if (head.code != 0) {
      ++i_;  // stray group between entities: nothing to attach it to
      return;
    }
    std::vector<Record> parts = TakeEntity();
    const Record& r = parts.front();
    if (owner.empty() && r.Int(67) == 1) {
      ++result_.paperSpaceSkipped;
      return;
    }
    // Attribute values of a reference are not kept; say so rather than lose them silently.
    for (std::size_t k = 1; k < parts.size(); ++k)
      if (parts[k].type == "ATTRIB") Drop("ATTRIB");
    std::optional<Entity> e = Build(parts);
    if (!e) {
      Drop(r.type == "POLYLINE" ? std::string_view("POLYLINE(メッシュ)") : r.type);
      return;
    }
    ReadCommon(r, *e);
    const ObjectId id = owner.empty() ? drawing.AddEntity(std::move(*e)) : drawing.AddEntityToBlock(owner, std::move(*e));
    if (id == kNoObject) Drop(r.type);
  }

  void ReadCommon(const Record& r, Entity& e) const {
    if (const DxfGroup* h = r.First(5)) e.handle = std::string(h->value);
    e.layer = Str(r, 8, "0");
    if (e.layer.empty()) e.layer = "0";
    e.linetype = Str(r, 6, "BYLAYER");
    e.color = r.Int(62, kColorByLayer);
    if (e.color < 0 || e.color > 256) e.color = kColorByLayer;  // negative is a layer's "off"; not for entities
    e.linetypeScale = r.Real(48, 1.0);
    e.thickness = r.Real(39, 0.0);
    e.normal = r.Point(210, {0.0, 0.0, 1.0});
  }

  std::optional<Entity> Build(const std::vector<Record>& parts) const {
    const Record& r = parts.front();
    const std::string_view t = r.type;
    if (t == "LINE") return MakeLine(r.Point(10), r.Point(11));
    if (t == "CIRCLE") return MakeCircle(r.Point(10), r.Real(40));
    if (t == "ARC") return MakeArc(r.Point(10), r.Real(40), r.Real(50) * kDegToRad, r.Real(51, 360.0) * kDegToRad);
    if (t == "ELLIPSE") return MakeEllipse(r.Point(10), r.Point(11), r.Real(40, 1.0), r.Real(41), r.Real(42, kTwoPi));
    if (t == "POINT") return MakePoint(r.Point(10));
    if (t == "3DFACE") {
      Entity e = MakeFace3d(r.Point(10), r.Point(11), r.Point(12), r.Has(13) ? r.Point(13) : r.Point(12));
      e.invisibleEdges = r.Int(70);
      return e;
    }
    if (t == "LWPOLYLINE") return BuildLwPolyline(r);
    if (t == "POLYLINE") return BuildPolyline(parts);
    if (t == "TEXT") return BuildText(r);
    if (t == "MTEXT") return BuildMText(r);
    if (t == "INSERT") {
      Entity e = MakeInsert(Str(r, 2), r.Point(10), {r.Real(41, 1.0), r.Real(42, 1.0), r.Real(43, 1.0)},
                            r.Real(50) * kDegToRad);
      if (e.blockName.empty()) return std::nullopt;
      return e;
    }
    return std::nullopt;
  }

  static Entity BuildLwPolyline(const Record& r) {
    Entity e = MakeLwPolyline({}, (r.Int(70) & 1) != 0, r.Real(38));
    for (const DxfGroup& g : r.groups) {
      if (g.code == 10) e.vertices.push_back({{g.Number(), 0.0, 0.0}, 0.0});
      else if (g.code == 20 && !e.vertices.empty()) e.vertices.back().pt.y = g.Number();
      else if (g.code == 42 && !e.vertices.empty()) e.vertices.back().bulge = g.Number();
    }
    return e;
  }

  static std::optional<Entity> BuildPolyline(const std::vector<Record>& parts) {
    const Record& r = parts.front();
    const int flags = r.Int(70);
    if (flags & (16 | 64)) return std::nullopt;  // polygon and polyface meshes are not kept
    const bool is3d = (flags & 8) != 0;
    Entity e = is3d ? MakePolyline3d({}, (flags & 1) != 0) : MakePolyline2d({}, (flags & 1) != 0, r.Real(30));
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const Record& v = parts[k];
      if (v.type != "VERTEX") continue;
      // A spline-fit polyline lists its frame (flag 16) besides the fitted curve; the curve is kept.
      if (v.Int(70) & 16) continue;
      // A 2D vertex's own z repeats the elevation, which the header holds; only 3D vertices keep theirs.
      const TAcadPoint p = v.Point(10);
      e.vertices.push_back(is3d ? PolyVertex{p, 0.0} : PolyVertex{{p.x, p.y, 0.0}, v.Real(42)});
    }
    return e;
  }

  Entity BuildText(const Record& r) const {
    Entity e = MakeText(Str(r, 1), r.Point(10), r.Real(40), r.Real(50) * kDegToRad);
    e.widthFactor = r.Real(41, 1.0);
    e.obliqueAngle = r.Real(51) * kDegToRad;
    e.style = Str(r, 7, "STANDARD");
    const int h = r.Int(72);
    const int v = r.Int(73);
    e.hAlign = h >= 0 && h <= 5 ? static_cast<TextHAlign>(h) : TextHAlign::Left;
    e.vAlign = v >= 0 && v <= 3 ? static_cast<TextVAlign>(v) : TextVAlign::Baseline;
    e.alignmentPoint = r.Has(11) ? r.Point(11) : e.position;
    return e;
  }

  Entity BuildMText(const Record& r) const {
    std::string raw;
    for (const DxfGroup& g : r.groups)
      if (g.code == 3 || g.code == 1) raw += g.value;
    double rotation = r.Real(50) * kDegToRad;
    if (r.Has(11)) {
      const TAcadPoint dir = r.Point(11);
      if (dir.x != 0.0 || dir.y != 0.0) rotation = std::atan2(dir.y, dir.x);
    }
    if (rotation < 0.0) rotation += kTwoPi;
    Entity e = MakeText(DecodeDxfString(raw, codepage_, true), r.Point(10), r.Real(40), rotation);
    e.style = Str(r, 7, "STANDARD");
    // Attachment 1..9 runs top-left to bottom-right; the text keeps it as its alignment.
    const int attach = std::clamp(r.Int(71, 1), 1, 9);
    constexpr TextHAlign kH[3] = {TextHAlign::Left, TextHAlign::Center, TextHAlign::Right};
    constexpr TextVAlign kV[3] = {TextVAlign::Top, TextVAlign::Middle, TextVAlign::Bottom};
    e.hAlign = kH[(attach - 1) % 3];
    e.vAlign = kV[(attach - 1) / 3];
    e.alignmentPoint = e.position;
    return e;
  }

  // Tables the entities name but the file did not define are added, so the drawing stays whole.
  void Finish() {
    std::set<std::string> linetypes;
    auto needLinetype = [&](const std::string& name) {
      if (!name.empty() && !SameName(name, "BYLAYER") && !SameName(name, "BYBLOCK")) linetypes.insert(name);
    };
    auto visit = [&](const Entity& e) {
      if (!drawing.FindLayer(e.layer)) drawing.AddLayer(Layer{e.layer, 7, "CONTINUOUS", false, false, false, ""});
      needLinetype(e.linetype);
      if (e.kind == EntityKind::Text && !drawing.FindTextStyle(e.style)) drawing.AddTextStyle(TextStyle{e.style, "txt", "", 0.0, 1.0, ""});
    };
    for (ObjectId id : drawing.ModelSpace()) visit(*drawing.Find(id));
    for (const BlockDef& b : drawing.Blocks())
      for (ObjectId id : b.entities) visit(*drawing.Find(id));
    for (const Layer& l : drawing.Layers()) needLinetype(l.linetype);
    for (const std::string& name : linetypes)
      if (!drawing.FindLinetype(name) && !drawing.LoadLinetype(name)) drawing.AddLinetype(Linetype{name, "", {}, ""});

    if (!handseed_.empty()) {
      std::uint64_t seed = 0;
      std::istringstream in(handseed_);
      if (in >> std::hex >> seed) drawing.RaiseHandleSeed(seed);
    }
    drawing.fileInfo.acadver = acadver_;
    drawing.fileInfo.codepage = dwgcodepage_;
    if (insunits_) drawing.fileInfo.insunits = *insunits_;
    // Only a positive scale is taken; anything else leaves the default of 1.
    if (const auto scale = ParseNumber(ltscale_); scale && *scale > 0.0) drawing.SetVariable("LTSCALE", ltscale_);
    drawing.MarkLoaded();
    drawing.ClearUndo();
    drawing.SetUndoRecording(true);
  }

  const Groups& g_;
  DxfLoadResult& result_;
  std::size_t i_ = 0;
  std::string acadver_, dwgcodepage_, handseed_, ltscale_;
  std::optional<int> insunits_;
  DxfCodepage codepage_ = DxfCodepage::Unknown;
};

std::string FailureText(std::string_view file, int line, std::string_view what) {
  return "DXF の読み込みに失敗しました: " + std::string(file) + " の " + std::to_string(line) + " 行目: " + std::string(what);
}

}  // namespace

std::string DxfLoadResult::DroppedMessage() const {
  if (droppedKinds.empty()) return "";
  std::string text = "保持されない図形: ";
  for (std::size_t k = 0; k < droppedKinds.size(); ++k) {
    if (k) text += ", ";
    text += droppedKinds[k].first + " " + std::to_string(droppedKinds[k].second);
  }
  return text;
}

DxfLoadResult LoadDxfFromString(std::string_view content, std::string_view displayName) {
  DxfLoadResult result;
  if (content.starts_with("AutoCAD Binary DXF")) {
    result.error = "DXF の読み込みに失敗しました: " + std::string(displayName) +
                   ": バイナリ形式の DXF には対応していません。ASCII 形式で保存し直してください";
    return result;
  }
  if (content.starts_with("AC10") || content.starts_with("AC1.")) {
    result.error = "DXF の読み込みに失敗しました: " + std::string(displayName) + ": DXF ではありません (DWG ファイルのようです)";
    return result;
  }
  const DxfTokens tokens = TokenizeDxf(content);
  if (!tokens.ok()) {
    result.error = FailureText(displayName, tokens.errorLine, tokens.error);
    return result;
  }
  Loader loader(tokens.groups, result);
  try {
    loader.Run();
  } catch (const LoadError& e) {
    result.error = FailureText(displayName, e.line, e.what);
    result.droppedKinds.clear();
    result.paperSpaceSkipped = 0;
    return result;
  }
  result.drawing.emplace(std::move(loader.drawing));
  return result;
}

DxfLoadResult LoadDxf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DxfLoadResult result;
    std::error_code ec;
    result.error = "DXF の読み込みに失敗しました: " + path.string() +
                   (std::filesystem::exists(path, ec) ? ": ファイルを開けません" : ": ファイルがありません");
    return result;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DxfLoadResult result = LoadDxfFromString(content, path.string());
  if (result.drawing) result.drawing->SetSourcePath(std::filesystem::absolute(path).lexically_normal().string());
  return result;
}

}  // namespace tovi
