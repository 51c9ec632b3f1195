// Small drawing operations that several studies share: numbered block definitions, line types,
// layers, the temporary selection set, the object created last, and the interactive placement of a block.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/automation.h"

namespace tovi {

inline constexpr const char* kTempSelectionSet = "ssTemp";

// The tool window as the placement sees it; the application passes its UserInterface through these.
struct ToolWindowHooks {
  std::function<void()> minimize;
  std::function<void()> restore;
  std::function<void()> processEvents;  // absent in a headless run
  std::function<void(int ms)> sleep;    // absent: no pause (the host is synchronous)
};

// A new definition named prefix + (largest number already used after the prefix + 1), base (0, 0, 0).
// Names compare in upper case; a rest that is no integer counts as 0. Failures propagate.
AcadBlock UniqueBlock(AcadDocument& doc, const std::string& prefix);
// True when the line type is there already or loads from `file`. Failures propagate.
bool LoadLinetype(AcadApplication& app, const std::string& name, const std::string& file);
// Adds the layer (an existing one stays as it is). Failures propagate.
void EnsureLayer(AcadApplication& app, const std::string& name);
// Deletes the first definition of that name (case-insensitive); failures (still referenced) are ignored.
void DeleteBlockByName(AcadDocument& doc, const std::string& name);
// The document's selection set of that name, emptied, or a new one.
AcadSelectionSet ClearedSelectionSet(AcadDocument& doc, const std::string& name);
// "ssTemp" emptied, or a new set of that name.
AcadSelectionSet GetTempSelectionSet(AcadDocument& doc);
// Runs `work`, then deletes the set, whether `work` returned or failed; when both fail, the failure of
// `work` is the one that propagates.
void UsingSelectionSet(AcadSelectionSet& set, const std::function<void()>& work);
// Id of the object created last, or 0; "ssTemp" is deleted again; any failure gives 0.
ObjectId LastEntityId(AcadDocument& doc);
// When the object created last is a reference to `blockName` (exact spelling): its insertion point goes to
// `insertionPoint`, it is exploded and deleted, and the result is true. Any failure gives false.
bool ExplodeLastInsert(AcadDocument& doc, const std::string& blockName, TAcadPoint& insertionPoint);
bool ExplodeLastInsert(AcadDocument& doc, const std::string& blockName);
// Lets the user place the block with -INSERT at scale 1 and the given rotation answer (std::nullopt: the
// user chooses the rotation too), the tool window minimised meanwhile. Returns the reference placed, or
// std::nullopt when the placement was cancelled.
std::optional<AcadEntity> InsertBlockByUser(AcadApplication& app, AcadDocument& doc, const AcadBlock& block,
                                            const std::optional<std::string>& rotationAnswer,
                                            const ToolWindowHooks& window);
// Explodes a block reference, deletes it and then its block definition, so that only loose entities are
// left. False when a step fails; what was done up to it stays.
bool ExplodeAndPurge(AcadDocument& doc, AcadEntity reference);
// InsertBlockByUser, then its content left as loose entities and the definition dropped. The result is
// where the block went. A cancelled placement leaves nothing placed and the definition in place, and gives
// std::nullopt.
std::optional<TAcadPoint> PlaceBlockInteractively(AcadApplication& app, AcadDocument& doc, const AcadBlock& block,
                                                  const std::optional<std::string>& rotationAnswer,
                                                  const ToolWindowHooks& window);

}  // namespace tovi
