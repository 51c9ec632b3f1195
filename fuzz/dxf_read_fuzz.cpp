// Fuzzes the study side's DXF reader, and the line conversion that consumes what it reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/dxf_read.h"
#include "model/line_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovi::dxfread::DxfArrays arrays;
  int position = 0;
  tovi::dxfread::DxfReadHooks hooks;
  hooks.setProgressMax = [](int) {};
  hooks.setProgress = [&position](int p) { position = p; };
  hooks.messageBox = [](const std::string&, const std::string&) {};
  tovi::dxfread::DxfReadText(text, arrays, hooks);
  if (position != 0) __builtin_trap();  // the bar always ends back at 0
  // Keep the pairwise existing-line test of the extrusion small enough for the fuzzer's pace.
  if (arrays.lines.size() + arrays.lwpEles.size() + arrays.circles.size() + arrays.arcs.size() < 2000) {
    tovi::CirclesArcsToLines(arrays, tovi::kLineConversionSegments);
    tovi::EllipsesToLines(arrays, tovi::kLineConversionSegments);
    tovi::PolylinesToLines(arrays, tovi::kLineConversionSegments);
    tovi::ExtrudeDxfLines(arrays);
  }
  return 0;
}
