// Keys and the collating table: the delivered weights, comparisons with blank filling, key
// order of A, N, D and RECNUM segments (descending, case-insensitive, signed numbers), and
// the patchable table after its marker in the executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/collate.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"

// The first 8 bytes are the marker, and the weight of byte c stands at 8 + c. A test below writes
// into the area, and volatile makes each access a real read or write.
extern "C" volatile uint8_t qx_collate_area[8 + 256];

namespace qx {
namespace {

// Digits weigh 0xC1 to 0xCA, above the bytes from 0x80 on. After '@' the letters follow in pairs,
// capital first: A 0xCC, a 0xCD, B 0xCE, up to Z at 0xCC + 2 * 25 = 0xFE.
TEST(Collate, DeliveredWeights) {
  struct { int c, weight; } cases[] = {
      {0x00, 0x00}, {0x20, 0x20}, {0x2F, 0x2F}, {':', 0x30}, {'?', 0x35}, {'[', 0x36},
      {'`', 0x3B},  {'{', 0x3C},  {0x7F, 0x40}, {0x80, 0x41}, {0xFF, 0xC0}, {'0', 0xC1},
      {'9', 0xCA},  {'@', 0xCB},  {'A', 0xCC},  {'a', 0xCD},  {'B', 0xCE}, {'Z', 0xFE},
      {'z', 0xFF},
  };
  for (auto c : cases) EXPECT_EQ(collate_weight(uint8_t(c.c)), c.weight) << c.c;
  std::vector<int> all;
  for (int c = 0; c < 256; ++c) all.push_back(collate_weight(uint8_t(c)));
  // Sorted, the weights must read exactly 0 to 255. A weight used twice would make two different
  // bytes compare as equal.
  std::sort(all.begin(), all.end());
  for (int c = 0; c < 256; ++c) ASSERT_EQ(all[size_t(c)], c) << "every weight once";
}

// The result is 0 for less, 2 for equal and 4 for greater. "AB" is greater than "AB\x01" because
// the blank filled in weighs 0x20, more than byte 1, although the text is shorter.
TEST(Collate, CompareFillsTheShorterTextWithBlanks) {
  struct { std::string a, b; int result; } cases[] = {
      {"AB", "AB  ", 2},      {"AB  ", "AB", 2},     {"AB", "AB!", 0},  {"AB!", "AB", 4},
      {"AB", std::string("AB\x01", 3), 4},           {"abc", "ABC", 4}, {"A", "a", 0},
      {"B", "a", 4},          {"9", "A", 0},         {"\x82", "0", 0},  {"!", " ", 4},
      {"", "", 2},            {"", " ", 2},          {"Zeta", "alpha", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(collate_compare(reinterpret_cast<const uint8_t*>(c.a.data()),
                              reinterpret_cast<const uint8_t*>(c.b.data()), int(c.a.size()), int(c.b.size())),
              c.result)
        << "'" << c.a << "' vs '" << c.b << "'";
}

TEST(Collate, TableStandsOnceAfterItsMarkerAndIsReadLive) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string exe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The marker is spelt here one byte off so that this test adds no copy of it.
  std::string marker = "DPMMBUF?";
  for (char& ch : marker) ch = char(ch - 1);
  size_t at = exe.find(marker), count = 0;
  // Stepping by one byte counts every occurrence. If the marker is absent the loop does not run,
  // and the assertion below stops the test before `at` is used as an offset.
  for (size_t p = at; p != std::string::npos; p = exe.find(marker, p + 1)) ++count;
  EXPECT_EQ(count, 1u);
  ASSERT_NE(at, std::string::npos);
  for (int c = 0; c < 256; ++c) ASSERT_EQ(uint8_t(exe[at + 8 + size_t(c)]), collate_weight(uint8_t(c))) << c;
  // A patched weight takes effect at once.
  const uint8_t saved = qx_collate_area[8 + 'A'];
  qx_collate_area[8 + 'A'] = 0x01;
  EXPECT_EQ(collate_weight('A'), 0x01);
  // With its delivered weight of 0xCC, 'A' would be greater than '!' and give 4.
  EXPECT_EQ(collate_compare(reinterpret_cast<const uint8_t*>("A"), reinterpret_cast<const uint8_t*>("!"), 1, 1), 0);
  // The table is shared by the whole process, so the weight must go back. The checks above are
  // EXPECTs, which let this line run even when they fail.
  qx_collate_area[8 + 'A'] = saved;
}

// A file of four fields: A text (8), N number (4 bytes, no decimals), D date (3), A (2).
class KeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    clear_error();
    test::FIX_HEADER_T h;
    h.record_length = 20;
    // Each field gives its offset counted from 1, its length and its type, so the number at offset
    // 9 is record[8] to record[11].
    h.fields = {{1, 8, 0}, {9, 4, 1}, {13, 3, 2}, {16, 2, 0}};
    // Each index lists its fields, 0 being the record number, and then one flag per segment: 1
    // descending, 2 case-insensitive.
    h.indexes = {
        {{1}, {0}},        // 1 text
        {{1}, {2}},        // 2 text, case-insensitive
        {{2}, {0}},        // 3 number
        {{2}, {1}},        // 4 number, descending
        {{0}, {0}},        // 5 record number
        {{4, 2, 0}, {2, 1, 0}},  // 6 three segments
        {{3}, {1}},        // 7 date, descending
    };
    fake.put("k.DAT", test::fixture_header(h));
    ASSERT_EQ(dbfile_open(&dat, "k.DAT"), 0);
    ASSERT_EQ(read_file_header(&dat, f.image), 0);
    f.record = record;
    file_table_clear();
    // build_key takes only an index number and finds the definitions and the record through the
    // current file, so the block is put into the table by hand.
    file_table[9] = &f;
    set_current_file(9);
  }
  void TearDown() override {
    dbfile_close(&dat);
    // The table points at the member f and must let go of it before the fixture is destroyed.
    file_table_clear();
    clear_error();
  }
  std::string key(int index) {
    int n = build_key(index);
    EXPECT_GT(n, 0);
    // The key is copied with its length, as it can hold zero bytes and the tests compare keys from
    // several builds.
    return std::string(reinterpret_cast<const char*>(isam_keyp()), size_t(n));
  }
  // Takes at most 8 bytes; a longer text would run into the number field.
  void set_text(const std::string& t) {
    std::memset(record, ' ', 8);
    std::memcpy(record, t.data(), t.size());
  }
  void set_number(std::vector<uint8_t> b) { std::memcpy(record + 8, b.data(), 4); }
  plat::FakeFiles fake;
  DBFILE_T dat;
  FCB_T f;
  uint8_t record[20] = {};
};

TEST_F(KeyTest, TextCaseSensitiveAndInsensitive) {
  set_text("abc");
  const std::string lower_cs = key(1), lower_ci = key(2);
  set_text("ABC");
  EXPECT_NE(key(1), lower_cs);
  EXPECT_LT(key(1), lower_cs);  // A before a
  EXPECT_EQ(key(2), lower_ci);
  set_text("Bbc");
  // Plain byte values would put 'B' (0x42) before 'a' (0x61); the weights reverse that.
  EXPECT_GT(key(1), lower_cs);  // B after a
  set_text("\x82t\x82");        // e acute folds to its capital
  std::string folded = key(2);
  set_text("\x90T\x90");
  EXPECT_EQ(key(2), folded);
  // build_key leaves the index number it was last called with in the header image.
  EXPECT_EQ(f.image[H_LAST_INDEX], 2);
}

TEST_F(KeyTest, SignedNumbersSortAndDescendingReverses) {
  // Packed values in order: -1000000, -50, -5, 0, 3, 1234567, 91234567 (sign nibble digit).
  std::vector<std::vector<uint8_t>> values = {
      {0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x50}, {0x00, 0x00, 0x00, 0x05},
      {0x10, 0x00, 0x00, 0x00}, {0x10, 0x00, 0x00, 0x03}, {0x11, 0x23, 0x45, 0x67},
      {0xA1, 0x23, 0x45, 0x67},
  };
  std::vector<std::string> up, down;
  for (const auto& v : values) {
    set_number(v);
    up.push_back(key(3));
    down.push_back(key(4));
  }
  // std::string compares bytes as unsigned, so this is the byte order of the keys. Checking
  // neighbours is enough to prove the whole sequence.
  for (size_t i = 1; i < values.size(); ++i) {
    EXPECT_LT(up[i - 1], up[i]) << i;
    EXPECT_GT(down[i - 1], down[i]) << i;
  }
  // A negative number keeps its sign nibble 0 and has its digits inverted: 00 00 00 05 becomes 0F
  // FF FF FA, above the 0F FF FF AF that the same rule gives for -50.
  EXPECT_EQ(up[2], std::string("\x0F\xFF\xFF\xFA", 4));  // -5
}

TEST_F(KeyTest, RecordNumberAndMultiSegmentKeys) {
  fcb_set_current_record(&f, 300);
  EXPECT_EQ(key(5), std::string("\x00\x01\x2C", 3));
  // Only the first segment folds case and only the second is descending, so this key shows that
  // flags stay with their own segment.
  record[15] = 'q';
  record[16] = 'R';
  set_number({0x10, 0x00, 0x00, 0x07});
  std::string k = key(6);
  ASSERT_EQ(k.size(), 2u + 4u + 3u);
  EXPECT_EQ(uint8_t(k[0]), collate_weight('Q'));
  EXPECT_EQ(uint8_t(k[1]), collate_weight('R'));
  // All bits are inverted, the sign nibble too: 10 00 00 07 becomes EF FF FF F8.
  EXPECT_EQ(k.substr(2, 4), std::string("\xEF\xFF\xFF\xF8", 4));  // descending number
  EXPECT_EQ(k.substr(6), std::string("\x00\x01\x2C", 3));
  // A date segment is copied, inverted when descending.
  record[12] = 0x10;
  record[13] = 0x42;
  record[14] = 0x99;
  EXPECT_EQ(key(7), std::string("\xEF\xBD\x66", 3));
}

TEST_F(KeyTest, UndefinedIndexGives79) {
  // The header defines indexes 1 to 7, so 8 is the first number past them.
  for (int n : {0, 8, 16, 17, -1}) {
    clear_error();
    EXPECT_EQ(build_key(n), 0) << n;
    EXPECT_EQ(error_number(), 79) << n;
  }
  clear_error();
}

}  // namespace
}  // namespace qx
