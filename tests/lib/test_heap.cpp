// The heap: size rounding and splitting tables, merging and release of the top, reallocation,
// damage stops, the report, the periodic check, and a randomised run against a shadow model.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/heapchk.h"
#include "lib/memalloc.h"
#include "lib/ptrreg.h"

using namespace qx;

namespace {

// Owns one heap for the length of a test. The constructor sets it up in the given geometry with a
// 16 MiB reserve unless told otherwise, and the destructor tears it down, so a test may leave
// blocks allocated without touching the_heap.
struct TestHeap {
  HEAP_T h;
  explicit TestHeap(HEAP_GEOMETRY_T geo, size_t reserve = 1 << 24) {
    EXPECT_EQ(heap_setup(&h, reserve, geo), 1);
  }
  ~TestHeap() { heap_teardown(&h); }
  uint32_t size(void* p) { return heap_block_size(&h, p); }
};

}  // namespace

TEST(Heap, BlockSizesFollowTheGranule) {
  // A block is the request plus its header, rounded up to the granule. The compact rows fit a
  // 4-byte header, a 2-byte granule and a smallest block of 8: 5 + 4 = 9 becomes 10, and 1 + 4 = 5
  // is raised to 8. The aligned rows fit 16 and 16: 17 + 16 = 33 becomes 48.
  struct { HEAP_GEOMETRY_T geo; size_t request; uint32_t block; } cases[] = {
      {HEAP_COMPACT, 1, 8},   {HEAP_COMPACT, 3, 8},   {HEAP_COMPACT, 4, 8},
      {HEAP_COMPACT, 5, 10},  {HEAP_COMPACT, 6, 10},  {HEAP_COMPACT, 7, 12},
      {HEAP_ALIGNED, 1, 32},  {HEAP_ALIGNED, 16, 32}, {HEAP_ALIGNED, 17, 48},
      {HEAP_ALIGNED, 100000, 100016},
  };
  for (auto& c : cases) {
    TestHeap t(c.geo);
    void* p = heap_alloc_in(&t.h, c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.size(p), c.block) << c.request;
    if (c.geo.header == 16) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    }
    heap_check_in(&t.h);
  }
}

TEST(Heap, SizeZeroAndSizesPastTheRangeGiveNull) {
  TestHeap t(HEAP_ALIGNED);
  // Despite its name this is the count of used blocks; a refused request must leave it as it was.
  uint32_t calls = t.h.stats.used_blocks;
  // These sizes catch 32-bit arithmetic: 0xFFFFFFF5 plus a 16-byte header wraps round to 5, and
  // 2^32 + 8 cut to 32 bits is 8. Either would look like a small request that fits.
  for (size_t n : {size_t(0), size_t(0xFFFFFFFFu), size_t(0xFFFFFFF5u), (size_t(1) << 32) + 8,
                   size_t(1) << 40}) {
    EXPECT_EQ(heap_alloc_in(&t.h, n), nullptr) << n;
  }
  EXPECT_EQ(t.h.stats.used_blocks, calls);
  void* p = heap_alloc_in(&t.h, 8);
  // Cut to 32 bits the new size would be 8, which fits the present block and would return p. Null
  // shows that the full size was judged, and the block keeps its 32 bytes.
  EXPECT_EQ(heap_realloc_in(&t.h, p, (size_t(1) << 32) + 8), nullptr);
  EXPECT_EQ(t.size(p), 32u);
  heap_check_in(&t.h);
}

// In the compact geometry 200 bytes make a hole of 204. With rest = 8 the request is 192 and needs
// 196, so the whole 204 is handed out. With rest = 10 the request is 190 and needs 194, and the 10
// bytes left over stay behind as a free block.
TEST(Heap, FreeBlockIsSplitOnlyWhenMoreThanASmallestBlockRemains) {
  for (HEAP_GEOMETRY_T geo : {HEAP_COMPACT, HEAP_ALIGNED}) {
    // rest = free block size - need: min_block is taken whole, min_block + granule is split.
    for (uint32_t rest : {geo.min_block, geo.min_block + geo.granule}) {
      TestHeap t(geo);
      void* a = heap_alloc_in(&t.h, 200);
      // Keeps the hole away from the top; without it the freed block would go back to the arena
      // and there would be nothing to split.
      void* guard = heap_alloc_in(&t.h, 1);
      uint32_t hole = t.size(a);
      heap_free_in(&t.h, a);
      uint32_t frags = t.h.stats.free_fragments;
      void* b = heap_alloc_in(&t.h, hole - rest - geo.header);
      EXPECT_EQ(b, a);
      bool split = rest > geo.min_block;
      EXPECT_EQ(t.size(b), split ? hole - rest : hole);
      // After a split the remainder takes the hole's place in the count; a hole taken whole drops
      // out of it.
      EXPECT_EQ(t.h.stats.free_fragments, split ? frags : frags - 1);
      heap_check_in(&t.h);
      (void)guard;
    }
  }
}

TEST(Heap, NeighboursMergeAndTheTopGoesBack) {
  TestHeap t(HEAP_ALIGNED);
  void* a = heap_alloc_in(&t.h, 100);
  void* b = heap_alloc_in(&t.h, 100);
  void* guard = heap_alloc_in(&t.h, 1);
  heap_free_in(&t.h, a);
  heap_free_in(&t.h, b);
  EXPECT_EQ(t.h.stats.free_fragments, 2u);  // the sentinel and one merged fragment
  heap_check_in(&t.h);

  uint32_t units = t.h.kb_units;
  // No hole is large enough, so the heap must grow at the top. Once freed, this block is the
  // topmost one and the growth is undone, which brings kb_units back to its old value.
  void* big = heap_alloc_in(&t.h, 200000);
  EXPECT_GT(t.h.kb_units, units);
  heap_free_in(&t.h, big);
  EXPECT_EQ(t.h.kb_units, units);
  heap_check_in(&t.h);
  (void)guard;
}

TEST(Heap, RoverNeverPointsIntoReleasedMemory) {
  // B and C merge at the top and go back to the arena; the next free walks from the rover.
  TestHeap t(HEAP_ALIGNED);
  void* a = heap_alloc_in(&t.h, 64);
  void* b = heap_alloc_in(&t.h, 300000);
  void* c = heap_alloc_in(&t.h, 64);
  heap_free_in(&t.h, b);
  heap_free_in(&t.h, c);
  heap_free_in(&t.h, a);
  heap_check_in(&t.h);
  // The block still counted is the heap's own base block, which is there before a test allocates
  // anything.
  EXPECT_EQ(t.h.stats.used_blocks, 1u);
  EXPECT_LT(t.h.rover, t.h.brk);
}

TEST(Heap, ReallocKeepsContentsAndFailureLeavesTheOldBlock) {
  // The reserve is just 64 KiB, so the request for 1 MiB below is certain to fail.
  TestHeap t(HEAP_ALIGNED, 1 << 16);
  char* p = static_cast<char*>(heap_alloc_in(&t.h, 20));
  // The 20 bytes are 19 characters and the closing zero, so the string comparisons also show that
  // the terminator was carried along.
  std::memcpy(p, "0123456789abcdefghi", 20);
  EXPECT_EQ(heap_realloc_in(&t.h, p, 30), p);  // 20 and 30 both round to 32 bytes
  // 40 + 16 = 56 needs a 64-byte block where p has 48, so the data may move. From here on p must
  // not be used.
  char* q = static_cast<char*>(heap_realloc_in(&t.h, p, 40));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "0123456789abcdefghi");
  EXPECT_EQ(heap_realloc_in(&t.h, q, 1 << 20), nullptr);
  EXPECT_STREQ(q, "0123456789abcdefghi");
  char* r = static_cast<char*>(heap_realloc_in(&t.h, nullptr, 10));
  EXPECT_NE(r, nullptr);
  heap_check_in(&t.h);
}

TEST(Heap, MoveBlockDownTakesTheLowestFittingHole) {
  TestHeap t(HEAP_ALIGNED);
  void* hole = heap_alloc_in(&t.h, 500);
  // Stands between the hole and the data so that the two are not neighbours; the later block in
  // turn keeps the data away from the top.
  void* keep = heap_alloc_in(&t.h, 10);
  char* data = static_cast<char*>(heap_alloc_in(&t.h, 100));
  void* guard = heap_alloc_in(&t.h, 10);
  std::strcpy(data, "moving");
  heap_free_in(&t.h, hole);
  char* moved = static_cast<char*>(heap_move_block_down_in(&t.h, data));
  EXPECT_EQ(moved, hole);
  EXPECT_STREQ(moved, "moving");
  EXPECT_EQ(heap_move_block_down_in(&t.h, moved), moved);  // nothing lower fits
  heap_check_in(&t.h);
  (void)keep, (void)guard;
}

TEST(Heap, LargeBlocksAreNoDamage) {
  TestHeap t(HEAP_ALIGNED, size_t(64) << 20);
  void* a = heap_alloc_in(&t.h, 3 << 20);
  void* b = heap_alloc_in(&t.h, 2 << 20);
  // With this block above them, a and b stay in the heap when freed and merge into a fragment of
  // about 5 MiB, a size the check has to accept as well.
  void* guard = heap_alloc_in(&t.h, 1);
  heap_check_in(&t.h);
  heap_free_in(&t.h, a);
  heap_check_in(&t.h);
  heap_free_in(&t.h, b);
  heap_check_in(&t.h);
  (void)guard;
}

TEST(Heap, RandomisedAgainstAShadowModel) {
  TestHeap t(HEAP_ALIGNED, size_t(256) << 20);
  // The fixed seed makes each run repeat the same operations, so the op number printed on a
  // failure leads back to the same state.
  std::mt19937 rng(12345);
  struct Live { size_t n; uint8_t fill; };
  std::map<uint8_t*, Live> live;
  // Samples a block at about seven evenly spaced places and at its last byte, where damage from
  // the block above would show first. For n = 100 the step is 15: bytes 0, 15, 30 up to 90, then
  // 99.
  auto verify = [&](uint8_t* p, const Live& l) {
    for (size_t i = 0; i < l.n; i += 1 + l.n / 7)
      if (p[i] != l.fill) return false;
    return l.n == 0 || p[l.n - 1] == l.fill;
  };
  // Starts from the bytes the heap already counts for its base block, so the loop has to follow
  // changes alone.
  uint64_t used_bytes = t.h.stats.used_bytes;
  for (int op = 0; op < 100000; ++op) {
    unsigned what = rng() % 10;
    size_t n = (rng() % 4 == 0) ? 1 + rng() % 20000 : 1 + rng() % 300;
    // Below 20 live blocks the step allocates, and at 300 it no longer does. In between half the
    // steps allocate; of the others 5 to 7 free, 8 reallocates and 9 moves a block down.
    if (live.size() < 20 || (what < 5 && live.size() < 300)) {
      auto* p = static_cast<uint8_t*>(heap_alloc_in(&t.h, n));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(uintptr_t(p) % 16, 0u);
      ASSERT_EQ(live.count(p), 0u);
      uint8_t fill = uint8_t(rng());
      std::memset(p, fill, n);
      live[p] = {n, fill};
      used_bytes += heap_block_size(&t.h, p);
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      uint8_t* p = it->first;
      Live l = it->second;
      ASSERT_TRUE(verify(p, l)) << op;
      // The size has to be read while the block is still in use, since its header means nothing to
      // the caller after the free.
      used_bytes -= heap_block_size(&t.h, p);
      // The entry goes before the operation because reallocation and moving may return another
      // address; both enter the block again under the address they return.
      live.erase(it);
      if (what < 8) {
        heap_free_in(&t.h, p);
      } else if (what == 8) {
        auto* q = static_cast<uint8_t*>(heap_realloc_in(&t.h, p, n));
        ASSERT_NE(q, nullptr);
        // Only the smaller of the old and new sizes is sure to carry the old bytes. The rest of a
        // grown block is undefined until the memset below.
        size_t keep = l.n < n ? l.n : n;
        ASSERT_TRUE(verify(q, {keep, l.fill})) << op;
        std::memset(q, l.fill, n);
        live[q] = {n, l.fill};
        used_bytes += heap_block_size(&t.h, q);
      } else {
        auto* q = static_cast<uint8_t*>(heap_move_block_down_in(&t.h, p));
        ASSERT_TRUE(q <= p);
        ASSERT_TRUE(verify(q, l)) << op;
        live[q] = l;
        used_bytes += heap_block_size(&t.h, q);
      }
    }
    ASSERT_EQ(t.h.stats.used_bytes, used_bytes);
    ASSERT_EQ(t.h.stats.used_blocks, live.size() + 1);
    heap_check_in(&t.h);
  }
  for (auto& [p, l] : live) heap_free_in(&t.h, p);
  heap_check_in(&t.h);
  EXPECT_EQ(t.h.stats.free_fragments, 1u);  // everything above the base block went back
}

using HeapDeath = ::testing::Test;

TEST(HeapDeath, DamageStopsWithItsExitCode) {
  // In this style the child process runs the test program afresh up to the death statement, so it
  // does not depend on the state of the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto damage = [](int kind) {
    TestHeap t(HEAP_ALIGNED);
    void* a = heap_alloc_in(&t.h, 40);
    void* b = heap_alloc_in(&t.h, 40);
    // Keeps b below the top, so that the check meets a free block, the damaged one and a sound one
    // in that order.
    heap_alloc_in(&t.h, 40);
    heap_free_in(&t.h, a);
    // The offset of b's header: the user pointer lies 16 bytes past the start of its block, and
    // blocks are addressed relative to the arena base.
    uint32_t block_b = uint32_t(static_cast<uint8_t*>(b) - t.h.arena.base) - 16;
    if (kind == 0) heap_set_word(&t.h, block_b, 0);          // a size of 0
    if (kind == 1) heap_set_word(&t.h, block_b, 40);         // not a whole granule
    if (kind == 2) t.h.stats.used_bytes += 16;               // statistics off
    if (kind == 3) heap_set_word(&t.h, 4, block_b + 8);      // free list points between blocks
    heap_check_in(&t.h);
  };
  EXPECT_EXIT(damage(0), ::testing::ExitedWithCode(42), "In Use Block outside of normal size");
  EXPECT_EXIT(damage(1), ::testing::ExitedWithCode(42), "Block outside of normal size range");
  // An exit status keeps the low eight bits, so 999 arrives as 231.
  EXPECT_EXIT(damage(2), ::testing::ExitedWithCode(999 & 255), "Memory list is BAD!");
  EXPECT_EXIT(damage(3), ::testing::ExitedWithCode(42), "Heap error in allocated blocks");
}

TEST(HeapDeath, BadFreeChecksBothEndsOfTheHeap) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(heap_init(), 1);
  static char outside[64];
  // An ordinary allocation and free come first, to show that the checked free lets a good pointer
  // through.
  void* p = heap_alloc_tracked(32);
  heap_free_checked(p);  // a good free
  EXPECT_EXIT(heap_free_checked(outside + 16), ::testing::ExitedWithCode(42),
              "Memory corrupt error type 0 - bad free");
  // Lies 4096 bytes above the break, so it is outside the heap at the upper end as the static
  // array is outside its range.
  uint8_t* past = the_heap.arena.base + the_heap.brk + 4096;
  EXPECT_EXIT(heap_free_checked(past), ::testing::ExitedWithCode(42), "bad free");
  EXPECT_EXIT(heap_free(outside + 16), ::testing::ExitedWithCode(42), "Memory error");
}

TEST(MemAlloc, WrappersSetErrorTenAndClearTheirVariable) {
  ASSERT_EQ(heap_init(), 1);
  clear_error();
  char* p = nullptr;
  mem_free(&p);  // null: nothing
  EXPECT_EQ(mem_alloc(&p, size_t(1) << 33), nullptr);
  EXPECT_EQ(error_number(), 10);
  clear_error();
  ASSERT_NE(mem_strdup(&p, "text"), nullptr);
  EXPECT_STREQ(p, "text");
  mem_free(&p);
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(error_pending());
  char* t = tool_strdup("tool");
  EXPECT_STREQ(t, "tool");
  tool_free(t);
  EXPECT_GE(mem_available(), 1024u);
  EXPECT_EQ(mem_available_int(), 32767);
}

TEST(MemAlloc, PeriodicCheckRunsEveryPeriodInQxrunAndOnceInTheTools) {
  ASSERT_EQ(heap_init(), 1);
  heap_check_period = 5;
  heap_check_counter = 0;
  uint32_t before = the_heap.stats.checks_run;
  std::vector<void*> blocks;
  // The counter starts at 0, so the first call checks, and the next check follows period + 1 = 6
  // calls later. After call 25 the next would be call 31, which leaves five checks in 30 calls.
  for (int i = 0; i < 30; ++i) blocks.push_back(heap_alloc_tracked(16));
  EXPECT_EQ(the_heap.stats.checks_run - before, 5u);  // calls 1, 7, 13, 19, 25
  for (void* p : blocks) heap_free(p);

  tool_check_counter = 0;
  before = the_heap.stats.checks_run;
  for (int i = 0; i < 30; ++i) tool_free(tool_alloc(16));
  EXPECT_EQ(the_heap.stats.checks_run - before, 1u);
  heap_check_period = 0;
}

TEST(MemAlloc, ReportTexts) {
  ASSERT_EQ(heap_init(), 1);
  // Static because the hook is a plain function pointer: a lambda with captures would not convert
  // to it.
  static std::string out;
  out.clear();
  auto saved = heap_print_hook;
  heap_print_hook = [](const char* s) { out += s; };
  void* a = heap_alloc(100);
  void* b = heap_alloc(100);
  heap_free(a);
  heap_report(2);
  heap_print_hook = saved;
  EXPECT_EQ(out.rfind("\nHeap memory report\n\nHeap memory is OK   sbrk=", 0), 0u) << out;
  EXPECT_NE(out.find("  Allocated     blks="), std::string::npos);
  // 100 + 16 = 116 rounds up to 128. The free list's sentinel is left out of this count, although
  // stats.free_fragments includes it.
  EXPECT_NE(out.find("  Fragmented    blks=1  Bytes=128  Avg=128\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Memory Fragment at "), std::string::npos);
  EXPECT_NE(out.find(" Length 128\n"), std::string::npos);
  EXPECT_NE(out.find("  Memory Used at "), std::string::npos);
  heap_free(b);
}

TEST(PointerRegistry, VariablesFollowMovesAndSwaps) {
  ASSERT_EQ(heap_init(), 1);
  char area[100], other[100];
  void* inside = area + 10;
  void* outside = other + 5;
  // The registry is given the address of the variable, not its value, so that it can rewrite the
  // variable itself later.
  pointer_registry_add(&inside);
  pointer_registry_add(&outside);
  pointer_registry_moved(area, other, 100);
  EXPECT_EQ(inside, other + 10);
  EXPECT_EQ(outside, other + 5);  // it pointed into the new place, not the moved range
  // Both variables point into the 50 bytes swapped out. They become null, and their places are
  // remembered as 1000 + 10 = 1010 and 1000 + 5 = 1005.
  pointer_registry_swap_out(other, 50, 1000);
  EXPECT_EQ(inside, nullptr);
  EXPECT_EQ(outside, nullptr);
  pointer_registry_swap_in(1008, area, 10);  // covers positions 1008..1017: only inside
  EXPECT_EQ(inside, area + 2);
  EXPECT_EQ(outside, nullptr);
  pointer_registry_swap_in(1000, area, 10);
  EXPECT_EQ(outside, area + 5);
  // The registered variables are locals, so they must be taken out before the function returns;
  // otherwise the registry would hold addresses on a dead stack frame.
  pointer_registry_remove(&inside);
  pointer_registry_remove(&outside);
  EXPECT_EQ(pointer_registry, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(HeapDeath, SanitizerSeesUseAfterFreeAndOverrun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto after_free = [] {
    TestHeap t(HEAP_ALIGNED);
    // Volatile keeps the compiler from dropping the access that the sanitizer is meant to catch.
    volatile char* p = static_cast<char*>(heap_alloc_in(&t.h, 40));
    heap_alloc_in(&t.h, 8);
    heap_free_in(&t.h, const_cast<char*>(p));
    std::_Exit(p[3] == 1 ? 1 : 2);
  };
  auto overrun = [] {
    TestHeap t(HEAP_ALIGNED);
    volatile char* p = static_cast<char*>(heap_alloc_in(&t.h, 20));  // a 48-byte block
    // Byte 24 is past the 20 requested but within the block's 32 usable bytes, so it is reported
    // only if the slack after the request is poisoned too.
    p[24] = 1;
    std::_Exit(0);
  };
  EXPECT_DEATH(after_free(), "use-after-poison");
  EXPECT_DEATH(overrun(), "use-after-poison");
}
#endif
