#include "host/handle_index.h"

#include <algorithm>

namespace tovi {

std::uint64_t* HandleIndex::InSorted(std::uint64_t handle) {
  if (sorted_.empty() || handle > sorted_.back().first) return nullptr;  // a new handle, the usual question
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), handle,
                                   [](const Entry& e, std::uint64_t h) { return e.first < h; });
  return it != sorted_.end() && it->first == handle ? &it->second : nullptr;
}

std::uint64_t HandleIndex::Find(std::uint64_t handle) const {
  if (const std::uint64_t* id = const_cast<HandleIndex*>(this)->InSorted(handle)) return *id;
  if (recent_.empty()) return 0;
  const auto it = recent_.find(handle);
  return it == recent_.end() ? 0 : it->second;
}

void HandleIndex::Set(std::uint64_t handle, std::uint64_t id) {
  if (sorted_.empty() || handle > sorted_.back().first) {
    sorted_.emplace_back(handle, id);
    return;
  }
  if (std::uint64_t* held = InSorted(handle)) {
    if (*held == 0) --erased_;
    *held = id;
    return;
  }
  recent_[handle] = id;
  if (recent_.size() > std::max<std::size_t>(64, sorted_.size() / 8)) Merge();
}

void HandleIndex::Erase(std::uint64_t handle) {
  if (recent_.erase(handle)) return;
  std::uint64_t* held = InSorted(handle);
  if (!held || *held == 0) return;
  *held = 0;
  if (++erased_ > sorted_.size() / 2) Merge();
}

void HandleIndex::Merge() {
  std::erase_if(sorted_, [](const Entry& e) { return e.second == 0; });
  erased_ = 0;
  const std::size_t old = sorted_.size();
  sorted_.insert(sorted_.end(), recent_.begin(), recent_.end());
  recent_.clear();
  std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(old), sorted_.end());
  std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(old), sorted_.end());
}

}  // namespace tovi
