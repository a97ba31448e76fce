// Virtual memory: QXMEM and QXVBLOCK parsing, arrays ten times larger than their RAM pages
// (swap file and own file), locks, bounded growth, buffer release to the heap, and the byte
// stack with registered pointers.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/bytestk.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/memalloc.h"
#include "lib/memopts.h"
#include "lib/ptrreg.h"
#include "lib/vblock.h"
#include "tests/support/tempdir.h"

using namespace qx;

namespace {

int entries_in(const std::string& path) {
  int n = 0;
  if (DIR* d = opendir(path.c_str())) {
    while (struct dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ++n;
    closedir(d);
  }
  return n;
}

struct VmTest : ::testing::Test {
  test::TempDir tmp;
  void SetUp() override {
    heap_init();
    clear_error();
    setenv("TMP", tmp.path().c_str(), 1);
    unsetenv("QXVBLOCK");
    shutdown_virtual_memory();
    parse_memory_options_text("v16");  // 4 pages of 4 KB
  }
  void TearDown() override {
    free_byte_stack();
    shutdown_virtual_memory();
    unsetenv("TMP");
    unsetenv("QXVBLOCK");
    mem_options = MEM_OPTIONS_T{};
    clear_error();
  }
};

// The multiplier is odd, so modulo 2^32 two different indexes never give the same value, and an
// element read from the wrong place is noticed. Index 0 gives 7, not zero.
uint32_t pattern(uint32_t i) { return i * 2654435761u + 7; }

}  // namespace

TEST(MemOptions, QxmemTable) {
  // Some rows worked through: V2048 is taken as bytes and gives 2 KB, b8 as kilobytes and gives
  // 8192, and b3000 goes up to the next whole kilobyte, 3072. For e40000 the count wraps at 16
  // bits, 40000 - 65536 = -25536, before the factor 1024. The p values become pages of 16 KB,
  // rounded up: 65536 bytes give 4, and 100 KB give 7.
  struct { const char* value; int32_t ems; uint8_t beep; uint32_t vm; uint32_t page;
           int32_t ext; uint16_t period; } cases[] = {
      {"", 64, 0, 64, 4096, 0, 0},
      {"v500", 64, 0, 500, 4096, 0, 0},
      {"V2048", 64, 0, 2, 4096, 0, 0},
      {"b8", 64, 0, 64, 8192, 0, 0},
      {"b3000", 64, 0, 64, 3072, 0, 0},
      {"b500000 b0 b-1", 64, 0, 64, 4096, 0, 0},  // refused sizes keep the default
      {"e500", 64, 0, 64, 4096, 500 * 1024, 0},
      {"e2000", 64, 0, 64, 4096, 2000, 0},
      {"e40000", 64, 0, 64, 4096, -25536 * 1024, 0},
      {"e+ e-", 64, 0, 64, 4096, 0, 0},
      {"e+", 64, 0, 64, 4096, 1048576, 0},
      {"p65536", 4, 0, 64, 4096, 0, 0},
      {"p-", 0, 0, 64, 4096, 0, 0},
      {"p100 s2 t50", 7, 2, 64, 4096, 0, 50},
      {"x s9 -v  32", 64, 0, 64, 4096, 0, 0},  // the blank ends the v option's value
  };
  for (auto& c : cases) {
    // A parse starts again from the defaults instead of adding to the last one: the row after
    // b3000 expects 4096, not 3072.
    parse_memory_options_text(c.value);
    EXPECT_EQ(mem_options.ems_overlay_pages, c.ems) << c.value;
    EXPECT_EQ(mem_options.beep_mode, c.beep) << c.value;
    EXPECT_EQ(mem_options.vm_kb, c.vm) << c.value;
    EXPECT_EQ(mem_options.page_size, c.page) << c.value;
    EXPECT_EQ(mem_options.ext_overlay_bytes, c.ext) << c.value;
    EXPECT_EQ(mem_options.check_period, c.period) << c.value;
  }
  EXPECT_EQ(ems_present(), 0);
  EXPECT_EQ(xms_present(), 0);
  mem_options = MEM_OPTIONS_T{};
}

TEST_F(VmTest, QxvblockSetsThePageSizeAndRefusesSizesThatGiveNoPage) {
  struct { const char* value; uint32_t page; uint8_t beep; } cases[] = {
      {"3000", 3072, 0}, {"2048b", 2048, 1}, {"500", 1024, 0}, {"0", 4096, 0}, {"-5", 4096, 0},
      {"70000", 4096, 0}, {"none", 4096, 0}};
  for (auto& c : cases) {
    // The variable is read when the store starts, so it is set first and the store is shut down at
    // the end of the pass. 3000 and 500 go up to whole kilobytes, 3072 and 1024, and a trailing b
    // turns the beep mode on.
    setenv("QXVBLOCK", c.value, 1);
    init_virtual_memory();
    EXPECT_EQ(vblock_store.page_size, c.page) << c.value;
    EXPECT_EQ(vblock_store.beep_mode, c.beep) << c.value;
    EXPECT_GE(vblock_store.buffers_made, 4u);
    shutdown_virtual_memory();
  }
}

TEST_F(VmTest, ArrayTenTimesItsRamPagesThroughTheSwapFile) {
  init_virtual_memory();
  ASSERT_EQ(vblock_store.buffers_made, 4u);
  // 2560 elements of 64 bytes, 64 to a page, make 40 pages for 4 buffers, so filling the array
  // already forces pages out.
  const uint32_t count = 40 * 4096 / 64;
  VARRAY_T* a = create_virtual_array(61, count, 0, nullptr, 0);  // 61 rounds to 64
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->element_size, 64u);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = virtual_array_element(a, i);
    ASSERT_NE(e, nullptr) << i;
    uint32_t v = pattern(i);
    std::memcpy(e, &v, 4);
    // The call names the array and no index, so it has to follow the access it belongs to, before
    // another element makes a different page current.
    vblock_mark_dirty(a);
  }
  EXPECT_EQ(entries_in(tmp.path()), 0);  // the swap file is unlinked at once
  std::mt19937 rng(5);
  for (int k = 0; k < 5000; ++k) {
    uint32_t i = rng() % count;
    uint8_t* e = virtual_array_element(a, i);
    ASSERT_NE(e, nullptr);
    uint32_t v;
    std::memcpy(&v, e, 4);
    ASSERT_EQ(v, pattern(i)) << i;
  }
  // An index past the count grows the array; a page never written reads as zeros.
  uint8_t* grown = virtual_array_element(a, count + 100);
  ASSERT_NE(grown, nullptr);
  EXPECT_GT(a->element_count, count + 100);
  EXPECT_EQ(std::memcmp(grown, std::string(64, '\0').data(), 64), 0);
  EXPECT_FALSE(error_pending());
  // Growth that would pass the page bound fails without wrapping the counts.
  uint32_t before = a->element_count;
  // This index is 16 short of 2^32, so multiplying it by the element size would overflow 32 bits.
  // The call has to fail before it changes the element count.
  EXPECT_EQ(virtual_array_element(a, 0xFFFFFFF0u), nullptr);
  EXPECT_EQ(error_number(), 10);
  EXPECT_EQ(a->element_count, before);
  free_virtual_array(a);
}

TEST_F(VmTest, OwnFileArrayReadsItsPagesAndWritesBackChangedOnes) {
  std::string content;
  for (uint32_t i = 0; i < 40 * 1024; ++i) {
    uint32_t v = pattern(i);
    content.append(reinterpret_cast<const char*>(&v), 4);
  }
  tmp.write("own.dat", "HEAD" + content);
  POOLED_FILE_T* file = new POOLED_FILE_T;
  uint8_t status = 0;
  open_file(file, tmp.file("own.dat").c_str(), &status);
  ASSERT_EQ(status, 0);
  // The last argument skips the 4 bytes of HEAD, so element i lies at byte 4 + 4 * i of the file.
  VARRAY_T* a = create_virtual_array(4, 40 * 1024, VA_OWN_FILE | VA_WRITE_BACK, file, 4);
  ASSERT_NE(a, nullptr);
  for (uint32_t i = 0; i < 40 * 1024; i += 97) {
    uint32_t v;
    std::memcpy(&v, virtual_array_element(a, i), 4);
    ASSERT_EQ(v, pattern(i)) << i;
  }
  for (uint32_t i : {5u, 20000u, 40959u}) {
    uint32_t v = 0xABCD0000u + i;
    std::memcpy(virtual_array_element(a, i), &v, 4);
    vblock_mark_dirty(a);
  }
  // Changed pages may still be in buffers until the array is freed, so the file is compared only
  // after this call.
  free_virtual_array(a);
  std::string after = tmp.read("own.dat");
  for (uint32_t i : {5u, 20000u, 40959u}) {
    uint32_t v;
    std::memcpy(&v, after.data() + 4 + 4 * i, 4);
    EXPECT_EQ(v, 0xABCD0000u + i);
  }
  // Element 7 shares page 0 with the changed element 5 and must come back unaltered.
  uint32_t v;
  std::memcpy(&v, after.data() + 4 + 4 * 7, 4);
  EXPECT_EQ(v, pattern(7));
  EXPECT_EQ(after.size(), content.size() + 4);
  file_close(file, &status);
  delete file;
}

TEST_F(VmTest, LocksKeepPagesInAndAreCounted) {
  VARRAY_T* a = create_virtual_array(4096, 20, 0, nullptr, 0);
  for (uint32_t p = 0; p < 3; ++p) {
    ASSERT_NE(load_vblock_page(a, p), nullptr);
    std::memset(a->current_buffer, int('a' + p), 4096);
    vblock_mark_dirty(a);
    vblock_lock_current(a);
  }
  EXPECT_FALSE(error_pending());
  ASSERT_NE(load_vblock_page(a, 3), nullptr);
  // Three of the four buffers are locked by now, so locking the fourth is refused with 4152; pages
  // 4 to 19 below still need a buffer that can change its page.
  vblock_lock_current(a);
  EXPECT_EQ(error_number(), 4152);
  clear_error();
  for (uint32_t p = 4; p < 20; ++p) ASSERT_NE(load_vblock_page(a, p), nullptr) << p;
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(a->pages[p].state, VP_RAM);  // locked pages stay
  EXPECT_EQ(a->pages[0].buffer[100], 'a');
  vblock_unlock_page(a, 0);
  EXPECT_FALSE(error_pending());
  // The lock count of page 0 is already back at zero, so a second unlock is an error.
  vblock_unlock_page(a, 0);
  EXPECT_EQ(error_number(), 4153);
  free_virtual_array(a);
}

TEST_F(VmTest, BuffersGoBackToTheHeapButFourStay) {
  parse_memory_options_text("v64");
  init_virtual_memory();
  ASSERT_EQ(vblock_store.buffers_made, 16u);
  ASSERT_NE(mem_release_page_buffer_hook, nullptr);
  // One call gives back one buffer, and the loop ends when the hook returns zero, after 16 - 4 =
  // 12 releases.
  int released = 0;
  while (mem_release_page_buffer_hook()) ++released;
  EXPECT_EQ(released, 12);
  EXPECT_EQ(vblock_store.buffers_made, 4u);
}

TEST_F(VmTest, ByteStackRoundTripsAndMovesRegisteredPointers) {
  ASSERT_NE(create_byte_stack(), nullptr);
  std::vector<std::string> blocks;
  std::mt19937 rng(9);
  for (int i = 0; i < 6; ++i) {
    std::string s(5000 + rng() % 9000, '\0');
    for (char& c : s) c = char('A' + rng() % 26);
    blocks.push_back(s);
    ASSERT_EQ(byte_stack_push(s.data(), s.size()), 1);
  }
  char* text = nullptr;
  ASSERT_NE(mem_strdup(&text, "saved state"), nullptr);
  void* inside = text + 6;
  pointer_registry_add(&inside);
  void* block = text;
  // The push takes the block over and clears the pointer passed in as well as the registered one
  // into it. The length 12 counts the closing zero byte.
  ASSERT_EQ(byte_stack_push_block(&block, 12), 1);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(inside, nullptr);
  size_t length = 0;
  char* back = static_cast<char*>(byte_stack_pop_block(&length));
  EXPECT_EQ(length, 12u);
  EXPECT_STREQ(back, "saved state");
  EXPECT_EQ(inside, back + 6);
  // The registry was given the address of this local variable, so the entry must go before the
  // function returns.
  pointer_registry_remove(&inside);
  mem_free(&back);
  for (int i = 5; i >= 0; --i) {
    std::string out(blocks[size_t(i)].size(), '\0');
    byte_stack_pop(out.data(), out.size());
    EXPECT_EQ(out, blocks[size_t(i)]) << i;
  }
  EXPECT_EQ(byte_stack_position(), 0u);
}
