// Lookup in the debug-symbol index of a compiled program, read through the file pool.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/symtab.h"
#include "platform/files.h"
#include "tests/support/symindex.h"

namespace qx {
namespace {

using SYMBOLS = std::vector<std::pair<std::string, std::string>>;

// Looks up names in symbol index images that are built in memory and read back through the file
// pool. load() stores an image in the fake file system, opens it as a pooled file and opens the
// table on it; find() then searches through the global symbol_table. Since that table and the pool
// outlive a test, the file is closed and the globals are reset before the fake file system is
// removed.
class Symtab : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.install();
    file_pool_init();
    file_ = std::make_unique<POOLED_FILE_T>();
  }
  void TearDown() override {
    uint8_t st;
    // A test may have closed the file itself, as the random one does after each round.
    if (file_pool_is_open(file_.get())) file_close(file_.get(), &st);
    symbol_table = SYMBOL_TABLE_T{};
    clear_error();
    fs_.uninstall();
  }
  // Puts the image in place as prog.vrx, opens it and the table; returns open_symbol_table's result.
  int load(const std::string& bytes) {
    fs_.put("prog.vrx", bytes);
    // Starting from 255 makes an open that leaves the status untouched fail the check for 0.
    uint8_t st = 255;
    open_file(file_.get(), "prog.vrx", &st);
    EXPECT_EQ(st, 0);
    return open_symbol_table(file_.get(), reinterpret_cast<const uint8_t*>(bytes.data()));
  }
  std::string find(const std::string& name, size_t n = 255, int* found = nullptr) {
    char out[300];
    // The filler shows whether find_symbol really wrote the empty text for a missing name, and 300
    // bytes leave room for 255 characters and a NUL.
    memset(out, '#', sizeof out);
    int r = find_symbol(name.c_str(), out, n);
    if (found) *found = r;
    if (r == 0) {
      EXPECT_EQ(out[0], 0) << "a name not found leaves an empty text: " << name;
    }
    return r ? std::string(out) : std::string("<none>");
  }
  plat::FakeFiles fs_;
  std::unique_ptr<POOLED_FILE_T> file_;
};

// Two names of one bucket.
std::pair<std::string, std::string> colliding_names() {
  // Maps a bucket to the first name seen in it. There are 512 buckets, so the loop ends by the
  // 513th name at the latest.
  std::map<unsigned, std::string> seen;
  for (int i = 0;; ++i) {
    std::string name = "VAR" + std::to_string(i);
    unsigned b = test::symbol_index_bucket(name);
    if (seen.count(b)) return {seen[b], name};
    seen[b] = name;
  }
}

TEST_F(Symtab, HashOfTheWriterAndTheReaderAgree) {
  // A different hash on either side would send lookups to the wrong bucket. The last name has
  // bytes above 127, where signed and unsigned characters give different sums. For "AB" below: 2,
  // then 65 + 6 = 71, then 66 + 213 = 279.
  for (const char* name : {"", "A", "CUSTOMER_NAME", "x1", "\xe9t\xe9"})
    EXPECT_EQ(symbol_hash(name), test::symbol_index_bucket(name)) << name;
  // h = length, then c + 3h: "AB" = 'B' + 3 x ('A' + 3 x 2)
  EXPECT_EQ(symbol_hash("AB"), unsigned('B' + 3 * ('A' + 3 * 2)) & 0x1FF);
}

TEST_F(Symtab, FindsNamesAndSkipsPairsOfTheSameBucket) {
  auto [first, second] = colliding_names();
  // The first pair's value is long enough that the second name crosses a 128-byte block edge
  // counted from the bucket's first entry.
  std::string long_value(124 - first.size(), 'v');
  SYMBOLS symbols = {{first, long_value}, {second, "second value"}, {"TOTAL", "42"},
                     {"EMPTY", ""}};
  auto image = test::build_symbol_index(symbols);
  // Name, NUL, 124 - size characters of value and NUL make 126 bytes whatever the first name's
  // length, so the second name starts two bytes before the edge.
  uint32_t start_of_bucket = image.entry_offset[0];
  uint32_t second_at = image.entry_offset[1];
  ASSERT_LT(second_at - start_of_bucket, 128u);
  ASSERT_GT(second_at - start_of_bucket + second.size(), 128u) << "the name must cross the edge";
  EXPECT_EQ(load(image.bytes), 0);

  EXPECT_EQ(find(first), long_value);
  EXPECT_EQ(find(second), "second value");
  EXPECT_EQ(find("TOTAL"), "42");
  int found = 0;
  EXPECT_EQ(find("EMPTY", 255, &found), "");
  // An empty value and a missing name both leave an empty text; the return value tells them apart.
  EXPECT_EQ(found, 1);
  EXPECT_EQ(find("TOTAL", 1), "4");
  EXPECT_EQ(find("MISSING"), "<none>");
  // "VAR" is the beginning of stored names, but a match needs the whole name.
  EXPECT_EQ(find("VAR"), "<none>");
}

TEST_F(Symtab, ManyEntriesAcrossBlocks) {
  SYMBOLS symbols;
  for (int i = 0; i < 2000; ++i)
    symbols.push_back({"N" + std::to_string(i), std::string(i % 300, char('a' + i % 26))});
  auto image = test::build_symbol_index(symbols, 3, std::string(77, 'z'));
  EXPECT_EQ(load(image.bytes), 0);
  for (int i = 0; i < 2000; i += 7) {
    // Values run up to 299 characters, and the lookup cuts them at the 255 that find() passes.
    std::string want = symbols[i].second.substr(0, 255);
    EXPECT_EQ(find(symbols[i].first), want) << i;
  }
  EXPECT_EQ(find("N2000"), "<none>");
}

TEST_F(Symtab, ProgramWithoutTable) {
  std::string header(256, '\0');
  EXPECT_EQ(load(header), 1);
  EXPECT_EQ(find("X"), "<none>");
}

TEST_F(Symtab, DamagedTablesEndAsNotFound) {
  auto [first, second] = colliding_names();
  // No end mark: the file ends inside the bucket.
  auto image = test::build_symbol_index({{first, "1"}});
  // Drops the end mark alone, so the first pair is still complete and found, while a search for
  // the second name runs into the end of the file.
  std::string cut = image.bytes.substr(0, image.bytes.size() - 1);
  EXPECT_EQ(load(cut), 0);
  EXPECT_EQ(find(first), "1");
  EXPECT_EQ(find(second), "<none>");
  // A value that runs to the end of the file.
  std::string open_value = cut.substr(0, cut.size() - 1) + "unterminated";
  load(open_value);
  char out[8] = "#######";
  // The value has lost its NUL too and reads "1unterminated"; seven characters and a NUL fill out
  // exactly.
  EXPECT_EQ(find_symbol(first.c_str(), out, 7), 1);
  EXPECT_STREQ(out, "1unterm");
  // A bucket offset beyond the end of the file.
  std::string bad = image.bytes;
  unsigned b = symbol_hash(first.c_str());
  uint32_t far = 0x7FFFFFF0;
  // The four-byte bucket offsets start right behind the 256-byte header.
  memcpy(&bad[256 + 4 * b], &far, 4);
  load(bad);
  EXPECT_EQ(find(first), "<none>");
}

TEST_F(Symtab, RandomBytesNeverRunAway) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(256 + 2048 + rng() % 600, '\0');
    // About three bytes in four are 'a' to 'c', so the short names searched below have a real
    // chance of matching.
    for (size_t i = 256; i < bytes.size(); ++i) bytes[i] = char(rng() % 4 ? 'a' + rng() % 3 : rng());
    bytes[0xA8] = 2;
    // Bucket offsets point anywhere into, or past, the file.
    for (int b = 0; b < 512; ++b) {
      uint32_t off = rng() % 3 ? uint32_t(rng() % (bytes.size() + 300)) : 0;
      memcpy(&bytes[256 + 4 * b], &off, 4);
    }
    load(bytes);
    for (const char* name : {"a", "ab", "ba", "abc", "c"}) {
      char out[16];
      int r = find_symbol(name, out, 15);
      EXPECT_TRUE(r == 0 || r == 1);
      EXPECT_LT(strlen(out), 16u);
    }
    uint8_t st;
    file_close(file_.get(), &st);
  }
}

TEST_F(Symtab, NextSymbolStringWalksTheTable) {
  auto image = test::build_symbol_index({{"A", "1"}});
  load(image.bytes);
  ASSERT_EQ(read_symbol_block(image.entry_offset[0]), 0);
  char out[4];
  EXPECT_EQ(next_symbol_string(out, 3), 0);
  EXPECT_STREQ(out, "A");
  // A null destination steps over the value "1" without copying it, so the next call meets the end
  // mark and returns 1.
  EXPECT_EQ(next_symbol_string(nullptr, 0), 0);
  EXPECT_EQ(next_symbol_string(out, 3), 1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(read_symbol_block(uint32_t(image.bytes.size()) + 10), 255);
}

}  // namespace
}  // namespace qx
