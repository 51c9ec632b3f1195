// Fuzzes the host's DXF loader, and the writer on whatever it loads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tovi::DxfLoadResult loaded = tovi::LoadDxfFromString(text, "fuzz.dxf");
  if (loaded.ok()) {
    // What was loaded must save, and the saved text must load again.
    const std::string saved = tovi::WriteDxfString(*loaded.drawing);
    if (!tovi::LoadDxfFromString(saved, "saved.dxf").ok()) __builtin_trap();
  }
  return 0;
}
