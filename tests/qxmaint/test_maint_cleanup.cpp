// The clean-up of duplicate records over a .BAD report: entries read, groups loaded without
// being consumed, chains of lines that run from one index's groups into the next's split at
// the key, groups too large or with one record left, and deletions that take the records'
// keys with them (the verifier clean after).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mhooks.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

// Fixture for the clean-up tests. A test calls make, then report, then runs the clean-up calls on
// ref and ch, and checks the outcome with live. Records get their numbers from the order of
// saving, so the numbers written in a report text refer to the records that make numbered.
class MaintCleanup : public MaintEngineTest {
 protected:
  // File 4: CODE (online index 1), NAME and CITY (batch indexes 2 and 3), records 1..n with
  // codes C1.., the names and cities given (others unique).
  void make(int count, std::vector<std::pair<int, std::string>> names,
            std::vector<std::pair<int, std::string>> cities = {}) {
    // Drops hooks that an earlier test set, since TearDown leaves them in place. A test therefore
    // sets its own error_box or question after make, not before.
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
      // The defaults N1, N2 and T1, T2 differ per record, so two records share a key only where
      // the test lists them. If a record is listed twice, the later entry wins, because the loops
      // do not stop at a match.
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
  // Stores the text as the file's .BAD report and opens it at its start. The channel is reset, not
  // closed, so a test that loads a second report closes ch first.
  void report(const std::string& text) {
    fake.put("PEOPLE.BAD", text);
    channel_reset(&ch);
    open_channel(&ch, "PEOPLE.BAD", CHANNEL_INPUT);
    ASSERT_EQ(channel_status(&ch), 0);
  }
  // Returns the numbers of the records that still exist. The verification is part of the call, so
  // checking the survivors also checks that the deletions left the indexes in agreement; a
  // mismatch fails the test but the set is still returned.
  std::set<int32_t> live() {
    std::set<int32_t> alive;
    EXPECT_EQ(verify_file(4, &alive), "");
    return alive;
  }
  // The channel and the indexes are closed before the base class frees the tables.
  void TearDown() override {
    close_channel(&ch);
    close_file_indexes(ref);
    MaintEngineTest::TearDown();
  }
  FILE_REF_T ref = file_ref(4);
  CHANNEL_T ch;
};

// Blanks around the numbers do not matter: "  12,7" gives 12 and 7. A BAD entry yields 0 and 0
// even though its text contains a record number. The read past the last entry must also set the
// numbers back to 0, since they still hold 12 and 7.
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

// The second line starts with the record that ended the first and the name is the same, so 5-9 and
// 9-12 join into one group of three.
TEST_F(MaintCleanup, KeepingNineOfOneGroupDeletesFiveAndTwelveWithTheirKeys) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  report("DUPLICATE, 5, 9\r\nDUPLICATE, 9, 12\r\n");
  std::vector<int32_t> list;
  // The position is kept to prove that loading puts the channel back. delete_group_except depends
  // on this, as it reads the same group again from the channel.
  int64_t at = channel_tell(&ch);
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(channel_tell(&ch), at);  // not consumed
  EXPECT_EQ(delete_group_except(ref, &ch, 9, true), CLEAN_GROUP_DONE);
  EXPECT_FALSE(bad_entries_left(&ch));
  std::set<int32_t> alive = live();
  // 12 records less 5 and 12.
  EXPECT_EQ(alive.size(), 10u);
  EXPECT_FALSE(alive.count(5));
  EXPECT_FALSE(alive.count(12));
  EXPECT_TRUE(alive.count(9));
}

// Every write refused, as on a full disk: a record that cannot be deleted is reported in the
// run-time error box, with the error still pending, and its Retry answer ends the deletions.
const plat::FILE_OPS_T* unfailing = nullptr;
// Minus 28 is the negated Linux errno ENOSPC.
int64_t refused_write(int, const void*, size_t, int64_t) { return -28; }
// One call of the error box. The pending error is copied during the call, because it is cleared by
// the time the test can look.
struct BOX_CALL_T {
  int text;
  std::string argument;
  int pending_error;
};
std::vector<BOX_CALL_T> box_calls;

TEST_F(MaintCleanup, ARecordThatCannotBeDeletedIsShownWithItsErrorAndRetryStops) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  report("DUPLICATE, 5, 9\r\nDUPLICATE, 9, 12\r\n");
  box_calls.clear();
  // The lambda captures nothing and so records into box_calls at namespace scope. It returns the
  // stop value it is handed, which plays the Retry answer.
  maint_hooks.error_box = [](int text, const char* argument, int stop) {
    box_calls.push_back({text, argument, error_pending() ? error_number() : 0});
    return stop;
  };
  unfailing = &plat::file_ops();
  // A copy of the current operations with only the write replaced, so reads still work and the
  // failure comes at the first write of the deletion.
  plat::FILE_OPS_T ops = *unfailing;
  ops.write_at = refused_write;
  plat::set_file_ops(&ops);
  const int result = delete_group_except(ref, &ch, 9, false);
  // Put back before the checks: ops is a local, and an ASSERT that returns early would otherwise
  // leave the file layer pointing at it.
  plat::set_file_ops(unfailing);
  EXPECT_EQ(result, CLEAN_STOPPED);
  // One box, for record 5: the run stops there and never gets to 12, while 9 is the record to
  // keep.
  ASSERT_EQ(box_calls.size(), 1u);
  EXPECT_EQ(box_calls[0].text, 16426);
  EXPECT_EQ(box_calls[0].argument, "5");
  EXPECT_NE(box_calls[0].pending_error, 0);
  EXPECT_FALSE(error_pending());
}

TEST_F(MaintCleanup, AChainAcrossTwoIndexesIsTwoGroups) {
  // 5 and 9 share a name, 9 and 12 a city; 12 shares nothing with 5.
  make(12, {{5, "SMITH"}, {9, "SMITH"}}, {{9, "ROME"}, {12, "ROME"}});
  // By numbers alone this is the chain 5-9-12. The key changes at 9, so it must split there; the
  // BAD entry and its dump line in between belong to neither group.
  report("DUPLICATE, 5, 9\r\nBAD, Record 3 (Field 2)\r\n  dump\r\nDUPLICATE, 9, 12\r\n");
  std::vector<int32_t> list;
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{5, 9}));
  skip_group(&ch, ref);
  ASSERT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_LOADED);
  EXPECT_EQ(list, (std::vector<int32_t>{9, 12}));
  // Back to the start, because skip_group moved past the first group.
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
  // 24 lines chain records 1 to 25 into one group, which is over the limit. Records 26 and 27 keep
  // their own names.
  for (int r = 1; r < 25; ++r) lines += "DUPLICATE, " + std::to_string(r) + ", " + std::to_string(r + 1) + "\r\n";
  report(lines);
  std::vector<int32_t> list;
  EXPECT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_GROUP_TOO_LARGE);
  // A refused group is not consumed either, so the caller can still decide what to do with it.
  EXPECT_EQ(channel_tell(&ch), 0);
  // A group whose other records are gone is one record: skipped.
  close_channel(&ch);
  // The file ends at record 27, so 40 does not exist and only 26 is left of this group.
  report("DUPLICATE, 26, 40\r\n");
  EXPECT_EQ(load_duplicate_group(ref, &ch, &list, CLEAN_GROUP_LIMIT), CLEAN_ONE_LEFT);
  // Loading by itself deletes nothing.
  EXPECT_EQ(live().size(), 27u);
}

TEST_F(MaintCleanup, OpeningAndFinishingDecideAboutTheReport) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  // open_cleanup opens the definition and indexes itself, so those that make left open are closed
  // first.
  close_file_indexes(ref);
  release_definition(ref);
  // The rows run on the same data. The second deletes 9 and 12, so in the third the group 5, 9 has
  // one record left, and the deletion still reports that it is done. The report is removed only
  // when its duplicates are resolved and it holds no BAD entry. The finish value of the first row
  // is not checked.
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
  // The third argument says that groups remain, which gives 16428 and keeps the report although no
  // BAD entry was seen.
  EXPECT_EQ(finish_cleanup(ref, &ch, true, bad), 16428);
  EXPECT_TRUE(fake.exists("PEOPLE.BAD"));
  fake.ops().unlink("PEOPLE.BAD");
  EXPECT_EQ(open_cleanup(ref, &ch, &bad), CLEAN_NO_REPORT);
  // The result is the number of fields, 3 here and 6 for the MIXED file below.
  ASSERT_EQ(open_definition(ref, false), 3);  // the fixture's teardown closes these
  clear_error();
  ASSERT_EQ(open_online_indexes(ref), 0);
}

TEST_F(MaintCleanup, AReportInAnEarlierSearchDirectoryIsNotThisFilesReport) {
  make(12, {{5, "SMITH"}, {9, "SMITH"}});
  close_file_indexes(ref);
  release_definition(ref);
  // Moves the data file and its three indexes to SECOND, so that the search finds the file there
  // while FIRST holds only a report of the same name.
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
  // No deletion ran here: the result follows from the two flags passed in, not from reading the
  // report again.
  EXPECT_EQ(finish_cleanup(ref, &ch, false, bad), 16459);
  EXPECT_FALSE(fake.exists("SECOND/PEOPLE.BAD"));
  EXPECT_TRUE(fake.exists("FIRST/PEOPLE.BAD"));
  // The environment outlives the test, so the variable is removed and the search path built again
  // for the tests that follow.
  unsetenv("QXPATH");
  startup_search_path();
}

// The walk of the screen: a group over the limit asks 12302 first, then is skipped, finished
// or deleted but for its first record as the answer says; a group of one record left is passed
// over; the next group's records come back ascending.
int next_answer = 1009;
std::vector<int> questions;
// Stands in for the question box: it notes the text number and the value shown, then gives the
// answer set by the test.
int record_question(int text, long number, int) {
  questions.push_back(text);
  questions.push_back(int(number));
  return next_answer;
}

TEST_F(MaintCleanup, TheNextGroupAsksAboutLargeGroups) {
  std::vector<std::pair<int, std::string>> same;
  for (int r = 1; r <= 25; ++r) same.push_back({r, "SAME"});
  same.push_back({27, "PAIR"});
  same.push_back({29, "PAIR"});
  make(30, same);
  std::string lines;
  for (int r = 1; r < 25; ++r) lines += "DUPLICATE, " + std::to_string(r) + ", " + std::to_string(r + 1) + "\r\n";
  // Record 60 does not exist, so 26 stands alone and is passed over. The pair is reported as 29,
  // 27 to show that the list comes back sorted.
  lines += "DUPLICATE, 26, 60\r\nDUPLICATE, 29, 27\r\n";
  // The order of the rows matters, since deletions last: 1009 finishes and 1200 skips the group
  // with all 30 records kept, and only then does 1206 delete 2 to 25, which leaves 1 and 26 to 30,
  // six records.
  struct { int answer; int outcome; std::vector<int32_t> list; size_t alive; } rows[] = {
      {1009, NEXT_FINISH, {}, 30},
      {1200, NEXT_SHOWN, {27, 29}, 30},
      {1206, NEXT_ENDED, {}, 6}};
  for (const auto& row : rows) {
    close_channel(&ch);
    report(lines);
    maint_hooks.question = record_question;
    questions.clear();
    next_answer = row.answer;
    // Starts with a stale entry, so an outcome without a group must empty the list to pass.
    std::vector<int32_t> list{99};
    EXPECT_EQ(next_group(ref, &ch, &list), row.outcome) << row.answer;
    EXPECT_EQ(questions, (std::vector<int>{12302, 20})) << row.answer;
    EXPECT_EQ(list, row.list) << row.answer;
    std::set<int32_t> alive = live();
    EXPECT_EQ(alive.size(), row.alive) << row.answer;
    if (row.answer == 1206) {
      EXPECT_TRUE(alive.count(1));
    }
  }
  // After the deletion the remaining groups: the pair, then nothing left.
  std::vector<int32_t> list;
  questions.clear();
  EXPECT_EQ(next_group(ref, &ch, &list), NEXT_SHOWN);
  EXPECT_EQ(list, (std::vector<int32_t>{27, 29}));
  EXPECT_TRUE(questions.empty());
  // next_group leaves the shown group unconsumed, so this call deletes from that same pair and
  // moves past it.
  EXPECT_EQ(delete_group_except(ref, &ch, 29, false), CLEAN_GROUP_DONE);
  EXPECT_EQ(next_group(ref, &ch, &list), NEXT_FINISH);
  EXPECT_FALSE(live().count(27));
}

TEST_F(MaintCleanup, ARecordPaneLeavesOutOAndBFields) {
  reset_maint_hooks();
  // This test opens no report, but TearDown closes ch all the same.
  channel_reset(&ch);
  FIX_HEADER_T h;
  h.logical = "MIXED";
  h.fields = laid_out({{1, 6, FT_A}, {1, 4, FT_N, 1}, {1, 3, FT_D}, {1, 2, FT_O}, {1, 1, FT_T}, {1, 1, FT_B}});
  // Lays the fourth field, PART, over the first two bytes of CODE instead of giving it room of its
  // own.
  h.fields[3].position = 1;
  ASSERT_TRUE(make_data_file("MIXED", h));
  fake.put("filelist.cfg", fixture_filelist({{6, "MIXED", "Mixed", "MIXED"}}, 10));
  fake.put("MIXED.TAG", "CODE\r\nPRICE\r\nWHEN\r\nPART\r\nNOTE\r\nBLOB\r\n");
  ASSERT_EQ(allocate_tables(), 0);
  FILE_REF_T mixed = file_ref(6);
  ASSERT_EQ(open_definition(mixed, false), 6) << error_number();
  db_clear(6);
  ASSERT_TRUE(put_field_string(6, 1, "AB12"));
  uint8_t price[12];
  number_from_text("12.5", price);
  ASSERT_TRUE(put_field_number(6, 2, price));
  uint8_t when[12];
  number_from_long(73000, when);
  ASSERT_TRUE(put_field_number(6, 3, when));
  ASSERT_TRUE(put_field_string(6, 5, "a note"));
  ASSERT_TRUE(db_save(6)) << error_number();
  char date[DATE_TEXT_SIZE];
  // The expected date comes from the library's own conversion, so the test does not depend on the
  // date format in force.
  date_to_text(when, date, sizeof date);
  std::vector<std::string> lines;
  ASSERT_EQ(show_record(mixed, 1, &lines), 0);
  // Names are padded to 16 columns. CODE is shown at its full width of 6, the price 12.5 with two
  // decimals, and PART and BLOB get no line.
  EXPECT_EQ(lines, (std::vector<std::string>{"CODE            AB12  ", "PRICE           12.50",
                                             std::string("WHEN            ") + date,
                                             "NOTE            a note"}));
  // Only record 1 was saved, so record 2 fails and leaves its error pending.
  EXPECT_EQ(show_record(mixed, 2, &lines), 1);
  EXPECT_TRUE(error_pending());
  clear_error();
  // TearDown looks after file 4 only, so this definition is released here.
  release_definition(mixed);
}

}  // namespace
}  // namespace qx::test
