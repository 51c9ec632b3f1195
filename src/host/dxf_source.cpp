// Walking the kept groups of a drawing's source text.
#include "host/dxf_source.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/drawing.h"
#include "host/dxf_tokenizer.h"

namespace tovi {

const DxfRawTable* DxfSource::FindTable(std::string_view name) const {
  for (const DxfRawTable& t : tables)
    if (SameName(t.name, name)) return &t;
  return nullptr;
}

bool DxfSource::HoldsHandle(std::uint64_t handle) const {
  return std::binary_search(handles.begin(), handles.end(), handle) ||
         std::binary_search(entityHandles.begin(), entityHandles.end(), handle);
}

std::uint64_t DxfSource::LargestHandle() const {
  return std::max(handles.empty() ? 0 : handles.back(), entityHandles.empty() ? 0 : entityHandles.back());
}

void ForEachRawGroup(std::string_view bytes, char lineEnd, const std::function<bool(int, std::string_view)>& fn) {
  std::size_t pos = 0;
  auto line = [&]() {
    const void* hit = std::memchr(bytes.data() + pos, lineEnd, bytes.size() - pos);
    const std::size_t next = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
    std::string_view l = bytes.substr(pos, next - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    pos = std::min(next + 1, bytes.size());
    return l;
  };
  while (pos < bytes.size()) {
    const std::string_view codeText = TrimDxf(line());
    int code = 0;
    std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    std::string_view value = line();
    if (code != 1 && code != 3) value = TrimDxf(value);
    if (!fn(code, value)) return;
  }
}

KeptEntityInfo DescribeKept(const Drawing& drawing, ObjectId id) {
  KeptEntityInfo info;
  const RawGroups* raw = drawing.FindKept(id);
  const DxfSource* source = drawing.Source();
  if (!raw || !source) return info;
  ForEachRawGroup(source->Bytes(*raw), source->lineEnd, [&](int code, std::string_view value) {
    if (code == 0 && info.type.empty()) info.type = std::string(value);
    else if (code == 0) return false;  // the entity's followers (vertices, attributes)
    else if (code == 8) info.layer = DecodeDxfString(value, source->codepage);
    return info.layer.empty();
  });
  if (info.layer.empty()) info.layer.assign(1, '0');
  return info;
}

std::optional<std::uint64_t> ParseHandle(std::string_view s) {
  s = TrimDxf(s);
  if (s.empty() || s.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || ptr != s.data() + s.size() || v == 0) return std::nullopt;
  return v;
}

std::string FormatHandle(std::uint64_t handle) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, handle, 16);
  for (char* c = buf; c != res.ptr; ++c)
    if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
  return std::string(buf, static_cast<std::size_t>(res.ptr - buf));
}

}  // namespace tovi
