// An allocator for the big working arrays (line sets and index arrays of a district run to tens of
// megabytes): blocks of 2 MiB and more are aligned to 2 MiB and the system is asked to back them with
// large pages. A fresh block is then faulted in 2 MiB at a time instead of 4 KiB, which was a fifth of a
// time diagram's processor time, and the random walks of the indexes miss the address cache less.
// Smaller blocks are plain allocations.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace tovi {

namespace large_pages {

inline constexpr std::size_t kLargePage = std::size_t{1} << 21;

// Rounded up to whole large pages: the advice covers the block to its last byte.
inline std::size_t Rounded(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// Asks for large pages over [p, p + bytes); only a hint, ignored where the system has none.
void Advise(void* p, std::size_t bytes) noexcept;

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
    if (bytes < large_pages::kLargePage) return static_cast<T*>(::operator new(bytes));
    const std::size_t rounded = large_pages::Rounded(bytes);
    void* p = ::operator new(rounded, std::align_val_t{large_pages::kLargePage});
    large_pages::Advise(p, rounded);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < large_pages::kLargePage) {
      ::operator delete(p);
      return;
    }
    ::operator delete(p, std::align_val_t{large_pages::kLargePage});
  }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace tovi
