// Loading and saving drawings as ASCII DXF.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/drawing.h"

namespace tovi {

struct DxfLoadResult {
  std::optional<Drawing> drawing;  // set on success
  std::string error;               // user-facing text on failure ("" on success)
  // Entity kinds the host does not keep, with their counts, in order of first appearance.
  std::vector<std::pair<std::string, int>> droppedKinds;
  int paperSpaceSkipped = 0;  // entities in paper space (group 67 = 1), not loaded

  bool ok() const { return drawing.has_value(); }
  // "保持されない図形: HATCH 3, DIMENSION 2"; "" when nothing was dropped.
  std::string DroppedMessage() const;
};

// Reads an ASCII DXF (R12 to 2018). The drawing's SourcePath is set, its undo history is empty and
// everything in it counts as loaded (not added).
DxfLoadResult LoadDxf(const std::filesystem::path& path);
// The same from text already in memory; `displayName` names the file in error messages.
DxfLoadResult LoadDxfFromString(std::string_view content, std::string_view displayName);

struct DxfSaveOptions {
  // Saving to the file the drawing was loaded from fails unless this is set.
  bool allowOverwriteSource = false;
  // Only the entities added after load, with the layers, linetypes, styles and blocks they use.
  bool onlyAddedAfterLoad = false;
  // Only these model-space entities (DXFOUT of a selection); combined with onlyAddedAfterLoad as "and".
  std::optional<std::vector<ObjectId>> subset;
  // "ANSI_932" writes strings in CP932 with \U+XXXX for what CP932 cannot hold; "ANSI_1252" writes
  // ASCII with \U+XXXX for everything else.
  std::string codepage = "ANSI_932";
};

struct DxfSaveResult {
  bool ok = false;
  std::string error;  // user-facing text on failure
  int entitiesWritten = 0;
  // Block references whose block the drawing lacks are left out (AutoCAD rejects such a file).
  int danglingReferencesSkipped = 0;
};

// Writes an AutoCAD 2000 (AC1015) ASCII DXF atomically (temporary file in the same folder, then rename).
DxfSaveResult SaveDxf(const Drawing& drawing, const std::filesystem::path& path, const DxfSaveOptions& options = {});
// The DXF text itself, as SaveDxf would write it.
std::string WriteDxfString(const Drawing& drawing, const DxfSaveOptions& options = {});

}  // namespace tovi
