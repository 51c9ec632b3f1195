#include "kernel/large_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tovi {
namespace {

// Blocks either side of the sizes where the allocator changes its ways: each is usable to its last byte,
// mapped ones lie on a large-page boundary, and blocks alive together do not overlap.
TEST(LargePagesTest, BlocksAreWholeAlignedAndApart) {
  using large_pages::kLargePage;
  using large_pages::kMappedFrom;
  const std::size_t sizes[] = {100, kMappedFrom - 1, kMappedFrom, kLargePage - 1, kLargePage, kLargePage + 1,
                               5 * kLargePage + 3};
  LargePageAllocator<unsigned char> alloc;
  std::vector<unsigned char*> blocks;
  for (std::size_t n : sizes) {
    unsigned char* p = alloc.allocate(n);
    if (n >= kMappedFrom) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargePage, 0u) << n;
    }
    std::memset(p, static_cast<int>(n & 0xFF), n);
    blocks.push_back(p);
  }
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const unsigned char fill = static_cast<unsigned char>(sizes[k] & 0xFF);
    EXPECT_EQ(blocks[k][0], fill) << sizes[k];
    EXPECT_EQ(blocks[k][sizes[k] - 1], fill) << sizes[k];
    alloc.deallocate(blocks[k], sizes[k]);
  }
  // A vector grown through every size class keeps its elements.
  LargeVector<std::uint32_t> v;
  for (std::uint32_t k = 0; k < 3 * kLargePage / sizeof(std::uint32_t); ++k) v.push_back(k * 7u);
  for (std::uint32_t k = 0; k < v.size(); k += 4099) ASSERT_EQ(v[k], k * 7u);
  EXPECT_EQ(v.back(), static_cast<std::uint32_t>(v.size() - 1) * 7u);
}

}  // namespace
}  // namespace tovi
