// The index rebuild of a file on in-memory files: rebuilt index files byte for byte as the
// index layout gives them (1, 2 and 4 levels, N = P, 2P, P + 1, none), sound for the verifier
// and the engine afterwards; the data check with its .BAD report and log; the record counts
// and the deleted chain; definitions; and the faults that must leave the old files as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/memalloc.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"
#include "tests/isam/isam_fixture.h"
#include "tests/isam/support/isamverify.h"
#include "tests/qxsort/support/sorttest.h"

namespace qx::test {
namespace {

// A file of one A field of `key` bytes with index 1 on it (a batch index: saves leave it).
FIX_HEADER_T one_key_file(int key, uint32_t max_records, bool batch = false) {
  FIX_HEADER_T h;
  h.max_records = max_records;
  h.fields = {FIX_FIELD_T{1, key, FT_A}};
  h.indexes = {FIX_INDEX_T{{1}, {}, batch}};
  return h;
}

// Distinct texts in an order the sort must change.
std::string text_of(int i, int width) {
  std::string s = "K" + std::to_string(1000000 - i * 7919 % 100000);
  s.resize(size_t(width) < s.size() ? size_t(width) : s.size());
  return s;
}

std::vector<std::string> work_files(const plat::FakeFiles& fake) {
  std::vector<plat::DIR_ENTRY_T> entries;
  fake.ops().list_dir("", "QXS*.TMP", &entries);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Writes the dynamic part of root.DAT: the counters and, with check words on, their CRC.
void set_counters(plat::FakeFiles& fake, const std::string& root, uint32_t highest, uint32_t head,
                  uint32_t in_use) {
  std::string dat;
  ASSERT_TRUE(fake.get(root + ".DAT", &dat));
  auto* b = reinterpret_cast<uint8_t*>(dat.data());
  put_le32(b, highest);
  put_le32(b + 4, head);
  put_le32(b + 8, in_use);
  put_le16(b + 16, fixture_crc16(b, 16));
  fake.put(root + ".DAT", dat);
}

uint32_t counter(const std::string& dat, size_t at) {
  return get_le32(reinterpret_cast<const uint8_t*>(dat.data()) + at);
}

struct LayoutCase {
  int key;
  uint32_t max_records;
  int levels;
  int records;     // N as a multiple of P (n_of_p) plus extra
  int error;
};

class RebuiltBytes : public SortTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RebuiltBytes, MatchTheLayout) {
  const LayoutCase& c = GetParam();
  ASSERT_EQ(index_levels_for(c.key, c.max_records), c.levels);
  // Records that a one-level root cannot hold are stored past a batch index.
  make_file(1, "DATA", one_key_file(c.key, c.max_records, c.error != 0));
  for (int i = 0; i < c.records; ++i) add_record(1, {text_of(i, c.key)});
  const std::string engine_built = file("DATA.K1");
  INDEX_WALK_T before = walk_index_bytes(engine_built, c.key);
  ASSERT_TRUE(before.ok) << before.problem;
  const std::string header = file("DATA.DAT").substr(0, 3072);

  EXPECT_EQ(run("1"), c.error);
  EXPECT_TRUE(work_files(fake).empty());
  if (c.error) {
    EXPECT_TRUE(same_bytes(file("DATA.K1"), engine_built));  // the old index stays byte for byte
    EXPECT_TRUE(same_bytes(file("DATA.DAT").substr(0, 3072), header));
    return;
  }
  const std::string rebuilt = file("DATA.K1");
  EXPECT_TRUE(same_bytes(rebuilt, expected_rebuilt_index(c.key, c.levels, before.entries)));
  INDEX_WALK_T after = walk_index_bytes(rebuilt, c.key);
  ASSERT_TRUE(after.ok) << after.problem;
  EXPECT_EQ(after.entries, before.entries);
  EXPECT_EQ(log_words().back(), "ENDSORTLOG");

  // The engine works on the rebuilt index: a verified file, then inserts, deletes and finds.
  ASSERT_EQ(db_open(1, 1, 4, 4), 0);
  EXPECT_EQ(verify_file(1), "");
  db_close(1);
  add_record(1, {"ZZZ"});
  add_record(1, {"AAA"});
  if (c.records > 1) delete_record(1, 1);
  ASSERT_EQ(db_open(1, 1, 4, 4), 0);
  EXPECT_EQ(verify_file(1), "");
  db_close(1);
}

// P is 62 for a 10-byte key and 2 for a 253-byte key; the root of a one-level index takes
// P entries, so 2P and P + 1 records there need a second root block: error 504.
INSTANTIATE_TEST_SUITE_P(Layouts, RebuiltBytes,
                         ::testing::Values(LayoutCase{10, 20, 1, 62, 0}, LayoutCase{10, 20, 1, 124, 504},
                                           LayoutCase{10, 20, 1, 63, 504}, LayoutCase{10, 20, 1, 0, 0},
                                           LayoutCase{10, 20, 1, 1, 0}, LayoutCase{10, 1000, 2, 62, 0},
                                           LayoutCase{10, 1000, 2, 124, 0}, LayoutCase{10, 1000, 2, 63, 0},
                                           LayoutCase{10, 1000, 2, 0, 0}, LayoutCase{253, 8, 4, 2, 0},
                                           LayoutCase{253, 8, 4, 4, 0}, LayoutCase{253, 8, 4, 3, 0},
                                           LayoutCase{10, 100000, 4, 700, 0}));

using SortRebuild = SortTest;

// A name field and a code field; index 1 on the code (duplicates checked; a batch index, so
// that saves may store equal codes), index 2 on the name and the record number (never checked).
FIX_HEADER_T checked_file() {
  FIX_HEADER_T h;
  h.max_records = 1000;
  h.fields = {FIX_FIELD_T{1, 8, FT_A}, FIX_FIELD_T{1, 6, FT_A}};
  h.indexes = {FIX_INDEX_T{{2}, {}, true}, FIX_INDEX_T{{1, 0}, {}, false}};
  return h;
}

void add_checked_records(SortTest* t) {
  t->add_record(1, {"ALPHA", "X1"});
  t->add_record(1, {"BE\tTA", "X2"});
  t->add_record(1, {"GAMMA", "X1"});
  t->add_record(1, {"DELTA", "X1"});
}

std::string record_bytes(const std::string& dat, int n, int length) {
  return dat.substr(3072 + size_t(n) * size_t(length), size_t(length));
}

TEST_F(SortRebuild, DataCheckReportsAndRepairs) {
  make_file(1, "DATA", checked_file());
  add_checked_records(this);
  EXPECT_EQ(run("1"), 0);
  EXPECT_EQ(file("DATA.BAD"),
            "BAD, Record 2 (Field 1)\r\n"
            "0001: 42 45 09 54 41 20 20 20                           BE.TA           \r\n"
            "DUPLICATE, 1, 3\r\n"
            "DUPLICATE, 3, 4\r\n");
  EXPECT_EQ(log_words(), (std::vector<std::string>{"DUPLICATES", "BADRECORDS", "ENDSORTLOG"}));
  EXPECT_TRUE(sort_run.found_bad_or_duplicate);
  EXPECT_EQ(record_bytes(file("DATA.DAT"), 2, 14), "BE TA   X2    ");
  ASSERT_EQ(db_open(1, 1, 4, 4), 0);
  EXPECT_EQ(verify_file(1), "");
  db_close(1);

  // Mode I checks nothing: the report holds the duplicates only; the record stays.
  fake.put("DATA.BAD", "");
  add_record(1, {"EP\x01SI", "X9"});
  EXPECT_EQ(run("1 -bi"), 0);
  EXPECT_EQ(file("DATA.BAD"), "DUPLICATE, 1, 3\r\nDUPLICATE, 3, 4\r\n");
  EXPECT_EQ(record_bytes(file("DATA.DAT"), 5, 14).substr(0, 5), "EP\x01SI");
  EXPECT_EQ(log_words(), (std::vector<std::string>{"DUPLICATES", "REBUILT", "ENDSORTLOG"}));

  // Mode A stops the file at the bad record; duplicate mode A stops the build of index 1.
  const std::string k1 = file("DATA.K1"), k2 = file("DATA.K2");
  EXPECT_EQ(run("1 -ba"), 537);
  EXPECT_TRUE(same_bytes(file("DATA.K1"), k1));
  EXPECT_TRUE(same_bytes(file("DATA.K2"), k2));
  EXPECT_EQ(run("1 -bi -da"), 511);
  EXPECT_TRUE(same_bytes(file("DATA.K1"), k1));
  EXPECT_TRUE(work_files(fake).empty());
}

TEST_F(SortRebuild, AOneLevelIndexStopsOnDuplicatesToo) {
  FIX_HEADER_T h = checked_file();
  h.max_records = 10;  // one level
  make_file(1, "DATA", h);
  add_record(1, {"A", "SAME"});
  add_record(1, {"B", "SAME"});
  add_record(1, {"C", "SAME"});
  EXPECT_EQ(run("1 -da"), 511);
  EXPECT_EQ(file("DATA.BAD"), "DUPLICATE, 1, 2\r\nDUPLICATE, 2, 3\r\n");
  EXPECT_EQ(run("1 -db"), 0);
  EXPECT_EQ(log_words(), (std::vector<std::string>{"DUPLICATES", "REBUILT", "ENDSORTLOG"}));
}

TEST_F(SortRebuild, CountsAndTheDeletedChain) {
  make_file(1, "DATA", checked_file());
  for (int i = 0; i < 100; ++i) add_record(1, {text_of(i, 8), "C" + std::to_string(i)});
  for (int r : {7, 20, 33, 64, 99}) delete_record(1, r);
  // A header that lost its chain and counts too few and too many.
  set_counters(fake, "DATA", 120, 0, 10);
  EXPECT_EQ(run("1"), 0);
  EXPECT_EQ(log_words(), (std::vector<std::string>{"HIGHEST", "REBUILT", "REBUILT", "ENDSORTLOG"}));
  const std::string dat = file("DATA.DAT");
  EXPECT_EQ(counter(dat, 0), 100u);
  EXPECT_EQ(counter(dat, 8), 95u);
  EXPECT_EQ(counter(dat, 4), 99u);  // the last deleted slot read heads the chain
  ASSERT_EQ(db_open(1, 1, 4, 4), 0);
  EXPECT_EQ(verify_file(1), "");
  db_close(1);
  // New records take the chain's slots.
  add_record(1, {"NEW", "N1"});
  EXPECT_EQ(counter(file("DATA.DAT"), 4), 64u);
}

TEST_F(SortRebuild, AHeaderCountingTooFewRecordsGetsTheTrueLayout) {
  make_file(1, "DATA", one_key_file(10, 100000));
  for (int i = 0; i < 500; ++i) add_record(1, {text_of(i, 10)});
  INDEX_WALK_T before = walk_index_bytes(file("DATA.K1"), 10);
  set_counters(fake, "DATA", 500, 0, 3);  // upper levels planned for 3 would overrun the leaves
  EXPECT_EQ(run("1 -i 1"), 0);
  EXPECT_TRUE(same_bytes(file("DATA.K1"), expected_rebuilt_index(10, 4, before.entries)));
}

TEST_F(SortRebuild, EmptyFileAndMissingIndexes) {
  make_file(1, "DATA", checked_file());
  fake.put("DATA.BAD", "an old report\r\n");
  EXPECT_EQ(run("1"), 0);
  EXPECT_EQ(log_words(), (std::vector<std::string>{"NORECORDS", "ENDSORTLOG"}));
  EXPECT_TRUE(same_bytes(file("DATA.K1"), expected_rebuilt_index(6, 2, {})));
  EXPECT_FALSE(exists("DATA.BAD"));  // a clean full check leaves no stale report
  // An index file that is missing is made again.
  fake.ops().unlink("DATA.K2");
  add_record(1, {"ONE", "1"});
  EXPECT_EQ(run("1 -i 2"), 0);
  EXPECT_TRUE(walk_index_bytes(file("DATA.K2"), 11).ok);
  // Index 3 is not defined; 16 and 0 are no index numbers of -I.
  EXPECT_EQ(run("1 -i 3"), 503);
}

TEST_F(SortRebuild, DefineAndDeleteIndexes) {
  make_file(1, "DATA", checked_file());
  add_checked_records(this);
  // -M 3 on the name: a batch index of field 1, rebuilt; with -O an online one.
  EXPECT_EQ(run("1 -m 3 1"), 0);
  ASSERT_EQ(db_open_no_index(1), 0);
  FCB_T* f = open_file_block(1);
  EXPECT_EQ(index_def(f, 3)[0], 0x81);
  EXPECT_EQ(index_segment_field(f, 3, 0), 1);
  db_close(1);
  EXPECT_TRUE(walk_index_bytes(file("DATA.K3"), 8).ok);
  // Redefining index 1 with flags left from before writes all 34 bytes.
  ASSERT_EQ(db_open_no_index(1), 0);
  index_def(open_file_block(1), 1)[17] = SEG_NO_CASE;
  rewrite_file_header(1);
  db_close(1);
  EXPECT_EQ(run("1 -m 1 2 0 -o"), 0);
  ASSERT_EQ(db_open_no_index(1), 0);
  f = open_file_block(1);
  EXPECT_EQ(index_def(f, 1)[0], 0x02);
  EXPECT_EQ(index_segment_flags(f, 1, 0), 0);
  db_close(1);
  // Keys of 256 bytes and more, fields past the last, text fields.
  EXPECT_EQ(run("1 -m 4 9"), 513);
  // -K deletes the index file and the definition; a missing file keeps the definition.
  EXPECT_EQ(run("1 -k 3"), 0);
  EXPECT_FALSE(exists("DATA.K3"));
  EXPECT_EQ(run("1 -k 3"), 522);
  fake.ops().unlink("DATA.K2");
  EXPECT_EQ(run("1 -k 2"), 505);
  ASSERT_EQ(db_open_no_index(1), 0);
  EXPECT_EQ(index_segment_count(open_file_block(1), 2), 2);
  db_close(1);
}

TEST_F(SortRebuild, KeysLongerThan255AreRefused) {
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 200, FT_A}, FIX_FIELD_T{1, 56, FT_A}, FIX_FIELD_T{1, 2, FT_T}};
  h.indexes = {FIX_INDEX_T{{1}, {}, false}};
  make_file(1, "DATA", h);
  EXPECT_EQ(run("1 -m 2 1 2"), 540);  // 256 bytes
  EXPECT_EQ(run("1 -m 2 3"), 541);
  EXPECT_EQ(run("1 -m 2 1 0"), 0);    // 203 bytes
}

// An explicit selection with no memory share left for its indexes is refused (534); a full
// rebuild goes on, until the first buffer that memory cannot give (10).
TEST_F(SortRebuild, TooLittleMemory) {
  make_file(1, "DATA", checked_file());
  add_checked_records(this);
  const std::string k2 = file("DATA.K2");
  void* hog = tool_alloc(sort_free_memory() - 6000);
  ASSERT_NE(hog, nullptr);
  EXPECT_EQ(run("1 -i 1 2"), 534);
  EXPECT_EQ(run("1"), 10);
  tool_free(hog);
  EXPECT_TRUE(same_bytes(file("DATA.K2"), k2));
  EXPECT_TRUE(work_files(fake).empty());
}

// A root name longer than the engine keeps (80 characters) is refused, never cut to another
// file's name.
TEST_F(SortRebuild, LongPathsAreNotCut) {
  const std::string root80 = std::string(75, 'D') + "/DATA";
  make_file(1, root80, checked_file());  // longer than a filelist entry: reached by -P only
  EXPECT_EQ(run("-p " + root80 + "XYZ -i 2"), 75);
  EXPECT_EQ(run("-p " + root80 + " -i 2"), 0);
}

// ---- faults, through a wrapped file table ------------------------------------------------

// The fake's table with writes of the work files failing after `write_budget` writes, reads
// of the .DAT failing at byte `fail_read_at`, or the work file's exclusive create refused.
struct FaultyFiles {
  static inline plat::FILE_OPS_T base{};
  static inline std::set<int> work_handles, data_handles;
  static inline int write_budget = -1;
  static inline int64_t fail_read_at = -1;
  static inline bool refuse_work_create = false;

  static bool is_work(const char* name) { return std::strstr(name, "QXS") && std::strstr(name, ".TMP"); }
  static int open(const char* name, unsigned flags, int* read_only) {
    if (refuse_work_create && is_work(name) && (flags & plat::OPEN_EXCLUSIVE)) return -EACCES;
    int h = base.open(name, flags, read_only);
    if (h >= 0 && is_work(name)) work_handles.insert(h);
    if (h >= 0 && std::strstr(name, ".DAT")) data_handles.insert(h);
    return h;
  }
  static int close(int h) {
    work_handles.erase(h);
    data_handles.erase(h);
    return base.close(h);
  }
  static int64_t write_at(int h, const void* b, size_t n, int64_t at) {
    if (work_handles.count(h) && write_budget >= 0) {
      if (write_budget == 0) return -EIO;  // and every write after it
      --write_budget;
    }
    return base.write_at(h, b, n, at);
  }
  static int64_t read_at(int h, void* b, size_t n, int64_t at) {
    if (data_handles.count(h) && fail_read_at >= 0 && at <= fail_read_at && fail_read_at < at + int64_t(n))
      return -EIO;
    return base.read_at(h, b, n, at);
  }
  static plat::FILE_OPS_T wrap(const plat::FILE_OPS_T& ops) {
    base = ops;
    work_handles.clear();
    data_handles.clear();
    plat::FILE_OPS_T t = ops;
    t.open = open;
    t.close = close;
    t.write_at = write_at;
    t.read_at = read_at;
    return t;
  }
};

class SortFaults : public SortTest {
 protected:
  void SetUp() override {
    SortTest::SetUp();
    make_file(1, "DATA", checked_file());
    for (int i = 0; i < 300; ++i) add_record(1, {text_of(i, 8), "C" + std::to_string(i % 250)});
    before_dat = file("DATA.DAT");
    before_k1 = file("DATA.K1");
    before_k2 = file("DATA.K2");
    faulty = FaultyFiles::wrap(fake.ops());
    FaultyFiles::write_budget = -1;
    FaultyFiles::fail_read_at = -1;
    FaultyFiles::refuse_work_create = false;
    plat::set_file_ops(&faulty);
  }
  void TearDown() override {
    plat::set_file_ops(&fake.ops());
    SortTest::TearDown();
  }
  void expect_unchanged() {
    EXPECT_TRUE(same_bytes(file("DATA.DAT"), before_dat));
    EXPECT_TRUE(same_bytes(file("DATA.K1"), before_k1));
    EXPECT_TRUE(same_bytes(file("DATA.K2"), before_k2));
    EXPECT_TRUE(work_files(fake).empty());
  }
  plat::FILE_OPS_T faulty{};
  std::string before_dat, before_k1, before_k2;
};

TEST_F(SortFaults, AWorkFileWriteFailing) {
  // In the work file's first blocks, in its leaves, in its upper levels.
  for (int budget : {0, 3, 9, 14}) {
    FaultyFiles::write_budget = budget;
    EXPECT_EQ(run("1 -bi"), 518) << budget;
    expect_unchanged();
  }
}

TEST_F(SortFaults, ARecordReadFailing) {
  // Record 150 of 14 bytes (36 to a block) lies in block 4 after the header.
  FaultyFiles::fail_read_at = 3072 + 4 * 512 + (150 % 36) * 14;
  EXPECT_EQ(run("1"), 529);
  expect_unchanged();
}

TEST_F(SortFaults, TheWorkFileCannotBeCreated) {
  FaultyFiles::refuse_work_create = true;
  EXPECT_EQ(run("1"), 43);
  expect_unchanged();
}

}  // namespace
}  // namespace qx::test
