// The drawing document: storage, tables, variables and undo bookkeeping.
#include "host/drawing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include "host/dxf_source.h"
#include "host/linetypes.h"

namespace tovi {

namespace {


struct VariableDefault {
  const char* name;
  const char* value;
};

// The variables the tool reads or sets, with the values a fresh AutoCAD session shows.
constexpr VariableDefault kVariableDefaults[] = {
    {"SNAPMODE", "0"},  {"DIMSCALE", "1.0000"}, {"BLIPMODE", "0"},  {"CECOLOR", "BYLAYER"},
    {"OSMODE", "4133"}, {"LASTPOINT", "0.0000,0.0000,0.0000"},      {"FILEDIA", "1"},
    {"ACADVER", "24.1s (Tovi)"},                {"LAYERPMODE", "1"},  {"LTSCALE", "1.0000"},
};

}  // namespace

std::string UpperName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsLayoutBlockName(std::string_view name) {
  const std::string up = UpperName(name);
  return up == "*MODEL_SPACE" || up.starts_with("*PAPER_SPACE") || up == "$MODEL_SPACE" || up.starts_with("$PAPER_SPACE");
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

Drawing::Drawing() {
  layers_.push_back(Layer{"0", 7, "CONTINUOUS", false, false, false, ""});
  linetypes_.push_back(Linetype{"CONTINUOUS", "Solid line", {}, ""});
  styles_.push_back(TextStyle{"STANDARD", "txt", "", 0.0, 1.0, ""});
  for (const VariableDefault& v : kVariableDefaults) variables_[v.name] = v.value;
}

Drawing::Drawing(Drawing&&) noexcept = default;
Drawing& Drawing::operator=(Drawing&&) noexcept = default;
Drawing::~Drawing() = default;

// ---- entities ----

std::vector<ObjectId>* Drawing::OwnerList(std::string_view blockName) {
  if (blockName.empty()) return &modelSpace_;
  BlockDef* b = MutableBlock(blockName);
  return b ? &b->entities : nullptr;
}

std::vector<ObjectId>* Drawing::OwnerOrder(std::string_view blockName) {
  if (blockName.empty()) return &modelOrder_;
  BlockDef* b = MutableBlock(blockName);
  return b ? &b->order : nullptr;
}

bool Drawing::HandleTaken(std::uint64_t handle) const {
  return handles_.contains(handle) || otherHandles_.contains(handle) || (source_ && source_->HoldsHandle(handle));
}

EntityHandle Drawing::AssignHandle(EntityHandle wanted) {
  // A loaded entity keeps its handle unless another holds it already.
  if (const std::uint64_t value = wanted.value(); value && !handles_.contains(value) && !otherHandles_.contains(value)) {
    handleSpace_.KeepAbove(value);
    return wanted;
  }
  return EntityHandle::Of(handleSpace_.Next([this](std::uint64_t h) { return HandleTaken(h); }));
}

std::string Drawing::NewHandle() {
  const std::uint64_t h = handleSpace_.Next([this](std::uint64_t v) { return HandleTaken(v); });
  otherHandles_.insert(h);
  return FormatHandle(h);
}

void Drawing::RaiseHandleSeed(std::uint64_t seed) {
  if (seed > 0) handleSpace_.KeepAbove(seed - 1);
}

void Drawing::SetSource(std::shared_ptr<const DxfSource> source) { source_ = std::move(source); }

void Drawing::ClearTables() {
  layers_.clear();
  linetypes_.clear();
  styles_.clear();
}

Entity* Drawing::Slot(ObjectId id) {
  if (id >= slotOf_.size() || slotOf_[id] == 0) return nullptr;
  const std::uint32_t slot = slotOf_[id] - 1;
  return &slotBlocks_[slot / kSlotBlock][slot % kSlotBlock];
}

const Entity* Drawing::Slot(ObjectId id) const { return const_cast<Drawing*>(this)->Slot(id); }

void Drawing::StoreEntity(Entity e) {
  const ObjectId id = e.id;
  if (Entity* existing = Slot(id)) {
    *existing = std::move(e);
    return;
  }
  std::uint32_t slot = 0;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = slotsUsed_++;
    if (slot / kSlotBlock >= slotBlocks_.size()) slotBlocks_.push_back(std::make_unique<Entity[]>(kSlotBlock));
  }
  if (id >= slotOf_.size()) slotOf_.resize(std::max<std::size_t>(id + 1, nextId_), 0);
  slotOf_[id] = slot + 1;
  slotBlocks_[slot / kSlotBlock][slot % kSlotBlock] = std::move(e);
}

Entity Drawing::TakeEntity(ObjectId id) {
  Entity* e = Slot(id);
  Entity out = std::move(*e);
  *e = Entity{};  // lets go of the strings and vertices the moved-from entity may still hold
  freeSlots_.push_back(slotOf_[id] - 1);
  slotOf_[id] = 0;
  return out;
}

ObjectId Drawing::Insert(std::string_view blockName, Entity e, std::optional<Position> at) {
  std::vector<ObjectId>* list = OwnerList(blockName);
  std::vector<ObjectId>* order = OwnerOrder(blockName);
  if (!list || !order) return kNoObject;
  const ObjectId id = e.id;
  auto place = [id](std::vector<ObjectId>& v, std::optional<std::size_t> index) {
    v.insert(index && *index <= v.size() ? v.begin() + static_cast<std::ptrdiff_t>(*index) : v.end(), id);
  };
  place(*list, at ? std::optional(at->modelled) : std::nullopt);
  place(*order, at ? std::optional(at->order) : std::nullopt);
  if (!blockName.empty()) owners_[id] = MutableBlock(blockName)->name;
  if (!e.handle.empty()) handles_.Set(e.handle.value(), id);
  StoreEntity(std::move(e));
  Record([id](Drawing& d) { d.DeleteEntity(id); });
  if (recording_ && !replaying_ && undoDepth_ > 0) fresh_ = id;
  Notify(ChangeKind::EntityAdded, id);
  return id;
}

ObjectId Drawing::InsertKept(std::string_view blockName, ObjectId id, Kept kept, std::optional<Position> at) {
  std::vector<ObjectId>* order = OwnerOrder(blockName);
  if (!order) return kNoObject;
  order->insert(at && at->order <= order->size() ? order->begin() + static_cast<std::ptrdiff_t>(at->order) : order->end(),
                id);
  if (!blockName.empty()) owners_[id] = MutableBlock(blockName)->name;
  if (kept.handle != 0) handles_.Add(kept.handle, id);
  kept_[id] = kept;
  Record([id](Drawing& d) { d.DeleteEntity(id); });
  return id;
}

ObjectId Drawing::AddEntity(Entity e) { return AddEntityToBlock("", std::move(e)); }

ObjectId Drawing::AddEntityToBlock(std::string_view blockName, Entity e) {
  if (!OwnerList(blockName)) return kNoObject;
  e.id = nextId_++;
  e.handle = AssignHandle(e.handle);
  // Groups read from a file belong to the drawing that read them; a loader sets them after adding.
  e.raw = {};
  return Insert(blockName, std::move(e), std::nullopt);
}

ObjectId Drawing::AddLoadedEntity(std::string_view blockName, Entity e) {
  const RawGroups raw = e.raw;
  const ObjectId id = AddEntityToBlock(blockName, std::move(e));
  if (id != kNoObject) Slot(id)->raw = raw;
  return id;
}

ObjectId Drawing::AddKeptEntity(std::string_view blockName, RawGroups raw, std::uint64_t handle) {
  if (!OwnerOrder(blockName)) return kNoObject;
  const ObjectId id = nextId_++;
  if (handle != 0) handleSpace_.KeepAbove(handle);
  return InsertKept(blockName, id, Kept{raw, handle}, std::nullopt);
}

const RawGroups* Drawing::FindKept(ObjectId id) const {
  const auto it = kept_.find(id);
  return it == kept_.end() ? nullptr : &it->second.raw;
}

Drawing::Position Drawing::Remove(std::string_view owner, ObjectId id) {
  Position at;
  auto take = [id](std::vector<ObjectId>* v, std::size_t& index) {
    if (!v) return;
    const auto pos = std::find(v->begin(), v->end(), id);
    index = static_cast<std::size_t>(pos - v->begin());
    if (pos != v->end()) v->erase(pos);
  };
  take(OwnerOrder(owner), at.order);
  if (Slot(id)) take(OwnerList(owner), at.modelled);
  return at;
}

bool Drawing::DeleteEntity(ObjectId id) {
  if (const auto kept = kept_.find(id); kept != kept_.end()) {
    const std::string owner = OwnerBlock(id);
    const Position at = Remove(owner, id);
    const Kept old = kept->second;
    kept_.erase(kept);
    owners_.erase(id);
    if (handles_.Find(old.handle) == id) handles_.Erase(old.handle);
    Record([owner, at, id, old](Drawing& d) { d.InsertKept(owner, id, old, at); });
    return true;
  }
  if (!Slot(id)) return false;
  const std::string owner = OwnerBlock(id);
  const Position at = Remove(owner, id);
  Entity old = TakeEntity(id);
  owners_.erase(id);
  if (!old.handle.empty()) handles_.Erase(old.handle.value());
  Record([owner, at, old = std::move(old)](Drawing& d) { d.Insert(owner, old, at); });
  Notify(ChangeKind::EntityDeleted, id);
  return true;
}

bool Drawing::ModifyEntity(ObjectId id, const std::function<void(Entity&)>& change) {
  Entity* current = Slot(id);
  if (!current) return false;
  if (id == fresh_) {
    // Changed in place: no copy, and no record (see fresh_).
    Entity& e = *current;
    const ObjectId keptId = e.id;
    const EntityHandle keptHandle = e.handle;
    auto keptRaw = std::move(e.raw);
    change(e);
    e.id = keptId;
    e.handle = keptHandle;
    e.raw = std::move(keptRaw);
    e.raw.edited = !e.raw.empty();
    Notify(ChangeKind::EntityModified, id);
    return true;
  }
  Entity updated = *current;
  change(updated);
  updated.id = current->id;
  updated.handle = current->handle;
  updated.raw = current->raw;
  updated.raw.edited = !updated.raw.empty();
  Entity old = std::exchange(*current, std::move(updated));
  Record([id, old = std::move(old)](Drawing& d) { d.Restore(id, old); });
  Notify(ChangeKind::EntityModified, id);
  return true;
}

void Drawing::Restore(ObjectId id, const Entity& old) {
  Entity* e = Slot(id);
  if (!e) return;
  *e = old;
  Notify(ChangeKind::EntityModified, id);
}

const Entity* Drawing::Find(ObjectId id) const { return Slot(id); }

const Entity* Drawing::FindByHandle(std::string_view handle) const {
  const auto value = ParseHandle(handle);
  if (!value) return nullptr;
  return Find(handles_.Find(*value));
}

std::string Drawing::OwnerBlock(ObjectId id) const {
  const auto it = owners_.find(id);
  return it == owners_.end() ? std::string() : it->second;
}

ObjectId Drawing::LastEntity() const {
  // Ids rise in creation order and stay with an entity through undo.
  return modelSpace_.empty() ? kNoObject : *std::max_element(modelSpace_.begin(), modelSpace_.end());
}

void Drawing::MarkLoaded() { loadedId_ = nextId_; }

bool Drawing::IsAddedAfterLoad(ObjectId id) const { return id >= loadedId_ && Find(id); }

// ---- tables ----

Layer* Drawing::MutableLayer(std::string_view name) {
  for (Layer& l : layers_)
    if (SameName(l.name, name)) return &l;
  return nullptr;
}

const Layer* Drawing::FindLayer(std::string_view name) const {
  return const_cast<Drawing*>(this)->MutableLayer(name);
}

bool Drawing::AddLayer(Layer layer) {
  if (layer.name.empty() || FindLayer(layer.name)) return false;
  const std::string name = layer.name;
  layers_.push_back(std::move(layer));
  Record([name](Drawing& d) {
    std::erase_if(d.layers_, [&](const Layer& l) { return SameName(l.name, name); });
    d.Notify(ChangeKind::TablesChanged);
  });
  Notify(ChangeKind::TablesChanged);
  return true;
}

bool Drawing::SetLayer(const Layer& layer) {
  Layer* existing = MutableLayer(layer.name);
  if (!existing) return false;
  Layer old = *existing;
  Layer updated = layer;
  updated.name = old.name;
  *existing = std::move(updated);
  Record([old](Drawing& d) { d.SetLayer(old); });
  Notify(ChangeKind::TablesChanged);
  return true;
}

const Linetype* Drawing::FindLinetype(std::string_view name) const {
  for (const Linetype& l : linetypes_)
    if (SameName(l.name, name)) return &l;
  return nullptr;
}

bool Drawing::AddLinetype(Linetype linetype) {
  if (linetype.name.empty() || FindLinetype(linetype.name) || SameName(linetype.name, "BYLAYER") ||
      SameName(linetype.name, "BYBLOCK"))
    return false;
  const std::string name = linetype.name;
  linetypes_.push_back(std::move(linetype));
  Record([name](Drawing& d) {
    std::erase_if(d.linetypes_, [&](const Linetype& l) { return SameName(l.name, name); });
    d.Notify(ChangeKind::TablesChanged);
  });
  Notify(ChangeKind::TablesChanged);
  return true;
}

bool Drawing::LoadLinetype(std::string_view name) {
  if (FindLinetype(name)) return true;
  std::optional<Linetype> builtin = FindBuiltinLinetype(name);
  return builtin && AddLinetype(std::move(*builtin));
}

const TextStyle* Drawing::FindTextStyle(std::string_view name) const {
  for (const TextStyle& s : styles_)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

bool Drawing::AddTextStyle(TextStyle style) {
  if (style.name.empty() || FindTextStyle(style.name)) return false;
  const std::string name = style.name;
  styles_.push_back(std::move(style));
  Record([name](Drawing& d) {
    std::erase_if(d.styles_, [&](const TextStyle& s) { return SameName(s.name, name); });
    d.Notify(ChangeKind::TablesChanged);
  });
  Notify(ChangeKind::TablesChanged);
  return true;
}

BlockDef* Drawing::MutableBlock(std::string_view name) {
  for (BlockDef& b : blocks_)
    if (SameName(b.name, name)) return &b;
  return nullptr;
}

const BlockDef* Drawing::FindBlock(std::string_view name) const {
  return const_cast<Drawing*>(this)->MutableBlock(name);
}

bool Drawing::AddBlock(std::string_view name, const TAcadPoint& base) {
  // Layout blocks are the drawing's own; anonymous ones ("*U2") are kept, references need them.
  if (name.empty() || IsLayoutBlockName(name) || FindBlock(name)) return false;
  blocks_.push_back(BlockDef{std::string(name), base, {}, ""});
  Record([n = std::string(name)](Drawing& d) { d.DeleteBlock(n); });
  Notify(ChangeKind::TablesChanged);
  return true;
}

void Drawing::SetBlockSource(std::string_view name, RawGroups head, RawGroups end, RawGroups record,
                             std::string handle) {
  BlockDef* b = MutableBlock(name);
  if (!b) return;
  b->raw = head;
  b->rawEnd = end;
  b->rawRecord = record;
  b->handle = std::move(handle);
}

bool Drawing::IsBlockReferenced(std::string_view name) const {
  for (ObjectId id = 1; id < slotOf_.size(); ++id)
    if (const Entity* e = Slot(id); e && e->kind == EntityKind::Insert && SameName(e->blockName(), name)) return true;
  return false;
}

bool Drawing::DeleteBlock(std::string_view name) {
  BlockDef* block = MutableBlock(name);
  if (!block || IsBlockReferenced(name)) return false;
  // The block's entities go one by one, so the undo of each puts it back after the block returns.
  const std::string exact = block->name;
  const std::size_t index = static_cast<std::size_t>(block - blocks_.data());
  while (!MutableBlock(exact)->order.empty()) DeleteEntity(MutableBlock(exact)->order.back());
  BlockDef empty = std::move(blocks_[index]);
  blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(index));
  Record([empty = std::move(empty), index](Drawing& d) {
    const std::size_t at = std::min(index, d.blocks_.size());
    d.blocks_.insert(d.blocks_.begin() + static_cast<std::ptrdiff_t>(at), empty);
    d.Notify(ChangeKind::TablesChanged);
  });
  Notify(ChangeKind::TablesChanged);
  return true;
}

// ---- variables ----

std::optional<std::string> Drawing::GetVariable(std::string_view name) const {
  const auto it = variables_.find(UpperName(name));
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

bool Drawing::IsReadOnlyVariable(std::string_view name) { return SameName(name, "ACADVER"); }

SetVarResult Drawing::SetVariable(std::string_view name, std::string value) {
  const auto it = variables_.find(UpperName(name));
  if (it == variables_.end()) return SetVarResult::Unknown;
  if (IsReadOnlyVariable(name)) return SetVarResult::ReadOnly;
  std::string old = std::exchange(it->second, std::move(value));
  Record([key = it->first, old = std::move(old)](Drawing& d) {
    d.variables_[key] = old;
    d.Notify(ChangeKind::VariableChanged);
  });
  Notify(ChangeKind::VariableChanged);
  return SetVarResult::Ok;
}

// ---- undo ----

void Drawing::Record(UndoAction inverse) {
  fresh_ = kNoObject;
  if (replaying_ || !recording_) return;
  if (undoDepth_ == 0 || undoGroups_.empty()) undoGroups_.emplace_back();
  undoGroups_.back().push_back(std::move(inverse));
}

void Drawing::StartUndoMark() {
  fresh_ = kNoObject;
  if (undoDepth_ == 0) undoGroups_.emplace_back();
  ++undoDepth_;
}

void Drawing::EndUndoMark() {
  fresh_ = kNoObject;
  if (undoDepth_ > 0) --undoDepth_;
}

bool Drawing::Undo() {
  fresh_ = kNoObject;
  undoDepth_ = 0;
  if (undoGroups_.empty()) return false;
  std::vector<UndoAction> group = std::move(undoGroups_.back());
  undoGroups_.pop_back();
  replaying_ = true;
  for (auto it = group.rbegin(); it != group.rend(); ++it) (*it)(*this);
  replaying_ = false;
  Notify(ChangeKind::Regen);
  return true;
}

void Drawing::ClearUndo() {
  fresh_ = kNoObject;
  undoGroups_.clear();
  undoDepth_ = 0;
}

// ---- notifications ----

void Drawing::SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }

void Drawing::Regen() { Notify(ChangeKind::Regen); }

void Drawing::Notify(ChangeKind kind, ObjectId id) {
  if (listener_) listener_(DrawingChange{kind, id});
}

}  // namespace tovi
