// Drawing to SVG.
#include "host/svg_render.h"

#include <fstream>

namespace tovi {

std::string RenderSvg(const Drawing&, const SvgOptions&) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
}

bool SaveSvg(const Drawing& drawing, const std::filesystem::path& path, std::string* error, const SvgOptions& options) {
  std::ofstream out(path, std::ios::binary);
  out << RenderSvg(drawing, options);
  if (!out) {
    if (error) *error = "SVG を書き込めません: " + path.string();
    return false;
  }
  return true;
}

}  // namespace tovi
