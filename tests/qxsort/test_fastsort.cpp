// The paged quicksort on in-memory index files with 32 frames (two windows of 16 pages): the
// leaves come out as std::sort orders them, a leaf level within one window is read once, and
// too little memory and entries that can never be ordered end the sort as they must.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "platform/files.h"
#include "qxsort/fastsort.h"
#include "qxsort/sortfl.h"

namespace qx::test {
namespace {

constexpr uint32_t FREE_FOR_32_FRAMES = SORT_KEEP_FREE + 32 * 1024;
constexpr int FIRST_LEAF = 3;

// Counts the bytes read from the file under sort.
plat::FILE_OPS_T base_ops{};
int64_t bytes_read = 0;
int64_t counting_read(int h, void* b, size_t n, int64_t at) {
  int64_t got = base_ops.read_at(h, b, n, at);
  if (got > 0) bytes_read += got;
  return got;
}

class FastSort : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    fake.install();
    file_pool_init();
    clear_error();
  }
  void TearDown() override {
    if (s) {
      dbfile_close(&s->icb.file);
      delete s;
      s = nullptr;
    }
    plat::set_file_ops(nullptr);
    fake.uninstall();
    clear_error();
  }
  // An index under construction whose leaf level holds `entries` in this order, P to a page,
  // after FIRST_LEAF upper blocks; the file ends with the last leaf page.
  void make_leaves(int key_length, const std::vector<std::string>& entries) {
    const int E = key_length + 3, P = entries_per_block(E);
    const int32_t pages = sort_leaf_pages(int32_t(entries.size()), P);
    std::string file(size_t(FIRST_LEAF + pages) * 1024, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
      uint8_t* page = reinterpret_cast<uint8_t*>(file.data()) + (FIRST_LEAF + i / size_t(P)) * 1024;
      std::memcpy(page + 4 + (i % size_t(P)) * size_t(E), entries[i].data(), size_t(E));
      page[2] = uint8_t(page[2] + 1);
      put_le16(page, uint16_t(1020 - page[2] * E));
    }
    fake.put("SORT.K1", file);
    s = new SORT_INDEX_T;
    s->number = 1;
    s->index_name = "SORT.K1";
    s->icb.key_length = uint16_t(key_length);
    s->build.entry_size = uint16_t(E);
    s->build.per_block = uint16_t(P);
    s->build.levels = 2;
    s->build.level_first[1] = FIRST_LEAF;
    s->build.written = int32_t(entries.size());
    ASSERT_EQ(dbfile_open(&s->icb.file, "SORT.K1"), 0);
  }
  std::vector<std::string> leaves() {
    std::string file;
    EXPECT_TRUE(fake.get("SORT.K1", &file));
    const int E = s->build.entry_size, P = s->build.per_block;
    std::vector<std::string> out;
    for (int32_t i = 0; i < s->build.written; ++i)
      out.push_back(file.substr((FIRST_LEAF + i / P) * 1024 + 4 + size_t(i % P) * E, size_t(E)));
    return out;
  }
  void expect_sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());  // byte strings compare as unsigned bytes
    EXPECT_EQ(leaves(), entries);
  }
  plat::FakeFiles fake;
  SORT_INDEX_T* s = nullptr;
};

std::string entry(const std::string& key, uint32_t number) {
  std::string e = key;
  e.push_back(char(number & 0xFF));
  e.push_back(char((number >> 8) & 0xFF));
  e.push_back(char((number >> 16) & 0xFF));
  return e;
}

std::vector<std::string> random_entries(int n, int key_length, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    std::string key(size_t(key_length), '\0');
    for (char& c : key) c = char(rng() & 0xFF);
    v.push_back(entry(key, uint32_t(i + 1)));
  }
  return v;
}

TEST_F(FastSort, OrdersLikeStdSort) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
  };
  std::vector<std::string> reversed = {entry("BB", 1), entry("AA", 2)};
  std::vector<std::string> equal, page;
  for (uint32_t i = 0; i < 400; ++i) equal.push_back(entry("SAME", 400 - i));
  for (uint32_t i = 0; i < uint32_t(entries_per_block(7)); ++i) page.push_back(entry("K" + std::to_string(900 - i), i));
  const Case cases[] = {
      {"one entry", {entry("ONE", 1)}},
      {"two reversed", reversed},
      {"all keys equal", equal},
      {"one page exactly", page},
      {"two windows", random_entries(62 * 40, 10, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_leaves(int(c.entries[0].size()) - 3, c.entries);
    sort_leaf_level(s, FREE_FOR_32_FRAMES);
    EXPECT_FALSE(error_pending()) << error_number();
    expect_sorted(c.entries);
    dbfile_close(&s->icb.file);
    delete s;
    s = nullptr;
  }
}

TEST_F(FastSort, ManyRandomEntries) {
  std::vector<std::string> v = random_entries(100000, 10, 1);
  make_leaves(10, v);
  sort_leaf_level(s, FREE_FOR_32_FRAMES);
  EXPECT_FALSE(error_pending()) << error_number();
  expect_sorted(v);
}

// A leaf level within one window is read once, and once more by the order check.
TEST_F(FastSort, OneWindowReadsEachPageOnce) {
  std::vector<std::string> v = random_entries(62 * 10, 10, 3);
  make_leaves(10, v);
  base_ops = fake.ops();
  plat::FILE_OPS_T counting = base_ops;
  counting.read_at = counting_read;
  plat::set_file_ops(&counting);
  bytes_read = 0;
  sort_leaf_level(s, FREE_FOR_32_FRAMES);
  plat::set_file_ops(&fake.ops());
  EXPECT_EQ(bytes_read, 2 * 10 * 1024);
  expect_sorted(v);
}

TEST_F(FastSort, TooLittleMemory) {
  make_leaves(10, random_entries(100, 10, 5));
  sort_leaf_level(s, FREE_FOR_32_FRAMES - 1);
  EXPECT_EQ(error_number(), 534);
}

TEST_F(FastSort, EntriesThatCannotBeOrderedStopTheProgram) {
  // The same entry twice over many pages: the partition makes no progress.
  std::vector<std::string> v(62 * 3, entry("TWIN", 5));
  make_leaves(10 - 6, v);
  EXPECT_EXIT(sort_leaf_level(s, FREE_FOR_32_FRAMES), ::testing::ExitedWithCode(1), "");
}

TEST(FastSortPlan, ChunksFramesAndPages) {
  struct {
    uint32_t free_memory;
    int budget;
  } budgets[] = {{0, 0}, {SORT_KEEP_FREE, 0}, {FREE_FOR_32_FRAMES, 32}, {FREE_FOR_32_FRAMES + 1023, 32},
                 {SORT_KEEP_FREE + 600 * 1024, 512}, {4000000000u, 512}};
  for (const auto& b : budgets) EXPECT_EQ(sort_frame_budget(b.free_memory), b.budget) << b.free_memory;
  struct {
    int budget;
    int32_t pages;
    int chunks;
  } plans[] = {{32, 1, 2}, {32, 1000, 2}, {47, 1000, 2}, {48, 1000, 3}, {48, 5, 2},
               {64, 1000, 4}, {64, 17, 2}, {64, 16, 2}, {512, 100000, 32}, {512, 40, 4}};
  for (const auto& p : plans)
    EXPECT_EQ(plan_sort_chunks(p.budget, p.pages), p.chunks) << p.budget << " " << p.pages;
  struct {
    int32_t entries;
    int per;
    int32_t pages;
  } leaves[] = {{0, 62, 0}, {1, 62, 1}, {62, 62, 1}, {63, 62, 2}, {124, 62, 2}, {2, 2, 1}, {4, 2, 2}};
  for (const auto& l : leaves) EXPECT_EQ(sort_leaf_pages(l.entries, l.per), l.pages) << l.entries;
  // P at 80 % fill: a 253-byte key gives 2, a 10-byte key 62, a 1-byte key 204.
  EXPECT_EQ(entries_per_block(256), 2);
  EXPECT_EQ(entries_per_block(13), 62);
  EXPECT_EQ(entries_per_block(4), 204);
}

}  // namespace
}  // namespace qx::test
