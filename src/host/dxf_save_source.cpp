// Writing a drawing back into the file it was read from: every section, table entry, block, entity and
// object the host does not model is written as read, in its place and with its handle; what the host
// models is written from the model (as read when it did not change); new things get handles from
// $HANDSEED upward.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "host/dxf_tokenizer.h"
#include "host/dxf_writers.h"

namespace tovi {

namespace {

// Encoding of new strings: the file's own; a file that named no known code page gets CP932 before
// AutoCAD 2007 (what Japanese files hold) and UTF-8 from then on.
DxfCodepage WriteCodepage(const DxfSource& s) {
  if (s.codepage != DxfCodepage::Unknown) return s.codepage;
  return s.acadver >= std::string_view("AC1021") ? DxfCodepage::Utf8 : DxfCodepage::Cp932;
}

// The file's line ends, so that groups as read can be copied byte for byte beside new ones.
std::string_view NewlineOf(const DxfSource& s) {
  if (s.lineEnd != '\n') return "\n";
  const std::size_t lf = s.text.find('\n');
  return lf != std::string::npos && lf > 0 && s.text[lf - 1] == '\r' ? "\r\n" : "\n";
}

class SourceWriter {
 public:
  SourceWriter(const Drawing& d, const DxfSource& s, ProgressSteps* steps)
      : d_(d), s_(s), cp_(WriteCodepage(s)), newline_(NewlineOf(s)), handles_(d.HandleSeed()), out_(cp_, newline_),
        steps_(steps) {}

  DxfWriteOutput Run() {
    OrderBlocks();
    bool wroteBlocks = false, wroteEntities = false;
    for (const DxfPart& part : s_.parts) {
      switch (part.kind) {
        case DxfPartKind::Header:
          headerHole_ = out_.Hole();
          header_ = part.raw;
          break;
        case DxfPartKind::Tables: WriteTables(); break;
        case DxfPartKind::Blocks:
          WriteBlocks();
          wroteBlocks = true;
          break;
        case DxfPartKind::Entities:
          if (!wroteBlocks) WriteBlocks();
          wroteBlocks = true;
          WriteEntities();
          wroteEntities = true;
          break;
        case DxfPartKind::Raw:
          // A file without the sections new blocks and entities need gets them before its objects.
          if (SectionName(part.raw) == "OBJECTS") {
            if (!wroteBlocks && !newBlocks_.empty()) WriteBlocks();
            wroteBlocks = true;
            if (!wroteEntities) WriteEntities();
            wroteEntities = true;
          }
          if (SectionName(part.raw) == "OBJECTS") WriteObjects(part.raw);
          else Copy(part.raw);
          break;
      }
    }
    if (!wroteBlocks && !newBlocks_.empty()) WriteBlocks();
    if (!wroteEntities) WriteEntities();
    out_.Group(0, "EOF");
    if (headerHole_) out_.Fill(*headerHole_, HeaderText());

    DxfWriteOutput result;
    result.text = out_.Take();
    result.entitiesWritten = written_;
    result.danglingSkipped = dangling_;
    return result;
  }

 private:
  std::string New() { return TakeHandle(handles_, d_); }

  // Groups as read: byte for byte when the line ends allow it.
  void Copy(const RawGroups& raw) {
    if (raw.empty()) return;
    const std::string_view bytes = s_.Bytes(raw);
    if (s_.lineEnd == '\n') {
      out_.Verbatim(bytes);
      return;
    }
    ForEachRawGroup(bytes, s_.lineEnd, [this](int code, std::string_view value) {
      out_.Group(code, value);
      return true;
    });
  }

  std::string SectionName(const RawGroups& raw) const {
    std::string name;
    ForEachRawGroup(s_.Bytes(raw), s_.lineEnd, [&name](int code, std::string_view value) {
      if (code == 2) name = std::string(value);
      return code != 2;
    });
    return name;
  }

  // The first value of `code` in a record as read ("" when it has none).
  std::string ValueIn(const RawGroups& raw, int code) const {
    std::string found;
    ForEachRawGroup(s_.Bytes(raw), s_.lineEnd, [&](int c, std::string_view value) {
      if (c == code) {
        found = std::string(value);
        return false;
      }
      return true;
    });
    return found;
  }

  // ---- objects ----
  // The objects section as read, less what erased entities owned (and what that owned in turn), and
  // with erased entities taken out of their groups, as the CAD program does on erasing.
  void WriteObjects(const RawGroups& section) {
    std::set<std::string> gone;
    for (std::uint64_t h : s_.entityHandles)
      if (!d_.EntityHoldsHandle(h)) gone.insert(FormatHandle(h));
    if (gone.empty()) return Copy(section);
    using Record = std::vector<std::pair<int, std::string_view>>;
    std::vector<Record> records;
    ForEachRawGroup(s_.Bytes(section), s_.lineEnd, [&](int code, std::string_view value) {
      if (code == 0 || records.empty()) records.emplace_back();
      records.back().emplace_back(code, value);
      return true;
    });
    auto key = [](std::string_view h) { return FormatHandle(ParseHandle(h).value_or(0)); };
    // An object's owner is the first 330 outside its reactor list.
    auto owner = [&](const Record& r) {
      bool inBraces = false;
      for (const auto& [code, value] : r) {
        if (code == 102) inBraces = value.starts_with("{");
        else if (code == 330 && !inBraces) return key(value);
      }
      return std::string();
    };
    for (bool grew = true; grew;) {
      grew = false;
      for (const Record& r : records) {
        std::string handle;
        for (const auto& [code, value] : r)
          if (code == 5) {
            handle = key(value);
            break;
          }
        if (!handle.empty() && !gone.contains(handle) && gone.contains(owner(r))) grew = gone.insert(handle).second;
      }
    }
    for (const Record& r : records) {
      std::string handle;
      for (const auto& [code, value] : r)
        if (code == 5) handle = key(value);
      if (!handle.empty() && gone.contains(handle)) continue;
      const bool group = !r.empty() && r.front().second == "GROUP";
      for (const auto& [code, value] : r) {
        if (group && code == 340 && gone.contains(key(value))) continue;
        out_.Group(code, value);
      }
    }
  }

  // ---- header ----
  std::string HeaderText() {
    // Past every handle given out, kept from the file, or held by the drawing.
    std::uint64_t seed = handles_.Seed();
    if (const std::uint64_t largest = s_.LargestHandle()) {
      HandleSpace past(largest);
      past.KeepAbove(largest);
      seed = std::max(seed, past.Seed());
    }
    // The variables the drawing itself holds: the linetype scale the LTSCALE command may have changed.
    const double ltscale = DrawingLinetypeScale(d_);
    DxfTextSink h(cp_, newline_);
    std::string_view replacing;  // the variable whose value group comes next
    bool sawSeed = false, sawScale = false;
    ForEachRawGroup(s_.Bytes(header_), s_.lineEnd, [&](int code, std::string_view value) {
      // A variable written without its value group gets one; a variable that comes with a group code of
      // the wrong kind is written with the right one, or the saved file would not read again.
      const bool valueGroup = code != 0 && code != 9;
      if (replacing == "$HANDSEED") {
        h.Group(5, FormatHandle(seed));
        replacing = {};
        if (valueGroup) return true;
      }
      if (replacing == "$LTSCALE") {
        if (valueGroup && code == 40 && ParseDxfReal(value) == ltscale) h.Group(code, value);
        else h.Real(40, ltscale);
        replacing = {};
        if (valueGroup) return true;
      }
      if (code == 0 && value == "ENDSEC") {
        if (!sawSeed) {
          h.Group(9, "$HANDSEED");
          h.Group(5, FormatHandle(seed));
        }
        if (!sawScale && ltscale != 1.0) {
          h.Group(9, "$LTSCALE");
          h.Real(40, ltscale);
        }
      }
      h.Group(code, value);
      if (code == 9 && value == "$HANDSEED") {
        replacing = "$HANDSEED";
        sawSeed = true;
      } else if (code == 9 && value == "$LTSCALE") {
        replacing = "$LTSCALE";
        sawScale = true;
      }
      return true;
    });
    return h.Take().Joined();
  }

  // ---- tables ----
  // A TABLE record, with its entry count put right when entries came or went.
  void TableHead(const DxfRawTable& t, std::size_t count) {
    if (count == t.read) return Copy(t.head);
    bool counted = false;
    ForEachRawGroup(s_.Bytes(t.head), s_.lineEnd, [&](int code, std::string_view value) {
      if (code == 70 && !counted) {
        out_.Int(70, static_cast<long long>(count));
        counted = true;
      } else {
        out_.Group(code, value);
      }
      return true;
    });
  }

  bool LayerAsRead(const Layer& l) const {
    int color = 7, flags = 0;
    std::string linetype;
    ForEachRawGroup(s_.Bytes(l.raw), s_.lineEnd, [&](int code, std::string_view value) {
      if (code == 62) color = static_cast<int>(ParseDxfInteger(value).value_or(7));
      else if (code == 70) flags = static_cast<int>(ParseDxfInteger(value).value_or(0));
      else if (code == 6) linetype = DecodeDxfString(value, s_.codepage);
      return true;
    });
    return (color == 0 ? 7 : std::abs(color)) == l.color && (color < 0) == l.off && ((flags & 1) != 0) == l.frozen &&
           ((flags & 4) != 0) == l.locked && SameName(linetype.empty() ? "CONTINUOUS" : linetype, l.linetype);
  }

  void WriteTables() {
    out_.Group(0, "SECTION");
    out_.Group(2, "TABLES");
    for (const DxfRawTable& t : s_.tables) {
      const std::string owner = t.handle.empty() ? "0" : t.handle;
      if (t.name == "LAYER") {
        TableHead(t, t.entries.size() + d_.Layers().size());
        for (const RawGroups& raw : t.entries) Copy(raw);
        for (const Layer& l : d_.Layers()) {
          if (l.raw.empty()) WriteLayerRecord(out_, l, New(), owner, s_.layerPlotStyle);
          else if (LayerAsRead(l)) Copy(l.raw);
          else WriteMergedLayer(out_, l, s_.Bytes(l.raw), s_.lineEnd);
        }
      } else if (t.name == "LTYPE") {
        TableHead(t, t.entries.size() + d_.Linetypes().size());
        for (const RawGroups& raw : t.entries) Copy(raw);
        for (const Linetype& lt : d_.Linetypes()) {
          if (lt.raw.empty()) WriteLinetypeRecord(out_, lt, New(), owner);
          else Copy(lt.raw);
        }
      } else if (t.name == "STYLE") {
        TableHead(t, t.entries.size() + d_.TextStyles().size());
        for (const RawGroups& raw : t.entries) Copy(raw);
        for (const TextStyle& st : d_.TextStyles()) {
          if (st.raw.empty()) WriteStyleRecord(out_, st, New(), owner);
          else Copy(st.raw);
        }
      } else if (t.name == "BLOCK_RECORD") {
        TableHead(t, t.entries.size() + d_.Blocks().size());
        for (const RawGroups& raw : t.entries) Copy(raw);
        for (const Slot& slot : blocks_) {
          if (!slot.def) continue;
          if (slot.def->rawRecord.empty()) WriteBlockRecord(out_, slot.def->name, slot.record, owner, "0");
          else Copy(slot.def->rawRecord);
        }
      } else {
        Copy(t.head);
        for (const RawGroups& raw : t.entries) Copy(raw);
      }
      Copy(t.end);
    }
    out_.Group(0, "ENDSEC");
  }

  // ---- blocks ----
  struct Slot {
    const DxfRawBlock* raw = nullptr;  // a block kept as read
    const BlockDef* def = nullptr;     // or one the drawing holds
    std::string record;                // its BLOCK_RECORD's handle
  };

  // Blocks in the file's order, then those made since.
  void OrderBlocks() {
    std::set<const BlockDef*> placed;
    for (const DxfSource::BlockSlot& slot : s_.blockOrder) {
      if (slot.raw >= 0) {
        blocks_.push_back({&s_.rawBlocks[static_cast<std::size_t>(slot.raw)], nullptr, ""});
        continue;
      }
      const BlockDef* b = d_.FindBlock(slot.name);
      if (!b || b->raw.empty() || !placed.insert(b).second) continue;  // deleted since
      blocks_.push_back({nullptr, b, ""});
    }
    for (const BlockDef& b : d_.Blocks())
      if (!placed.contains(&b)) {
        blocks_.push_back({nullptr, &b, ""});
        newBlocks_.push_back(&b);
      }
    for (Slot& slot : blocks_) {
      if (!slot.def) continue;
      slot.record = slot.def->rawRecord.empty() ? New() : ValueIn(slot.def->rawRecord, 5);
      if (slot.record.empty()) slot.record = New();
    }
  }

  void WriteBlocks() {
    out_.Group(0, "SECTION");
    out_.Group(2, "BLOCKS");
    for (const Slot& slot : blocks_) {
      if (slot.raw) {
        Copy(slot.raw->head);
        for (const RawGroups& e : slot.raw->entities) Copy(e);
        Copy(slot.raw->end);
        continue;
      }
      const BlockDef& b = *slot.def;
      if (b.raw.empty()) WriteBlockBegin(out_, b.name, b.base, New(), slot.record, false);
      else Copy(b.raw);
      for (ObjectId id : b.order) WriteAny(id, slot.record, false);
      if (b.rawEnd.empty()) WriteBlockEnd(out_, New(), slot.record, false);
      else Copy(b.rawEnd);
    }
    out_.Group(0, "ENDSEC");
  }

  // ---- entities ----
  void WriteEntities() {
    out_.Group(0, "SECTION");
    out_.Group(2, "ENTITIES");
    const std::string owner = s_.modelSpaceRecord.empty() ? "0" : s_.modelSpaceRecord;
    for (ObjectId id : d_.ModelSpaceOrder()) WriteAny(id, owner, true);
    for (const RawGroups& raw : s_.paperEntities) Copy(raw);
    out_.Group(0, "ENDSEC");
  }

  void WriteAny(ObjectId id, const std::string& owner, bool modelSpace) {
    if (steps_) steps_->Step();
    if (const RawGroups* kept = d_.FindKept(id)) {
      Copy(*kept);
      if (modelSpace) ++written_;
      return;
    }
    const Entity* e = d_.Find(id);
    if (!e) return;
    // A reference to a block the drawing lacks would make the whole file unreadable to a CAD program.
    if (e->kind == EntityKind::Insert && !d_.FindBlock(e->blockName())) {
      ++dangling_;
      return;
    }
    if (modelSpace) ++written_;
    const NewHandleFn fresh = [this] { return New(); };
    if (e->raw.empty()) {
      WriteEntityGroups(out_, *e, e->handle.str(), owner, fresh);
    } else if (e->raw.edited || !SameHandle(*e)) {
      WriteMergedEntity(out_, *e, s_.Bytes(e->raw), s_.lineEnd, e->handle.str(), fresh);
    } else {
      Copy(e->raw);
    }
  }

  // Whether the entity kept the handle it was read with (a duplicate in the file gets a new one).
  bool SameHandle(const Entity& e) const {
    std::optional<std::uint64_t> read;
    ForEachRawGroup(s_.Bytes(e.raw), s_.lineEnd, [&read](int code, std::string_view value) {
      if (code == 5) read = ParseHandle(value);
      return code != 5 && code != 100;
    });
    return read && *read == e.handle.value();
  }

  const Drawing& d_;
  const DxfSource& s_;
  DxfCodepage cp_;
  std::string newline_;
  HandleSpace handles_;
  DxfTextSink out_;
  std::optional<std::size_t> headerHole_;
  RawGroups header_;
  std::vector<Slot> blocks_;
  std::vector<const BlockDef*> newBlocks_;
  ProgressSteps* steps_;
  int written_ = 0;
  int dangling_ = 0;
};

}  // namespace

DxfWriteOutput WriteSourceDxf(const Drawing& drawing, const DxfSource& source, ProgressSteps* steps) {
  return SourceWriter(drawing, source, steps).Run();
}

}  // namespace tovi
