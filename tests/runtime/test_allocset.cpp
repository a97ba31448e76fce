// The allocation-order search over a small first-fit heap whose free space lies in two holes
// (50 and 30 bytes): blocks that fit only when the larger goes first, blocks that fit in no
// order, and the plain attempt by size.
#include <gtest/gtest.h>

#include "lib/heap.h"
#include "runtime/allocset.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

HEAP_T* small = nullptr;
void* small_alloc(size_t n) { return heap_alloc_in(small, n); }
void small_free(void* p) { heap_free_in(small, p); }

class AllocationOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    ASSERT_TRUE(heap_setup(&heap, 64 * 1024, HEAP_COMPACT));
    small = &heap;
    // Two holes between kept blocks; everything else taken.
    void* hole1 = heap_alloc_in(&heap, 50);
    heap_alloc_in(&heap, 8);
    void* hole2 = heap_alloc_in(&heap, 30);
    heap_alloc_in(&heap, 8);
    while (heap_alloc_in(&heap, 8)) {
    }
    heap_free_in(&heap, hole1);
    heap_free_in(&heap, hole2);
    used = heap.stats.used_blocks;
    ASSERT_TRUE(begin_allocation_set(&set, 4));
    set.ops = {small_alloc, small_free};
  }
  void TearDown() override {
    end_allocation_set(&set);
    heap_teardown(&heap);
  }

  HEAP_T heap;
  ALLOCATION_SET_T set;
  uint32_t used = 0;
  void* a = nullptr;
  void* b = nullptr;
};

// In the order given (30 first) the 30 takes the first hole and the 50 finds none; the search
// goes on to the order that fits.
TEST_F(AllocationOrder, SomeOrdersFit) {
  add_allocation(&set, &a, 30);
  add_allocation(&set, &b, 50);
  ASSERT_EQ(find_allocation_order(&set), 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_GT(a, b);  // the 50 went into the first hole
  EXPECT_EQ(heap.stats.used_blocks, used + 2);
  free_allocations(&set);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(heap.stats.used_blocks, used);
  // The plain attempt takes the largest first and fits as well.
  EXPECT_EQ(allocate_in_some_order(&set), 1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
}

TEST_F(AllocationOrder, NoOrderFits) {
  add_allocation(&set, &a, 40);
  add_allocation(&set, &b, 40);
  EXPECT_EQ(allocate_in_some_order(&set), 0);
  free_allocations(&set);
  EXPECT_EQ(find_allocation_order(&set), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(heap.stats.used_blocks, used);  // nothing left held
}

}  // namespace
}  // namespace qx
