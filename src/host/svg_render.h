// Renders a drawing's model space to SVG with the project's own code: the picture the demo and the CLI
// write, white-on-black like the CAD program's model space.
#pragma once

#include <filesystem>
#include <string>

#include "host/drawing.h"

namespace tovi {

struct SvgOptions {
  int size = 1600;      // pixels along the longer side of the extents
  double margin = 20;   // pixels around the extents
  // A linetype pattern shorter than this on the picture is stretched to it, so dashed lines still read as
  // dashed in an overview (the CAD program would draw them solid at that zoom).
  double minPatternPixels = 8.0;
  std::string fontFamily = "IPAPGothic, Noto Sans CJK JP";
};

// What a picture left out.
struct SvgNotes {
  bool blocksCut = false;  // the block reference budget ran out
  int skipped = 0;         // entities with values that cannot be drawn (non-finite, overflowing)
  // A user-facing line, "" when nothing was left out.
  std::string Message() const;
};

std::string RenderSvg(const Drawing& drawing, const SvgOptions& options = {}, SvgNotes* notes = nullptr);
// False with a user-facing message in `error` when the file cannot be written (written atomically).
bool SaveSvg(const Drawing& drawing, const std::filesystem::path& path, std::string* error,
             const SvgOptions& options = {}, SvgNotes* notes = nullptr);

}  // namespace tovi
