// The large-page hint of LargePageAllocator.
#include "kernel/large_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovi::large_pages {

void Advise(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // A refusal (large pages switched off, or none to be had) leaves ordinary pages: nothing to handle.
  (void)madvise(p, bytes, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace tovi::large_pages
