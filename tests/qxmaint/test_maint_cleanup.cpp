// The clean-up of duplicate records over a .BAD report: entries read, groups loaded without
// being consumed, chains of lines that run from one index's groups into the next's split at
// the key, groups too large or with one record left, and deletions that take the records'
// keys with them (the verifier clean after).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mhooks.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

class MaintCleanup : public MaintEngineTest {
 protected:
  // File 4: CODE (online index 1), NAME and CITY (batch indexes 2 and 3), records 1..n with
  // codes C1.., the names and cities given (others unique).
  void make(int count, std::vector<std::pair<int, std::string>> names,
            std::vector<std::pair<int, std::string>> cities = {}) {
    reset_maint_hooks();
    FIX_HEADER_T h;
    h.logical = "PEOPLE";
    h.fields = laid_out({{1, 5, FT_A}, {1, 10, FT_A}, {1, 10, FT_A}});
    h.indexes = {{{1}, {}}, {{2}, {}, true}, {{3}, {}, true}};
    ASSERT_TRUE(make_data_file("PEOPLE", h));
    fake.put("filelist.cfg", fixture_filelist({{4, "PEOPLE", "People", "PEOPLE"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
    open_definition(ref, false);
    clear_error();  // no .TAG
    ASSERT_EQ(open_online_indexes(ref), 0) << error_number();
    for (int r = 1; r <= count; ++r) {
      std::string name = "N" + std::to_string(r), city = "T" + std::to_string(r);
      for (auto& [k, v] : names) if (k == r) name = v;
      for (auto& [k, v] : cities) if (k == r) city = v;
      db_clear(4);
      ASSERT_TRUE(put_field_string(4, 1, ("C" + std::to_string(r)).c_str()));
      ASSERT_TRUE(put_field_string(4, 2, name.c_str()));
      ASSERT_TRUE(put_field_string(4, 3, city.c_str()));
      ASSERT_TRUE(db_save(4)) << error_number();
    }
  }
  void report(const std::string& text) {
    fake.put("PEOPLE.BAD", text);
    channel_reset(&ch);
    open_channel(&ch, "PEOPLE.BAD", CHANNEL_INPUT);
    ASSERT_EQ(channel_status(&ch), 0);
  }
  std::set<int32_t> live() {
    std::set<int32_t> alive;
    EXPECT_EQ(verify_file(4, &alive), "");
    return alive;
  }
  void TearDown() override {
    close_channel(&ch);
    close_file_indexes(ref);
    MaintEngineTest::TearDown();
  }
  FILE_REF_T ref = file_ref(4);
  CHANNEL_T ch;
};

TEST_F(MaintCleanup, EntriesOfTheReport) {
  make(1, {});
  report("DUPLICATE, 5, 9\r\nBAD, Record 3 (Field 2)\r\nDUPLICATE,  12,7\r\n");
  std::string word;
  int32_t a, b;
  struct { const char* word; int32_t a, b; bool more; } rows[] = {
      {"DUPLICATE", 5, 9, true}, {"BAD", 0, 0, true}, {"DUPLICATE", 12, 7, false}};
  for (const auto& row : rows) {
    ASSERT_TRUE(read_bad_entry(&ch, &word, &a, &b));
    EXPECT_EQ(word, row.word);
    EXPECT_EQ(a, row.a);
    EXPECT_EQ(b, row.b);
    EXPECT_EQ(bad_entries_left(&ch), row.more);
  }
  EXPECT_FALSE(read_bad_entry(&ch, &word, &a, &b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST_F(MaintCleanup, KeepingNineOfOneGroupDeletesFiveAndTwelveWithTheirKeys) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  report("DUPLICATE, 5, 9\r\nDUPLICATE, 9, 12\r\n");
  std::vector<int32_t> list;
  int64_t at = channel_tell(&ch);
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(channel_tell(&ch), at);  // not consumed
  EXPECT_EQ(delete_group_except(ref, &ch, 9, true), CLEAN_GROUP_DONE);
  EXPECT_FALSE(bad_entries_left(&ch));
  std::set<int32_t> alive = live();
  EXPECT_EQ(alive.size(), 10u);
  EXPECT_FALSE(alive.count(5));
  EXPECT_FALSE(alive.count(12));
  EXPECT_TRUE(alive.count(9));
}

TEST_F(MaintCleanup, AChainAcrossTwoIndexesIsTwoGroups) {
  // 5 and 9 share a name, 9 and 12 a city; 12 shares nothing with 5.
  make(12, {{5, "SMITH"}, {9, "SMITH"}}, {{9, "ROME"}, {12, "ROME"}});
  report("DUPLICATE, 5, 9\r\nBAD, Record 3 (Field 2)\r\n  dump\r\nDUPLICATE, 9, 12\r\n");
  std::vector<int32_t> list;
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{5, 9}));
  skip_group(&ch, ref);
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{9, 12}));
  channel_seek(&ch, 0);
  // Automatic deletion keeps 5; the second group's first record is then gone, so 12 stays.
  EXPECT_EQ(delete_all_duplicates(ref, &ch), CLEAN_ALL_DONE);
  std::set<int32_t> alive = live();
  EXPECT_TRUE(alive.count(5));
  EXPECT_FALSE(alive.count(9));
  EXPECT_TRUE(alive.count(12));
  EXPECT_EQ(alive.size(), 11u);
}

TEST_F(MaintCleanup, LargeGroupsAndGroupsWithOneRecordLeft) {
  std::vector<std::pair<int, std::string>> same;
  for (int r = 1; r <= 25; ++r) same.push_back({r, "SAME"});
  make(27, same);
  std::string lines;
  for (int r = 1; r < 25; ++r) lines += "DUPLICATE, " + std::to_string(r) + ", " + std::to_string(r + 1) + "\r\n";
  report(lines);
  std::vector<int32_t> list;
  EXPECT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_TOO_LARGE);
  EXPECT_EQ(channel_tell(&ch), 0);
  // A group whose other records are gone is one record: skipped.
  close_channel(&ch);
  report("DUPLICATE, 26, 40\r\n");
  EXPECT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_ONE_LEFT);
  EXPECT_EQ(live().size(), 27u);
}

TEST_F(MaintCleanup, OpeningAndFinishingDecideAboutTheReport) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  close_file_indexes(ref);
  release_definition(ref);
  struct { std::string report; int opened; bool bad; int finish; bool kept; } rows[] = {
      {"BAD, Record 3 (Field 2)\r\n", CLEAN_NO_DUPLICATES, true, 0, true},
      {"DUPLICATE, 5, 9\r\nDUPLICATE, 9, 12\r\n", CLEAN_READY, false, 16459, false},
      {"BAD, Record 3 (Field 2)\r\nDUPLICATE, 5, 9\r\n", CLEAN_READY, true, 20600, true}};
  for (const auto& row : rows) {
    fake.put("PEOPLE.BAD", row.report);
    channel_reset(&ch);
    bool bad = false;
    ASSERT_EQ(open_cleanup(ref, &ch, &bad), row.opened) << row.report;
    EXPECT_EQ(bad, row.bad);
    if (row.opened == CLEAN_READY) {
      EXPECT_EQ(delete_all_duplicates(ref, &ch), CLEAN_ALL_DONE);
      EXPECT_EQ(finish_cleanup(ref, &ch, false, bad), row.finish);
    }
    EXPECT_EQ(fake.exists("PEOPLE.BAD"), row.kept) << row.report;
    EXPECT_EQ(definition_block(ref), nullptr);  // released either way
  }
  // Groups left unresolved keep the report.
  fake.put("PEOPLE.BAD", "DUPLICATE, 1, 2\r\n");
  bool bad = false;
  ASSERT_EQ(open_cleanup(ref, &ch, &bad), CLEAN_READY);
  EXPECT_EQ(finish_cleanup(ref, &ch, true, bad), 16428);
  EXPECT_TRUE(fake.exists("PEOPLE.BAD"));
  fake.ops().unlink("PEOPLE.BAD");
  EXPECT_EQ(open_cleanup(ref, &ch, &bad), CLEAN_NO_REPORT);
  ASSERT_EQ(open_definition(ref, false), 3);  // the fixture's teardown closes these
  clear_error();
  ASSERT_EQ(open_online_indexes(ref), 0);
}

TEST_F(MaintCleanup, AReportInAnEarlierSearchDirectoryIsNotThisFilesReport) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}});
  close_file_indexes(ref);
  release_definition(ref);
  for (const char* ext : {".DAT", ".K1", ".K2", ".K3"}) {
    std::string bytes = file(std::string("PEOPLE") + ext);
    fake.ops().unlink((std::string("PEOPLE") + ext).c_str());
    fake.put(std::string("SECOND/PEOPLE") + ext, bytes);
  }
  fake.put("FIRST/PEOPLE.BAD", "DUPLICATE, 5, 9\r\n");
  setenv("QXPATH", "FIRST;SECOND", 1);
  startup_search_path();
  bool bad = false;
  EXPECT_EQ(open_cleanup(ref, &ch, &bad), CLEAN_NO_REPORT);
  fake.put("SECOND/PEOPLE.BAD", "DUPLICATE, 5, 9\r\n");
  EXPECT_EQ(open_cleanup(ref, &ch, &bad), CLEAN_READY);
  EXPECT_EQ(finish_cleanup(ref, &ch, false, bad), 16459);
  EXPECT_FALSE(fake.exists("SECOND/PEOPLE.BAD"));
  EXPECT_TRUE(fake.exists("FIRST/PEOPLE.BAD"));
  unsetenv("QXPATH");
  startup_search_path();
}

}  // namespace
}  // namespace qx::test
