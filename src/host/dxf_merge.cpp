// Putting the modelled values of an edited entity or layer into the groups it was read with: each group
// the model owns is replaced, the others stay where they were.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "host/dxf_tokenizer.h"
#include "host/dxf_writers.h"

namespace tovi {

namespace {

using Group = std::pair<int, std::string>;
using Groups = std::vector<Group>;

// Splits groups into records, each starting at a group 0.
std::vector<Groups> Records(Groups groups) {
  std::vector<Groups> out;
  for (Group& g : groups) {
    if (g.first == 0 || out.empty()) out.emplace_back();
    out.back().push_back(std::move(g));
  }
  return out;
}

Groups ParseRaw(std::string_view raw, char lineEnd) {
  Groups out;
  ForEachRawGroup(raw, lineEnd, [&](int code, std::string_view value) {
    out.emplace_back(code, std::string(value));
    return true;
  });
  return out;
}

// A record cut at its subclass markers: the groups before the first marker, each marker's groups, and
// the extended data that closes it.
struct Sections {
  Groups head;
  std::vector<std::pair<std::string, Groups>> bodies;
  Groups xdata;
};

Sections Split(const Groups& record) {
  Sections s;
  bool inXdata = false;
  for (const Group& g : record) {
    if (g.first >= 1000) inXdata = true;
    if (inXdata) s.xdata.push_back(g);
    else if (g.first == 100) s.bodies.emplace_back(g.second, Groups{});
    else if (s.bodies.empty()) s.head.push_back(g);
    else s.bodies.back().second.push_back(g);
  }
  return s;
}

struct Owned {
  std::vector<int> codes;
  bool Has(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
};

// The groups the model writes in the `occurrence`th section `marker` of a record of `type`; a group the
// model leaves out there (its value is the default) is not written either.
Owned OwnedCodes(std::string_view type, std::string_view marker, int occurrence, bool textChanged) {
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (type == n) return true;
    return false;
  };
  const std::vector<int> point = {10, 20, 30};
  const std::vector<int> normal = {210, 220, 230};
  auto join = [](std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  if (marker == "AcDbEntity") return {is({"VERTEX", "SEQEND"}) ? std::vector<int>{8} : std::vector<int>{8, 6, 62, 48}};
  if (marker == "AcDbLine") return {join({{39, 11, 21, 31}, point, normal})};
  if (marker == "AcDbCircle") return {join({{39, 40}, point, normal})};
  if (marker == "AcDbArc") return {{50, 51}};
  if (marker == "AcDbEllipse") return {join({{11, 21, 31, 40, 41, 42}, point, normal})};
  if (marker == "AcDbPolyline") return {join({{90, 70, 38, 39, 10, 20, 42, 40, 41, 91}, normal})};
  if (marker == "AcDb2dPolyline" || marker == "AcDb3dPolyline") return {join({{66, 39, 70}, point, normal})};
  if (marker == "AcDb2dVertex" || marker == "AcDb3dPolylineVertex") return {join({{42}, point})};
  if (marker == "AcDbText" && occurrence == 0)
    return {join({{39, 40, 1, 50, 41, 51, 7, 72, 11, 21, 31}, point, normal})};
  if (marker == "AcDbText") return {{73}};
  if (marker == "AcDbMText") {
    std::vector<int> codes = join({{40, 71, 7, 11, 21, 31, 50}, point, normal});
    if (textChanged) codes.insert(codes.end(), {1, 3});
    return {codes};
  }
  if (marker == "AcDbBlockReference") return {join({{2, 41, 42, 43, 50}, point, normal})};
  if (marker == "AcDbPoint") return {join({{39}, point, normal})};
  if (marker == "AcDbFace") return {{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 70}};
  if (marker == "AcDbLayerTableRecord") return {{62, 6, 70}};
  return {};
}

// Flag bits the model holds in a flags group the file may use for more.
int ModelledBits(std::string_view type, int code) {
  if (code != 70) return -1;
  if (type == "LWPOLYLINE") return 1;
  if (type == "POLYLINE") return 1 | 8;
  if (type == "LAYER") return 1 | 4;
  return -1;
}

long long IntOf(const std::string& s) { return ParseDxfInteger(s).value_or(0); }

// LWPOLYLINE: widths and vertex ids read with each vertex, to go back after the same vertex.
std::vector<Groups> VertexExtras(const Groups& body) {
  std::vector<Groups> out;
  for (const Group& g : body) {
    if (g.first == 10) out.emplace_back();
    else if (!out.empty() && (g.first == 40 || g.first == 41 || g.first == 91)) out.back().push_back(g);
  }
  return out;
}

void Emit(GroupSink& o, const Groups& groups) {
  for (const auto& [code, value] : groups) o.Group(code, value);
}

void MergeRecord(GroupSink& o, const Groups& raw, const Groups& model, std::string_view handle, bool textChanged) {
  const std::string type = raw.empty() ? "" : raw.front().second;
  const Sections r = Split(raw);
  const Sections m = Split(model);
  // Type, handle, extension dictionary, reactors and owner as read; the handle as the drawing holds it.
  const bool hasHandle = std::any_of(r.head.begin(), r.head.end(), [](const Group& g) { return g.first == 5; });
  for (const Group& g : r.head) {
    if (g.first == 5 && !handle.empty()) {
      o.Group(5, handle);
      continue;
    }
    o.Group(g.first, g.second);
    if (g.first == 0 && !hasHandle && !handle.empty()) o.Group(5, handle);
  }
  std::vector<bool> used(m.bodies.size(), false);
  std::vector<std::pair<std::string, int>> seen;
  auto occurrence = [&seen](const std::string& marker) {
    for (auto& [name, count] : seen)
      if (name == marker) return ++count;
    seen.emplace_back(marker, 0);
    return 0;
  };
  for (const auto& body : r.bodies) {
    // Named references rather than a structured binding: lambdas below capture them, which clang before
    // version 16 refuses for bindings.
    const std::string& marker = body.first;
    const auto& rawGroups = body.second;
    const int k = occurrence(marker);
    o.Group(100, marker);
    const Owned owned = OwnedCodes(type, marker, k, textChanged);
    // The model's section of the same marker and occurrence.
    const Groups* mine = nullptr;
    for (std::size_t i = 0, seenHere = 0; i < m.bodies.size(); ++i) {
      if (m.bodies[i].first != marker) continue;
      if (static_cast<int>(seenHere++) == k) {
        mine = &m.bodies[i].second;
        used[i] = true;
        break;
      }
    }
    // The model's groups go where the first of those it owns was read; the others stay in place.
    bool placed = mine == nullptr;
    auto placeModel = [&] {
      placed = true;
      const std::vector<Groups> extras = marker == "AcDbPolyline" ? VertexExtras(rawGroups) : std::vector<Groups>{};
      const auto modelVertices = std::count_if(mine->begin(), mine->end(), [](const Group& g) { return g.first == 10; });
      const bool keepExtras = static_cast<std::ptrdiff_t>(extras.size()) == modelVertices;
      std::size_t vertex = 0;
      for (const Group& g : *mine) {
        if (!owned.Has(g.first)) continue;
        const int bits = ModelledBits(type, g.first);
        if (bits >= 0) {
          long long was = 0;
          for (const Group& rg : rawGroups)
            if (rg.first == g.first) was = IntOf(rg.second);
          o.Int(g.first, (was & ~bits) | (IntOf(g.second) & bits));
          continue;
        }
        o.Group(g.first, g.second);
        if (marker == "AcDbPolyline" && g.first == 20 && keepExtras && vertex < extras.size()) Emit(o, extras[vertex++]);
      }
    };
    for (const Group& g : rawGroups) {
      if (mine && owned.Has(g.first)) {
        if (!placed) placeModel();
        continue;
      }
      o.Group(g.first, g.second);
    }
    if (!placed) placeModel();
  }
  // Sections the file's record lacked.
  for (std::size_t i = 0; i < m.bodies.size(); ++i) {
    if (used[i]) continue;
    o.Group(100, m.bodies[i].first);
    Emit(o, m.bodies[i].second);
  }
  Emit(o, r.xdata);
}

std::string RawText(const Groups& record) {
  std::string text;
  for (const auto& [code, value] : record)
    if (code == 3 || code == 1) text += value;
  return text;
}

}  // namespace

void WriteMergedEntity(GroupSink& o, const Entity& e, std::string_view raw, char lineEnd, std::string_view handle,
                       const NewHandleFn& newHandle) {
  const std::vector<Groups> rawRecords = Records(ParseRaw(raw, lineEnd));
  if (rawRecords.empty()) return;
  const std::string type = rawRecords.front().front().second;
  const bool mtext = type == "MTEXT";
  bool textChanged = true;
  if (mtext) textChanged = DecodeDxfString(RawText(rawRecords.front()), o.codepage(), true) != e.text();
  GroupList model(o.codepage());
  // The owner is taken from the groups as read; the model's is never written.
  WriteEntityGroups(model, e, handle, "0", newHandle, mtext);
  const std::vector<Groups> modelRecords = Records(std::move(model.groups));
  MergeRecord(o, rawRecords.front(), modelRecords.front(), handle, textChanged);
  if (type == "POLYLINE" && rawRecords.size() != modelRecords.size()) {
    // The vertices changed in number: the model's, with fresh handles, replace those read.
    for (std::size_t k = 1; k < modelRecords.size(); ++k) Emit(o, modelRecords[k]);
    return;
  }
  for (std::size_t k = 1; k < rawRecords.size(); ++k) {
    if (type == "POLYLINE") MergeRecord(o, rawRecords[k], modelRecords[k], "", false);
    else Emit(o, rawRecords[k]);  // an INSERT's attributes and SEQEND
  }
}

void WriteMergedLayer(GroupSink& o, const Layer& layer, std::string_view raw, char lineEnd) {
  const Groups record = ParseRaw(raw, lineEnd);
  GroupList model(o.codepage());
  WriteLayerRecord(model, layer, "", "", "");
  MergeRecord(o, record, model.groups, "", false);
}

}  // namespace tovi
