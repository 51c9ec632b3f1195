// The host's drawing document: model space, block definitions, symbol tables, system variables,
// handles and object ids, undo groups and a change hook.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/entity.h"

namespace tovi {

struct Layer {
  std::string name;
  int color = 7;  // ACI; the DXF stores a negative number for a layer that is off, we keep `off` apart
  std::string linetype = "CONTINUOUS";
  bool frozen = false;
  bool off = false;
  bool locked = false;
  std::string handle{};
};

struct Linetype {
  std::string name;
  std::string description;
  // Dash lengths in drawing units (mm): positive = dash, negative = gap, 0 = dot. Empty = continuous.
  std::vector<double> pattern;
  std::string handle{};
};

struct TextStyle {
  std::string name;
  std::string font = "txt";
  std::string bigFont;
  double height = 0.0;
  double widthFactor = 1.0;
  std::string handle{};
};

struct BlockDef {
  std::string name;
  TAcadPoint base;
  std::vector<ObjectId> entities;  // in drawing order
  std::string handle{};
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
  // Adds to model space. The drawing assigns id, handle (kept when the caller's handle is free and valid
  // hex, as a loader wants) and sequence; returns the id.
  ObjectId AddEntity(Entity e);
  // Adds to a block definition; kNoObject when there is no such block.
  ObjectId AddEntityToBlock(std::string_view blockName, Entity e);
  bool DeleteEntity(ObjectId id);
  // Applies `change` to a copy of the entity and stores it (id, handle and sequence stay); recorded for undo.
  bool ModifyEntity(ObjectId id, const std::function<void(Entity&)>& change);

  const Entity* Find(ObjectId id) const;
  const Entity* FindByHandle(std::string_view handle) const;  // case-insensitive hex
  const std::vector<ObjectId>& ModelSpace() const { return modelSpace_; }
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
  std::uint64_t HandleSeed() const { return nextHandle_; }
  // Raises the seed (never lowers it); a loader passes the file's $HANDSEED.
  void RaiseHandleSeed(std::uint64_t seed);
  // A fresh handle for non-entity objects (tables, dictionaries written by a saver).
  std::string NewHandle();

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
  void SetUndoRecording(bool on) { recording_ = on; }

  // ---- notifications ----
  using ChangeListener = std::function<void(const DrawingChange&)>;
  void SetChangeListener(ChangeListener listener);
  // A redraw request (AutoCAD's Regen).
  void Regen();

  // ---- file ----
  const std::string& SourcePath() const { return sourcePath_; }
  void SetSourcePath(std::string path) { sourcePath_ = std::move(path); }
  DrawingFileInfo fileInfo;

 private:
  using UndoAction = std::function<void(Drawing&)>;

  ObjectId Insert(std::string_view blockName, Entity e, std::optional<std::size_t> index);
  std::vector<ObjectId>* OwnerList(std::string_view blockName);
  void Record(UndoAction inverse);
  void Notify(ChangeKind kind, ObjectId id = kNoObject);
  std::string AssignHandle(const std::string& wanted);
  Layer* MutableLayer(std::string_view name);
  BlockDef* MutableBlock(std::string_view name);

  std::map<ObjectId, Entity> entities_;
  std::map<ObjectId, std::string> owners_;  // block name for block entities; absent for model space
  std::map<std::string, ObjectId> handles_;  // upper-case handle -> entity id
  std::set<std::string> otherHandles_;       // handles of non-entity objects, kept out of reuse
  std::vector<ObjectId> modelSpace_;
  std::vector<Layer> layers_;
  std::vector<Linetype> linetypes_;
  std::vector<TextStyle> styles_;
  std::vector<BlockDef> blocks_;
  std::map<std::string, std::string> variables_;

  ObjectId nextId_ = 1;
  std::uint64_t nextHandle_ = 0x100;
  std::uint64_t nextSequence_ = 1;
  std::uint64_t loadedSequence_ = 1;

  std::vector<std::vector<UndoAction>> undoGroups_;
  int undoDepth_ = 0;
  bool replaying_ = false;
  bool recording_ = true;

  ChangeListener listener_;
  std::string sourcePath_;
};

// Case-insensitive (ASCII) name comparison used for table names.
bool SameName(std::string_view a, std::string_view b);
// "*Model_Space", "*Paper_Space…" (and R12's "$MODEL_SPACE"…): blocks a drawing holds for its layouts.
bool IsLayoutBlockName(std::string_view name);

}  // namespace tovi
