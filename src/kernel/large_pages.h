// An allocator for the big working arrays (line sets and index arrays of a district run to tens of
// megabytes): blocks of 1 MiB and more are mappings of their own, rounded up to whole 2 MiB pages and
// aligned to them, which the system is asked to back with large pages. A fresh block is then faulted in
// 2 MiB at a time instead of 4 KiB (on a virtual machine one small fault can cost a tenth of clearing a
// whole large page), and the random walks of the indexes miss the address cache less. A block between 1
// and 2 MiB takes at most twice its size for that. Smaller blocks are plain allocations.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace tovi {

namespace large_pages {

inline constexpr std::size_t kLargePage = std::size_t{1} << 21;
// Blocks from this size on are mapped (Allocate).
inline constexpr std::size_t kMappedFrom = kLargePage / 2;

// Rounded up to whole large pages: the advice covers the block to its last byte.
inline std::size_t Rounded(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// A block of Rounded(bytes) bytes aligned to kLargePage, offered large pages; throws std::bad_alloc.
void* Allocate(std::size_t bytes);
// Gives back a block of Allocate(bytes).
void Free(void* p, std::size_t bytes) noexcept;

}  // namespace large_pages

template <class T>
class LargePageAllocator {
 public:
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  LargePageAllocator() noexcept = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < large_pages::kMappedFrom) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(large_pages::Allocate(bytes));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < large_pages::kMappedFrom) {
      ::operator delete(p);
      return;
    }
    large_pages::Free(p, bytes);
  }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace tovi
