// B-tree index files: searches with the five relations, splits and block numbering, deletes
// with separator upkeep, index full, byte order, the neighbour step, first and last entry,
// damaged files, and a model test against std::map with the verifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/btree.h"
#include "lib/isam/isamhook.h"
#include "lib/termlist.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"

namespace qx {
namespace {

using ENTRIES = std::vector<std::pair<std::string, uint32_t>>;

// A key of length k that sorts as v: v big-endian in front, then a filler taken from v.
std::string key_of(uint32_t v, int k) {
  std::string s(size_t(k), '\0');
  for (int i = 0; i < k; ++i) s[size_t(i)] = char(uint8_t(i < 3 ? v >> (8 * (2 - i)) : (v * 7 + uint32_t(i)) & 0xFF));
  return s;
}

ENTRIES make_entries(int count, int k, uint32_t step = 2) {
  ENTRIES e;
  for (int i = 0; i < count; ++i) e.push_back({key_of(uint32_t(i + 1) * step, k), uint32_t(i + 1)});
  return e;
}

class BtreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    clear_error();
    set_multiuser(false);
  }
  void TearDown() override {
    if (dbfile_is_open(&icb.file)) index_close(&icb);
    set_multiuser(false);
    clear_error();
  }
  void open(const std::string& bytes, int buffers = 8) {
    fake.put("ix.k1", bytes);
    ASSERT_EQ(index_open(&icb, "ix.k1", buffers), 0) << error_number();
  }
  std::string bytes() {
    std::string s;
    fake.get("ix.k1", &s);
    return s;
  }
  // Runs one access; returns the pending error (0 = success), clearing it.
  int run(const std::string& key, int32_t* recno, int op, int rel, ICB_T* which = nullptr) {
    clear_error();
    int failed = btree_access(which ? which : &icb, reinterpret_cast<const uint8_t*>(key.data()), recno, op, rel);
    int e = error_number();
    clear_error();
    EXPECT_EQ(failed != 0, e != 0);
    return e;
  }
  plat::FakeFiles fake;
  ICB_T icb;
};

TEST_F(BtreeTest, EmptyIndexGivesEndStatesAndFirstInsertTakesTheRightmostPath) {
  ASSERT_EQ(index_create("ix.k1", 6, 200000), 4);
  ASSERT_EQ(index_open(&icb, "ix.k1", 8), 0);
  int32_t r = 0;
  const std::string k = key_of(5, 6);
  struct { int op, rel, error; } cases[] = {
      {BT_SEARCH, REL_GE, 42}, {BT_SEARCH, REL_GT, 42}, {BT_SEARCH, REL_LT, 41},
      {BT_SEARCH, REL_LE, 41}, {BT_SEARCH, REL_EQ, 25}, {BT_FIRST, REL_GT, 42},
      {BT_LAST, REL_LT, 41},   {BT_DELETE, REL_EQ, 25},
  };
  for (auto c : cases) EXPECT_EQ(run(k, &r, c.op, c.rel), c.error) << c.op << "/" << c.rel;
  r = 77;
  ASSERT_EQ(run(k, &r, BT_INSERT, REL_EQ), 0);
  std::string s = bytes();
  test::INDEX_WALK_T w = test::walk_index_bytes(s, 6, true);
  ASSERT_TRUE(w.ok) << w.problem;
  ASSERT_EQ(w.entries, (ENTRIES{{k, 77}}));
  // The key went into block 3, the leaf of the empty chain, and each ancestor points down.
  EXPECT_EQ(uint8_t(s[3 * 1024 + 2]), 1);
  for (int b = 0; b < 3; ++b) EXPECT_EQ(uint8_t(s[size_t(b) * 1024 + 4 + 6]), b + 1) << b;
  for (int rel : {REL_GE, REL_LE, REL_EQ}) {
    r = 0;
    EXPECT_EQ(run(k, &r, BT_SEARCH, rel), 0);
    EXPECT_EQ(r, 77);
  }
}

TEST_F(BtreeTest, CreationLevelsAndPreExtension) {
  struct { int key_length; int32_t max_records; int levels; } cases[] = {
      {4, 1, 1}, {4, 71, 1}, {4, 72, 2}, {4, 1000000, 4}, {100, 5000, 7}, {252, 100000000, 15},
  };
  for (auto c : cases) EXPECT_EQ(index_create("ix.k1", c.key_length, c.max_records), c.levels) << c.max_records;
  // Block estimate of 4 bytes and 5184 records: 2 + 72 + 1 blocks; the last is written out.
  terminal.index_create_mode = 2;
  EXPECT_EQ(index_create("ix.k1", 4, 5184), 3);
  terminal.index_create_mode = 1;
  EXPECT_EQ(bytes().size(), 75u * 1024u);
  test::INDEX_WALK_T w = test::walk_index_bytes(bytes(), 4);
  EXPECT_TRUE(w.ok) << w.problem;
  fake.set_read_only("ix.k1", true);
  EXPECT_EQ(index_create("ix.k1", 4, 10), -1);
  EXPECT_EQ(error_number(), 43);
  clear_error();
}

TEST_F(BtreeTest, DuplicateInsertChangesNothing) {
  open(test::fixture_index_file(6, 2, make_entries(100, 6)));
  const std::string before = bytes();
  int32_t r = 999;
  EXPECT_EQ(run(key_of(20, 6), &r, BT_INSERT, REL_EQ), 28);
  EXPECT_EQ(bytes(), before);
}

TEST_F(BtreeTest, RelationsAroundPresentAndAbsentKeys) {
  open(test::fixture_index_file(6, 3, make_entries(300, 6), false, 7));
  // Keys are 2, 4, ..., 600 for records 1..300.
  struct { uint32_t key; int rel, error; int32_t record; } cases[] = {
      {10, REL_EQ, 0, 5},   {11, REL_EQ, 25, 0},  {10, REL_GE, 0, 5},   {11, REL_GE, 0, 6},
      {10, REL_GT, 0, 6},   {11, REL_GT, 0, 6},   {10, REL_LE, 0, 5},   {11, REL_LE, 0, 5},
      {10, REL_LT, 0, 4},   {11, REL_LT, 0, 5},   {2, REL_LT, 41, 0},   {1, REL_LE, 41, 0},
      {600, REL_GT, 42, 0}, {601, REL_GE, 0, 300}, {601, REL_LT, 0, 300}, {15, REL_LT, 0, 7},
      {14, REL_LT, 0, 6},   {28, REL_LE, 0, 14},  {29, REL_GT, 0, 15},
  };
  for (auto c : cases) {
    int32_t r = 0;
    EXPECT_EQ(run(key_of(c.key, 6), &r, BT_SEARCH, c.rel), c.error) << c.key << "/" << c.rel;
    if (!c.error) {
      EXPECT_EQ(r, c.record) << c.key << "/" << c.rel;
    }
  }
}

TEST_F(BtreeTest, SplitOfAFullLeafAtItsLastPosition) {
  // Entries of 25 bytes: 40 fill a leaf. Insert before the 40th: 30 move to a new left block,
  // the old block keeps 10 and the new entry.
  open(test::fixture_index_file(22, 2, make_entries(40, 22, 4)));
  int32_t r = 500;
  ASSERT_EQ(run(key_of(158, 22), &r, BT_INSERT, REL_EQ), 0);  // between 156 and 160
  std::string s = bytes();
  test::INDEX_WALK_T w = test::walk_index_bytes(s, 22, true);
  ASSERT_TRUE(w.ok) << w.problem;
  EXPECT_EQ(w.entries.size(), 41u);
  EXPECT_EQ(uint8_t(s[1024 + 2]), 11);      // the old leaf, block 1: the right part
  EXPECT_EQ(uint8_t(s[2 * 1024 + 2]), 30);  // the new left block 2
  EXPECT_EQ(uint8_t(s[2]), 2);              // the root now leads to both
  EXPECT_EQ(s.substr(4, 22), key_of(120, 22));  // separator: the left block's last key
}

TEST_F(BtreeTest, DeletingTheLastEntryKeepsSeparatorsUpTheTree) {
  ENTRIES e = make_entries(200, 6);
  open(test::fixture_index_file(6, 3, e, false, 7));
  int32_t r = 0;
  // The highest key: every ancestor's entry for it was its block's last.
  ASSERT_EQ(run(e.back().first, &r, BT_DELETE, REL_EQ), 0);
  // A key that is the last of its leaf but not of its parent.
  ASSERT_EQ(run(e[4].first, &r, BT_DELETE, REL_EQ), 0);
  // A whole leaf emptied drops it from its parent.
  for (int i = 5; i < 10; ++i) ASSERT_EQ(run(e[size_t(i)].first, &r, BT_DELETE, REL_EQ), 0);
  test::INDEX_WALK_T w = test::walk_index_bytes(bytes(), 6, true);
  ASSERT_TRUE(w.ok) << w.problem;
  EXPECT_EQ(w.entries.size(), 193u);
  r = 0;
  EXPECT_EQ(run(e[4].first, &r, BT_SEARCH, REL_GT), 0);
  EXPECT_EQ(r, 11);
}

TEST_F(BtreeTest, OneLevelIndexFillsItsRootThenIsFull) {
  ASSERT_EQ(index_create("ix.k1", 7, 1), 1);
  ASSERT_EQ(index_open(&icb, "ix.k1", 8), 0);
  const int room = 1004 / 10;
  int32_t r;
  for (int i = 0; i < room; ++i) {
    r = i + 1;
    ASSERT_EQ(run(key_of(uint32_t(room - i), 7), &r, BT_INSERT, REL_EQ), 0) << i;
  }
  const std::string before = bytes();
  r = 1000;
  EXPECT_EQ(run(key_of(5000, 7), &r, BT_INSERT, REL_EQ), 23);
  EXPECT_EQ(bytes(), before);
}

TEST_F(BtreeTest, SplitThatWouldReachTheRootWritesNothing) {
  // Root full of leaves that are all full: the next insert would need the root to split.
  const int per_leaf = 1020 / 13, per_root = 1004 / 13;
  open(test::fixture_index_file(10, 2, make_entries(per_leaf * per_root, 10, 3)));
  const std::string before = bytes();
  int32_t r = 1;
  EXPECT_EQ(run(key_of(4, 10), &r, BT_INSERT, REL_EQ), 23);
  EXPECT_EQ(bytes(), before);
  r = 0;
  EXPECT_EQ(run(key_of(6, 10), &r, BT_SEARCH, REL_EQ), 0);
  EXPECT_EQ(r, 2);
}

TEST_F(BtreeTest, BigEndianFileKeepsItsOrder) {
  ENTRIES e = make_entries(120, 5);
  open(test::fixture_index_file(5, 2, e, true));
  EXPECT_EQ(icb.big_endian, 1);
  int32_t r = 0;
  ASSERT_EQ(run(e[50].first, &r, BT_SEARCH, REL_EQ), 0);
  EXPECT_EQ(r, 51);
  for (uint32_t v = 1; v < 400; v += 2) {
    r = int32_t(v + 1000);
    ASSERT_EQ(run(key_of(v, 5), &r, BT_INSERT, REL_EQ), 0);
  }
  std::string s = bytes();
  test::INDEX_WALK_T w = test::walk_index_bytes(s, 5, true);
  ASSERT_TRUE(w.ok) << w.problem;
  EXPECT_TRUE(w.big_endian);
  EXPECT_EQ(w.entries.size(), 320u);
  // Levels word and the free-bytes word of block 0 stay high byte first.
  EXPECT_EQ(uint8_t(s[1022]), 0);
  EXPECT_EQ(uint8_t(s[1023]), 2);
  int free_be = (uint8_t(s[0]) << 8) | uint8_t(s[1]);
  EXPECT_EQ(free_be, 1004 - uint8_t(s[2]) * 8);
}

TEST_F(BtreeTest, FirstAndLastReachKeysOfAllZeroAndAllOneBytes) {
  ENTRIES e = {{std::string(4, '\0'), 1}, {key_of(9, 4), 2}, {std::string(4, '\xFF'), 3}};
  open(test::fixture_index_file(4, 2, e));
  int32_t r = 0;
  EXPECT_EQ(run(std::string(4, '\0'), &r, BT_FIRST, REL_GT), 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(run(std::string(4, '\0'), &r, BT_LAST, REL_LT), 0);
  EXPECT_EQ(r, 3);
  // A GT search with a key of zeros would miss the all-zero key.
  EXPECT_EQ(run(std::string(4, '\0'), &r, BT_SEARCH, REL_GT), 0);
  EXPECT_EQ(r, 2);
}

TEST_F(BtreeTest, NeighbourStepWalksTheWholeIndexBothWays) {
  ENTRIES e = make_entries(500, 6);
  for (int buffers : {8, 0}) {
    open(test::fixture_index_file(6, 3, e, false, 9), buffers);
    int32_t r = 0;
    ASSERT_EQ(run(e[0].first, &r, BT_SEARCH, REL_EQ), 0);
    for (size_t i = 1; i < e.size(); ++i) {
      ASSERT_EQ(run(e[i - 1].first, &r, BT_NEIGHBOUR, REL_GT), 0) << i;
      ASSERT_EQ(uint32_t(r), e[i].second);
    }
    EXPECT_EQ(run(e.back().first, &r, BT_NEIGHBOUR, REL_GT), 42);
    for (size_t i = e.size() - 1; i > 0; --i) {
      ASSERT_EQ(run(e[i].first, &r, BT_NEIGHBOUR, REL_LT), 0) << i;
      ASSERT_EQ(uint32_t(r), e[i - 1].second);
    }
    EXPECT_EQ(run(e[0].first, &r, BT_NEIGHBOUR, REL_LT), 41);
    index_close(&icb);
  }
}

TEST_F(BtreeTest, MultiUserStepSeesAnotherProcesssInsert) {
  set_multiuser(true);
  ENTRIES e = make_entries(60, 6, 10);
  open(test::fixture_index_file(6, 2, e));
  ICB_T other;
  ASSERT_EQ(index_open(&other, "ix.k1", 8), 0);
  int32_t r = 0;
  ASSERT_EQ(run(e[10].first, &r, BT_NEIGHBOUR, REL_GT), 0);
  ASSERT_EQ(uint32_t(r), e[11].second);
  // The other process inserts right after the current entry, into the same leaf, and makes
  // 256 further writes to that leaf so that its change counter comes round again.
  int32_t p = 900;
  ASSERT_EQ(run(key_of(121, 6), &p, BT_INSERT, REL_EQ, &other), 0);
  for (int i = 0; i < 128; ++i) {
    p = 901;
    ASSERT_EQ(run(key_of(1, 6), &p, BT_INSERT, REL_EQ, &other), 0);
    ASSERT_EQ(run(key_of(1, 6), &p, BT_DELETE, REL_EQ, &other), 0);
  }
  ASSERT_EQ(run(e[11].first, &r, BT_NEIGHBOUR, REL_GT), 0);
  EXPECT_EQ(r, 900);
  index_close(&other);
}

TEST_F(BtreeTest, IndexClosedByThePoolIsReopenedOnItsNextAccess) {
  ENTRIES e = make_entries(50, 6);
  open(test::fixture_index_file(6, 2, e), 0);
  file_pool_close(&icb.file);  // as the pool does when it runs out of descriptors
  EXPECT_TRUE(dbfile_is_open(&icb.file));
  int32_t r = 0;
  ASSERT_EQ(run(e[20].first, &r, BT_SEARCH, REL_EQ), 0);
  EXPECT_EQ(r, 21);
  r = 99;
  ASSERT_EQ(run(key_of(3, 6), &r, BT_INSERT, REL_EQ), 0);
  EXPECT_EQ(test::walk_index_bytes(bytes(), 6, true).entries.size(), 51u);
}

TEST_F(BtreeTest, IndexBuiltAgainWithAnotherDepthIsFollowed) {
  set_multiuser(true);
  ENTRIES e = make_entries(300, 6);
  open(test::fixture_index_file(6, 2, e));
  int32_t r = 0;
  ASSERT_EQ(run(e[100].first, &r, BT_SEARCH, REL_EQ), 0);
  // Another program rebuilds the index with three levels while this one has it open.
  fake.put("ix.k1", test::fixture_index_file(6, 3, e, false, 10));
  ASSERT_EQ(run(e[200].first, &r, BT_SEARCH, REL_EQ), 0);
  EXPECT_EQ(r, 201);
  EXPECT_EQ(icb.levels, 3);
}

TEST_F(BtreeTest, DamagedFilesGiveErrorsNotOverruns) {
  std::string good = test::fixture_index_file(6, 2, make_entries(100, 6));
  struct { const char* what; size_t at; uint8_t value; int open_error, search_error; } cases[] = {
      {"levels 0", 1022, 0, 43, 0},
      {"free bytes beyond the block's room", 1024 + 1, 3, 0, 22},
      {"free bytes short of the block's room", 1024, 0, 0, 22},
      {"key length 7", 1020, 7, 43, 0},
      {"count too big in the root", 2, 200, 43, 0},
      {"count too big in a leaf", 1024 + 2, 250, 0, 22},
      {"child pointer to block 0", 4 + 6 + 0, 0, 0, 22},
  };
  for (auto c : cases) {
    std::string s = good;
    s[c.at] = char(c.value);
    if (c.at == 4 + 6) s[4 + 7] = 0, s[4 + 8] = 0;
    fake.put("ix.k1", s);
    ICB_T x;
    x.expected_key_length = 6;
    clear_error();
    int failed = index_open(&x, "ix.k1", 8);
    EXPECT_EQ(failed ? error_number() : 0, c.open_error) << c.what;
    clear_error();
    if (!failed) {
      int32_t r = 0;
      EXPECT_EQ(run(key_of(2, 6), &r, BT_SEARCH, REL_GE, &x), c.search_error) << c.what;
      index_close(&x);
    }
  }
}

// Model test: random inserts, deletes and finds against std::map, walked by the verifier
// every 1000 operations.
struct MODEL_CASE_T {
  int key_length;
  int32_t max_records;
  int buffers;
  bool multiuser;
  int operations;
};

class BtreeModelTest : public BtreeTest, public ::testing::WithParamInterface<MODEL_CASE_T> {};

TEST_P(BtreeModelTest, AgreesWithAMap) {
  const MODEL_CASE_T c = GetParam();
  set_multiuser(c.multiuser);
  const int levels = index_create("ix.k1", c.key_length, c.max_records);
  ASSERT_GE(levels, 2);
  ASSERT_EQ(index_open(&icb, "ix.k1", c.buffers), 0);
  std::map<std::string, int32_t> model;
  std::mt19937 rng(uint32_t(c.key_length * 7919 + levels));
  const uint32_t space = 12000;
  auto make_key = [&](uint32_t v) {
    if (v == 0) return std::string(size_t(c.key_length), '\0');
    if (v == space - 1) return std::string(size_t(c.key_length), '\xFF');
    return key_of(v * 3 + 1, c.key_length);
  };
  std::string last_key;
  for (int op = 1; op <= c.operations; ++op) {
    const uint32_t v = rng() % space;
    const std::string k = make_key(v);
    const int kind = int(rng() % 100);
    int32_t r = int32_t(v + 1);
    if (kind < 45) {
      const bool present = model.count(k) != 0;
      ASSERT_EQ(run(k, &r, BT_INSERT, REL_EQ), present ? 28 : 0) << op;
      if (!present) model[k] = int32_t(v + 1);
    } else if (kind < 75) {
      const bool present = model.count(k) != 0;
      ASSERT_EQ(run(k, &r, BT_DELETE, REL_EQ), present ? 0 : 25) << op;
      model.erase(k);
    } else {
      // A find: from the root, or a neighbour step from the last key found.
      int rel = int(rng() % 5);
      int operation = BT_SEARCH;
      std::string key = k;
      if (kind >= 90 && !last_key.empty() && model.count(last_key)) {
        operation = BT_NEIGHBOUR;
        rel = (kind & 1) ? REL_GT : REL_LT;
        key = last_key;
      }
      auto expect = model.end();
      int error = 0;
      switch (rel) {
        case REL_EQ: expect = model.find(key); error = expect == model.end() ? 25 : 0; break;
        case REL_GE:
          expect = model.lower_bound(key);
          if (expect == model.end()) {
            if (model.empty()) error = 42; else expect = std::prev(model.end());
          }
          break;
        case REL_GT: expect = model.upper_bound(key); error = expect == model.end() ? 42 : 0; break;
        case REL_LE:
          expect = model.upper_bound(key);
          if (expect == model.begin()) error = 41; else --expect;
          break;
        case REL_LT:
          expect = model.lower_bound(key);
          if (expect == model.begin()) error = 41; else --expect;
          break;
      }
      r = -1;
      ASSERT_EQ(run(key, &r, operation, rel), error) << "op " << op << " rel " << rel;
      if (!error) {
        ASSERT_EQ(r, expect->second) << "op " << op << " rel " << rel;
        last_key = expect->first;
      }
    }
    if (op % 1000 == 0) {
      test::INDEX_WALK_T w = test::walk_index_bytes(bytes(), c.key_length, true);
      ASSERT_TRUE(w.ok) << "after op " << op << ": " << w.problem;
      ASSERT_EQ(w.entries.size(), model.size()) << op;
      auto it = model.begin();
      for (const auto& [key, ptr] : w.entries) {
        ASSERT_EQ(key, it->first) << op;
        ASSERT_EQ(int32_t(ptr), it->second) << op;
        ++it;
      }
    }
  }
  // Drain the index: emptied blocks leave their parents until only the empty chain is left,
  // which the next insert takes again.
  std::vector<std::string> keys;
  for (const auto& [key, ptr] : model) keys.push_back(key);
  std::shuffle(keys.begin(), keys.end(), rng);
  int32_t r = 0;
  for (const std::string& k : keys) ASSERT_EQ(run(k, &r, BT_DELETE, REL_EQ), 0);
  test::INDEX_WALK_T w = test::walk_index_bytes(bytes(), c.key_length, true);
  ASSERT_TRUE(w.ok) << w.problem;
  EXPECT_TRUE(w.entries.empty());
  EXPECT_EQ(run(make_key(5), &r, BT_SEARCH, REL_GE), 42);
  r = 6;
  ASSERT_EQ(run(make_key(5), &r, BT_INSERT, REL_EQ), 0);
  r = 0;
  ASSERT_EQ(run(make_key(5), &r, BT_SEARCH, REL_LE), 0);
  EXPECT_EQ(r, 6);
  ASSERT_TRUE(test::walk_index_bytes(bytes(), c.key_length, true).ok);
}

INSTANTIATE_TEST_SUITE_P(Depths, BtreeModelTest,
                         ::testing::Values(MODEL_CASE_T{4, 1000000, 8, false, 60000},     // 4 levels
                                           MODEL_CASE_T{20, 100000, 2, false, 50000},     // 4 levels, 2 kept
                                           MODEL_CASE_T{100, 5000, 0, false, 40000},      // 7 levels, none kept
                                           MODEL_CASE_T{9, 20000, 8, true, 50000}));      // multi-user

}  // namespace
}  // namespace qx
