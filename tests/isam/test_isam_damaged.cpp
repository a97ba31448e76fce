// Damaged files: random byte changes in data file headers and index files must give the
// engine's errors for damaged files, never an overrun, a crash or a wrong-sized access (the
// sanitizers watch every run).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"

namespace qx {
namespace {

using ENTRIES = std::vector<std::pair<std::string, uint32_t>>;

// The shift is taken modulo 32 because shifting a 32-bit value by 40 or 32 is undefined. The first
// two bytes therefore repeat the low 16 bits: 1995 (0x7CB) gives 07 CB 00 00 07 CB. Keys rise with
// v as long as v stays below 65536.
std::string key6(uint32_t v) {
  std::string s(6, '\0');
  for (int i = 0; i < 6; ++i) s[size_t(i)] = char(uint8_t(v >> (8 * (5 - i) % 32)));
  return s;
}

class DamagedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    file_table_clear();
    filelist_close();
    clear_error();
    fake.put("filelist.cfg", test::fixture_filelist({{3, "d/stock", "Stock", "STOCK"}}));
    h.record_length = 48;
    h.fields = {{1, 6, 0}, {7, 4, 1, 1}, {11, 2, 6}, {1, 10, 3}};
    h.indexes = {{{1}, {2}}, {{2, 0}, {1, 0}}};
    // Two records are counted because every round builds the data file from exactly two.
    h.highest = h.in_use = 2;
    for (uint32_t v = 0; v < 400; ++v) entries.push_back({key6(v * 5), v + 1});
    index1 = test::fixture_index_file(6, 3, entries, false, 20);
    // Index 2 starts empty. Its 7-byte key is the 4 bytes of field 2 plus 3 for the segment on
    // field 0.
    index2 = test::fixture_index_file(7, 2, {}, true);
  }
  void TearDown() override {
    db_close_all();
    filelist_close();
    clear_error();
  }
  // Opens file 3 and works its indexes; returns every error met.
  void exercise(std::set<int>* seen) {
    clear_error();
    db_open(3, 1, 8, 1);
    seen->insert(error_number());
    clear_error();
    // The block decides whether to go on, not the error from db_open; without one there is nothing
    // to work or close.
    FCB_T* f = open_file_block(3);
    if (!f) return;
    for (ICB_T* icb : f->isfiles) {
      if (!icb) continue;
      uint8_t key[256] = {};
      for (int op = 0; op < 12; ++op) {
        // The last byte of the key stays 0.
        for (int k = 0; k < 255; ++k) key[k] = uint8_t(rng());
        int32_t r = int32_t(rng() % 5000 + 1);
        const int ops[] = {BT_SEARCH, BT_NEIGHBOUR, BT_INSERT, BT_DELETE, BT_FIRST, BT_LAST};
        btree_access(icb, key, &r, ops[rng() % 6], int(rng() % 5));
        seen->insert(error_number());
        clear_error();
      }
    }
    db_close(3);
    clear_error();
  }
  plat::FakeFiles fake;
  test::FIX_HEADER_T h;
  ENTRIES entries;
  std::string index1, index2;
  // The fixed seed makes a failing round repeatable. Damage and index operations share this
  // generator, so one extra draw anywhere changes all later rounds.
  std::mt19937 rng{12345};
};

TEST_F(DamagedTest, RandomByteChangesGiveDamageErrorsOnly) {
  const std::set<int> allowed = {0, 10, 20, 21, 22, 23, 25, 28, 41, 42, 43, 75, 85, 4123, 4124, 4134};
  std::set<int> seen;
  for (int round = 0; round < 6000; ++round) {
    // Checksums switch every three rounds while the target changes each round, so each target is
    // damaged with and without them: round 1 hits index 1 with checksums, round 4 without.
    h.checksums = (round / 3) % 2 == 0;
    std::string dat = test::fixture_data_file(h, {"ABCDEF", "GHIJKL"});
    std::string k1 = index1, k2 = index2;
    const int target = round % 3;  // header, index 1, index 2
    std::string& victim = target == 0 ? dat : target == 1 ? k1 : k2;
    const size_t span = target == 0 ? 1024 : victim.size();
    // One to four bytes are overwritten. A random byte may equal the old one, so a round can leave
    // its file unchanged.
    for (int n = 1 + int(rng() % 4); n > 0; --n) victim[rng() % span] = char(rng());
    fake.put("d/stock.DAT", dat);
    fake.put("d/stock.K1", k1);
    fake.put("d/stock.K2", k2);
    exercise(&seen);
  }
  std::string all;
  for (int e : seen) all += " " + std::to_string(e);
  for (int e : seen) EXPECT_TRUE(allowed.count(e)) << "error " << e;
  SCOPED_TRACE("errors met:" + all);
  EXPECT_TRUE(seen.count(0)) << all;
  // Without a 22 or 43 the damage would never have reached the checks this test is for.
  EXPECT_TRUE(seen.count(22) || seen.count(43));
}

}  // namespace
}  // namespace qx
