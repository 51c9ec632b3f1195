// The host's drawing document: model space, block definitions, symbol tables, system variables,
// handles and object ids, undo groups and a change hook.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/entity.h"
#include "host/handle_index.h"

namespace tovi {

struct DxfSource;

struct Layer {
  std::string name;
  int color = 7;  // ACI; the DXF stores a negative number for a layer that is off, we keep `off` apart
  std::string linetype = "CONTINUOUS";
  bool frozen = false;
  bool off = false;
  bool locked = false;
  std::string handle{};
  RawGroups raw{};  // the record as read: a save keeps what the host does not model (lineweight, …)
};

struct Linetype {
  std::string name;
  std::string description;
  // Dash lengths in drawing units (mm): positive = dash, negative = gap, 0 = dot. Empty = continuous.
  std::vector<double> pattern;
  std::string handle{};
  RawGroups raw{};
};

struct TextStyle {
  std::string name;
  std::string font = "txt";
  std::string bigFont;
  double height = 0.0;
  double widthFactor = 1.0;
  std::string handle{};
  RawGroups raw{};
};

struct BlockDef {
  std::string name;
  TAcadPoint base;
  std::vector<ObjectId> entities;  // the modelled ones, in drawing order
  std::string handle{};
  // Every entity, modelled or kept as read (see Drawing::FindKept), in drawing order.
  std::vector<ObjectId> order{};
  // The BLOCK and ENDBLK records and the BLOCK_RECORD entry as read.
  RawGroups raw{}, rawEnd{}, rawRecord{};
};

// Hands out handles that nothing holds: upward from a seed, and once the top of the 64-bit range is
// reached the lowest free ones, so that a handle never wraps to 0 or repeats.
class HandleSpace {
 public:
  explicit HandleSpace(std::uint64_t seed = 0x100) : next_(seed == 0 ? 1 : seed) {}
  template <class Taken>
  std::uint64_t Next(const Taken& taken) {
    while (!exhausted_) {
      const std::uint64_t h = next_;
      if (h == kTop) exhausted_ = true;
      else ++next_;
      if (!taken(h)) return h;
    }
    while (low_ < kTop && taken(low_)) ++low_;
    return low_++;
  }
  // Makes sure nothing at or below `handle` is handed out from the seed upward.
  void KeepAbove(std::uint64_t handle) {
    if (exhausted_ || handle < next_) return;
    if (handle == kTop) exhausted_ = true;
    else next_ = handle + 1;
  }
  // What a file's $HANDSEED should say: past every handle given (the top itself once it is reached).
  std::uint64_t Seed() const { return exhausted_ ? kTop : next_; }

 private:
  static constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t next_;
  std::uint64_t low_ = 1;
  bool exhausted_ = false;
};

// Values read from a loaded file's HEADER that a save may want to keep.
struct DrawingFileInfo {
  std::string acadver;   // "" when the drawing was not loaded
  std::string codepage;  // $DWGCODEPAGE as read, e.g. "ANSI_932"
  int insunits = 4;      // millimetres unless the file said otherwise
};

// What changed. Undo sends the inverse changes one by one, then Regen. Reset is never sent by the
// drawing itself: it is for an owner that swaps in another drawing to tell its listeners.
enum class ChangeKind { EntityAdded, EntityDeleted, EntityModified, TablesChanged, VariableChanged, Regen, Reset };

struct DrawingChange {
  ChangeKind kind = ChangeKind::Regen;
  ObjectId id = kNoObject;  // the entity for the Entity* kinds
};

enum class SetVarResult { Ok, Unknown, ReadOnly };

class Drawing {
 public:
  Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  Drawing(Drawing&&) noexcept;
  Drawing& operator=(Drawing&&) noexcept;
  ~Drawing();

  // ---- entities ----
  // Adds to model space. The drawing assigns id and handle (kept when the caller's handle is free and valid
  // hex, as a loader wants); returns the id.
  ObjectId AddEntity(Entity e);
  // Adds to a block definition; kNoObject when there is no such block.
  ObjectId AddEntityToBlock(std::string_view blockName, Entity e);
  // For a loader: as AddEntityToBlock ("" for model space), and the entity keeps the groups it was read from.
  ObjectId AddLoadedEntity(std::string_view blockName, Entity e);
  // Removes a modelled entity or one kept as read; undo puts it back whole.
  bool DeleteEntity(ObjectId id);
  // Applies `change` to a copy of the entity and stores it (id and handle stay); recorded for undo.
  bool ModifyEntity(ObjectId id, const std::function<void(Entity&)>& change);

  const Entity* Find(ObjectId id) const;
  const Entity* FindByHandle(std::string_view handle) const;  // case-insensitive hex
  const std::vector<ObjectId>& ModelSpace() const { return modelSpace_; }
  // Model space with the entities kept as read, in drawing order (what a save writes).
  const std::vector<ObjectId>& ModelSpaceOrder() const { return modelOrder_; }

  // ---- entities the host does not model, kept as read ----
  // A loader adds them in file order among the modelled ones; `handle` is 0 when the file gave none.
  ObjectId AddKeptEntity(std::string_view blockName, RawGroups raw, std::uint64_t handle);
  // The groups of a kept entity; nullptr for modelled entities and unknown ids.
  const RawGroups* FindKept(ObjectId id) const;
  // The block that owns an entity; "" for model space or when the id is unknown.
  std::string OwnerBlock(ObjectId id) const;
  // Most recently created entity still in model space, or kNoObject.
  ObjectId LastEntity() const;

  // Adds the block's entities, transformed by the reference's insertion point, scales and rotation, to
  // the owner of the reference (nested references stay references). The reference itself stays; returns
  // the new ids (empty when `insertId` is no reference or its block is missing).
  std::vector<ObjectId> Explode(ObjectId insertId);

  // ---- entities added after load (the results export) ----
  // Everything created from now on counts as added; a loader calls this when it is done.
  void MarkLoaded();
  bool IsAddedAfterLoad(ObjectId id) const;

  // ---- tables ----
  // Names compare case-insensitively (ASCII), as AutoCAD's do.
  const std::vector<Layer>& Layers() const { return layers_; }
  const Layer* FindLayer(std::string_view name) const;
  // False (and nothing changes) when a layer of that name exists already.
  bool AddLayer(Layer layer);
  // Replaces the properties of an existing layer (the name's case stays); false when missing.
  bool SetLayer(const Layer& layer);

  const std::vector<Linetype>& Linetypes() const { return linetypes_; }
  const Linetype* FindLinetype(std::string_view name) const;
  bool AddLinetype(Linetype linetype);
  // Copies a linetype of the host's built-in table into the drawing; true when it is there afterwards.
  bool LoadLinetype(std::string_view name);

  const std::vector<TextStyle>& TextStyles() const { return styles_; }
  const TextStyle* FindTextStyle(std::string_view name) const;
  bool AddTextStyle(TextStyle style);

  // Block definitions in creation order.
  const std::vector<BlockDef>& Blocks() const { return blocks_; }
  const BlockDef* FindBlock(std::string_view name) const;
  // False for an existing name and for layout block names; anonymous names ("*U2") are allowed.
  bool AddBlock(std::string_view name, const TAcadPoint& base);
  // For a loader: the block's records as read and its handle.
  void SetBlockSource(std::string_view name, RawGroups head, RawGroups end, RawGroups record, std::string handle);
  // Fails while a reference to the block exists, like AutoCAD; deletes the block's entities too.
  bool DeleteBlock(std::string_view name);
  bool IsBlockReferenced(std::string_view name) const;

  // ---- system variables ----
  // Names case-insensitive; values as text (e.g. "0", "1.0000", "0.0000,0.0000,0.0000", "BYLAYER").
  std::optional<std::string> GetVariable(std::string_view name) const;
  SetVarResult SetVariable(std::string_view name, std::string value);
  static bool IsReadOnlyVariable(std::string_view name);
  const std::map<std::string, std::string>& Variables() const { return variables_; }

  // ---- handles ----
  // The next handle that would be given out (the $HANDSEED of a saved file).
  std::uint64_t HandleSeed() const { return handleSpace_.Seed(); }
  // Raises the seed (never lowers it); a loader passes the file's $HANDSEED.
  void RaiseHandleSeed(std::uint64_t seed);
  // For a loader, before anything is added: new handles start at `seed` or past the largest loaded.
  void StartHandlesAt(std::uint64_t seed) { handleSpace_ = HandleSpace(seed); }
  // A fresh handle for non-entity objects (tables, dictionaries written by a saver).
  std::string NewHandle();
  // True when an entity (modelled or kept) holds the handle now.
  bool EntityHoldsHandle(std::uint64_t handle) const { return handles_.contains(handle); }
  // True when an entity, an object made by NewHandle or anything in the source file holds the handle.
  bool HandleTaken(std::uint64_t handle) const;

  // ---- undo ----
  // Nested marks count depth; only the outermost pair closes the group.
  void StartUndoMark();
  void EndUndoMark();
  int UndoDepth() const { return undoDepth_; }
  // Reverts the last group (closing an open one first); false when there is nothing to undo.
  bool Undo();
  std::size_t UndoGroupCount() const { return undoGroups_.size(); }
  // Drops the undo history (after loading, say).
  void ClearUndo();
  // While off, changes are not recorded (a loader filling a fresh drawing has nothing to undo).
  void SetUndoRecording(bool on) {
    recording_ = on;
    fresh_ = kNoObject;
  }

  // ---- notifications ----
  using ChangeListener = std::function<void(const DrawingChange&)>;
  void SetChangeListener(ChangeListener listener);
  // A redraw request (AutoCAD's Regen).
  void Regen();

  // ---- file ----
  const std::string& SourcePath() const { return sourcePath_; }
  void SetSourcePath(std::string path) { sourcePath_ = std::move(path); }
  DrawingFileInfo fileInfo;
  // The file the drawing was read from, kept whole when it was AutoCAD 2000 or later (nullptr
  // otherwise): a save writes what the host does not model back from it.
  const DxfSource* Source() const { return source_.get(); }
  void SetSource(std::shared_ptr<const DxfSource> source);
  // For a loader about to fill the tables from a file: empties the layer, linetype and text style
  // tables, so that the file's entries keep the case of their names.
  void ClearTables();

 private:
  using UndoAction = std::function<void(Drawing&)>;

  struct Kept {
    RawGroups raw;
    std::uint64_t handle = 0;
  };
  struct Position {
    std::size_t modelled = 0;  // index among the modelled entities of the owner
    std::size_t order = 0;     // index among all of them
  };
  ObjectId Insert(std::string_view blockName, Entity e, std::optional<Position> at);
  ObjectId InsertKept(std::string_view blockName, ObjectId id, Kept kept, std::optional<Position> at);
  std::vector<ObjectId>* OwnerList(std::string_view blockName);
  std::vector<ObjectId>* OwnerOrder(std::string_view blockName);
  Position Remove(std::string_view owner, ObjectId id);
  void Record(UndoAction inverse);
  void Notify(ChangeKind kind, ObjectId id = kNoObject);
  void Restore(ObjectId id, const Entity& old);
  EntityHandle AssignHandle(EntityHandle wanted);
  Layer* MutableLayer(std::string_view name);
  BlockDef* MutableBlock(std::string_view name);

  // Modelled entities by id. Ids are handed out in order, so a table indexed by id finds an entity's slot
  // without a tree node of its own; slots sit in blocks that never move, so a found entity stays where it
  // is while others are added, and a deleted entity's slot is used again.
  static constexpr std::size_t kSlotBlock = 1024;
  Entity* Slot(ObjectId id);
  const Entity* Slot(ObjectId id) const;
  void StoreEntity(Entity e);
  Entity TakeEntity(ObjectId id);
  std::vector<std::uint32_t> slotOf_;  // id -> slot + 1; 0 when the id has no modelled entity
  std::vector<std::unique_ptr<Entity[]>> slotBlocks_;
  std::vector<std::uint32_t> freeSlots_;
  std::uint32_t slotsUsed_ = 0;  // slots handed out, free ones included
  std::unordered_map<ObjectId, Kept> kept_;
  std::map<ObjectId, std::string> owners_;  // block name for block entities; absent for model space
  HandleIndex handles_;  // handle -> entity id (modelled or kept)
  std::unordered_set<std::uint64_t> otherHandles_;      // handles of non-entity objects, kept out of reuse
  std::vector<ObjectId> modelSpace_;
  std::vector<ObjectId> modelOrder_;
  std::shared_ptr<const DxfSource> source_;
  std::vector<Layer> layers_;
  std::vector<Linetype> linetypes_;
  std::vector<TextStyle> styles_;
  std::vector<BlockDef> blocks_;
  std::map<std::string, std::string> variables_;

  ObjectId nextId_ = 1;
  HandleSpace handleSpace_;
  ObjectId loadedId_ = 1;  // the first id given after loading

  std::vector<std::vector<UndoAction>> undoGroups_;
  int undoDepth_ = 0;
  bool replaying_ = false;
  bool recording_ = true;
  // The entity whose adding is the last change recorded, inside an open undo group: undoing the group
  // takes it away whole, so changes made to it before anything else is recorded need no record of their own.
  ObjectId fresh_ = kNoObject;

  ChangeListener listener_;
  std::string sourcePath_;
};

// Case-insensitive (ASCII) name comparison used for table names.
bool SameName(std::string_view a, std::string_view b);
// A name in upper case (ASCII), as a key that compares like SameName.
std::string UpperName(std::string_view name);
// "*Model_Space", "*Paper_Space…" (and R12's "$MODEL_SPACE"…): blocks a drawing holds for its layouts.
bool IsLayoutBlockName(std::string_view name);

}  // namespace tovi
