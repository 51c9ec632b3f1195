// Shared drawing operations built on the automation objects.
#include "host/drawing_helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "host/command_line.h"

namespace tovi {

namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The integer after a block prefix; 0 when the rest is no integer (or too large to be one).
long long NumberAfter(const std::string& rest) {
  long long v = 0;
  const char* b = rest.data();
  const char* e = rest.data() + rest.size();
  if (b != e && *b == '+') ++b;
  const auto [ptr, ec] = std::from_chars(b, e, v);
  return ec == std::errc() && ptr == e ? v : 0;
}

void Pause(const ToolWindowHooks& window, int ms) {
  if (window.sleep) window.sleep(ms);
}

}  // namespace

AcadBlock UniqueBlock(AcadDocument& doc, const std::string& prefix) {
  const std::string upperPrefix = Upper(prefix);
  long long largest = 0;
  AcadBlocks blocks = doc.Blocks();
  for (int i = 0; i < blocks.Count(); ++i) {
    const std::string name = Upper(blocks.Item(i).Name());
    if (name.rfind(upperPrefix, 0) == 0) largest = std::max(largest, NumberAfter(name.substr(upperPrefix.size())));
  }
  return blocks.Add({0.0, 0.0, 0.0}, prefix + std::to_string(largest + 1));
}

bool LoadLinetype(AcadApplication& app, const std::string& name, const std::string& file) {
  AcadLinetypes linetypes = app.ActiveDocument().Linetypes();
  const std::string upperName = Upper(name);
  for (int i = 0; i < linetypes.Count(); ++i) {
    if (Upper(linetypes.Item(i)) == upperName) return true;
  }
  linetypes.Load(name, file);
  return linetypes.Count() > 0;
}

void EnsureLayer(AcadApplication& app, const std::string& name) { app.ActiveDocument().Layers().Add(name); }

void DeleteBlockByName(AcadDocument& doc, const std::string& name) {
  try {
    const auto& blocks = doc.drawing().Blocks();
    for (const auto& b : blocks) {
      if (Upper(b.name) == Upper(name)) {
        const std::string found = b.name;  // the table changes under the deletion
        doc.drawing().DeleteBlock(found);
        return;
      }
    }
  } catch (...) {
    // A definition still referenced stays; the callers only tidy up.
  }
}

AcadSelectionSet ClearedSelectionSet(AcadDocument& doc, const std::string& name) {
  AcadSelectionSets sets = doc.SelectionSets();
  for (int i = 0; i < sets.Count(); ++i) {
    AcadSelectionSet set = sets.Item(i);
    if (set.Name() == name) {
      set.Clear();
      return set;
    }
  }
  return sets.Add(name);
}

AcadSelectionSet GetTempSelectionSet(AcadDocument& doc) { return ClearedSelectionSet(doc, kTempSelectionSet); }

void UsingSelectionSet(AcadSelectionSet& set, const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    try {
      set.Delete();
    } catch (...) {
      // The original failure is the one to report.
    }
    throw;
  }
  set.Delete();
}

ObjectId LastEntityId(AcadDocument& doc) {
  ObjectId id = kNoObject;
  try {
    AcadSelectionSet set = GetTempSelectionSet(doc);
    set.Select(acSelectionSetLast);
    if (set.Count() > 0) id = set.Item(0).ObjectID();
    set.Delete();
  } catch (...) {
    return kNoObject;
  }
  return id;
}

bool ExplodeLastInsert(AcadDocument& doc, const std::string& blockName, TAcadPoint& insertionPoint) {
  bool done = false;
  try {
    AcadSelectionSet set = GetTempSelectionSet(doc);
    try {
      set.Select(acSelectionSetLast);
      if (set.Count() > 0) {
        AcadEntity last = set.Item(0);
        if (last.ObjectName() == "AcDbBlockReference" && last.Name() == blockName) {
          insertionPoint = last.InsertionPoint();
          last.Explode();
          last.Delete();
          done = true;
        }
      }
    } catch (...) {
      done = false;
    }
    set.Delete();
  } catch (...) {
    return false;
  }
  return done;
}

bool ExplodeLastInsert(AcadDocument& doc, const std::string& blockName) {
  TAcadPoint ignored;
  return ExplodeLastInsert(doc, blockName, ignored);
}

std::optional<AcadEntity> InsertBlockByUser(AcadApplication& app, AcadDocument& doc, const AcadBlock& block,
                                            const std::optional<std::string>& rotationAnswer,
                                            const ToolWindowHooks& window) {
  const std::string name = block.Name();
  const ObjectId before = LastEntityId(doc);
  if (window.minimize) window.minimize();
  std::string command = "-INSERT\r" + name + "\rS\r1.0\rR\r";
  if (rotationAnswer) command += *rotationAnswer + "\r";
  doc.SendCommand(command);
  Pause(window, 100);
  // The host answers requests synchronously, so only typing at its command line can still move a
  // part-way command on; with no window to type in, waiting would never end, so the command is cancelled.
  while (!app.GetAcadState().IsQuiescent) {
    if (!window.processEvents) {
      doc.SendCommand(std::string(1, kCtrlC));
      break;
    }
    window.processEvents();
    Pause(window, 100);
  }
  if (window.restore) window.restore();
  const ObjectId after = LastEntityId(doc);
  if (after == before || after == kNoObject) return std::nullopt;
  try {
    AcadEntity placed = doc.ObjectIdToObject(after);
    if (placed.ObjectName() == "AcDbBlockReference" && placed.Name() == name) return placed;
  } catch (const AutomationError&) {
  }
  return std::nullopt;
}

bool ExplodeAndPurge(AcadDocument& doc, AcadEntity reference) {
  try {
    const std::string name = reference.Name();
    reference.Explode();
    reference.Delete();
    return doc.drawing().DeleteBlock(name);
  } catch (const AutomationError&) {
    return false;
  }
}

std::optional<TAcadPoint> PlaceBlockInteractively(AcadApplication& app, AcadDocument& doc, const AcadBlock& block,
                                                  const std::optional<std::string>& rotationAnswer,
                                                  const ToolWindowHooks& window) {
  if (!InsertBlockByUser(app, doc, block, rotationAnswer, window)) return std::nullopt;
  const std::string name = block.Name();
  TAcadPoint at;
  if (!ExplodeLastInsert(doc, name, at)) return std::nullopt;
  DeleteBlockByName(doc, name);
  return at;
}

}  // namespace tovi
