// The blocks of LargePageAllocator.
#include "kernel/large_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovi::large_pages {

#if defined(__linux__)

void* Allocate(std::size_t bytes) {
  const std::size_t rounded = Rounded(bytes);
  if (rounded < bytes || rounded + kLargePage < rounded) throw std::bad_alloc();
  // A mapping of its own, never memory the heap has used: a large page is only faulted in where no small
  // page has been, and the heap's freed regions keep their small-page tables.
  void* m = mmap(nullptr, rounded + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t aligned = (begin + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  const std::size_t head = aligned - begin;
  if (head > 0) (void)munmap(m, head);
  (void)munmap(reinterpret_cast<void*>(aligned + rounded), kLargePage - head);
  void* p = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
  // A refusal (large pages switched off, or none to be had) leaves ordinary pages: nothing to handle.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return p;
}

void Free(void* p, std::size_t bytes) noexcept { (void)munmap(p, Rounded(bytes)); }

#else

void* Allocate(std::size_t bytes) { return ::operator new(Rounded(bytes), std::align_val_t{kLargePage}); }

void Free(void* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{kLargePage}); }

#endif

}  // namespace tovi::large_pages
