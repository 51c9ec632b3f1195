// Handles of a drawing's entities to their ids, without a node of its own per handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovi {

// Handle (never 0) -> id (never 0). Handles mostly come in rising order: a file lists them so and new
// ones count up from the seed. Those are appended to a sorted table; the others wait in a small hash
// that is merged into the table once it grows past an eighth of it.
class HandleIndex {
 public:
  // The id holding `handle`; 0 when none does.
  std::uint64_t Find(std::uint64_t handle) const;
  bool contains(std::uint64_t handle) const { return Find(handle) != 0; }
  // Inserts or replaces.
  void Set(std::uint64_t handle, std::uint64_t id);
  // Inserts unless the handle is held already.
  void Add(std::uint64_t handle, std::uint64_t id) {
    if (!contains(handle)) Set(handle, id);
  }
  void Erase(std::uint64_t handle);

 private:
  using Entry = std::pair<std::uint64_t, std::uint64_t>;  // handle, id (0 once erased)
  std::uint64_t* InSorted(std::uint64_t handle);
  void Merge();

  std::vector<Entry> sorted_;
  std::unordered_map<std::uint64_t, std::uint64_t> recent_;
  std::size_t erased_ = 0;  // entries of sorted_ whose id is 0
};

}  // namespace tovi
