// The screens that reach the file operations, driven through their handlers on QXMAINT's own
// objects: the reindex screen choosing indexes and running QXSORT (a recording process table),
// the clean-up screen walking a report's groups, keeping one record and deleting the others,
// the convert dialog over the file list's choice, the header check's lines and the
// restructure status window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "platform/console.h"
#include "platform/process.h"
#include "qxfutil/cleanbad.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/reindex.h"
#include "qxutil/cleanupui.h"
#include "qxutil/convdlg.h"
#include "qxutil/filelist.h"
#include "qxutil/flaction.h"
#include "qxutil/reindexui.h"
#include "qxutil/qxmaint.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"
#include "tests/qxmaint/maint_tree.h"
#include "tests/qxmaint/sort_standin.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// The UI program's texts, with the few these tests read by their own words.
const char* screen_text(int n) {
  switch (n) {
    case 8224: return "(none)";
    case 8239: return "\\";
    case 8241: return "QXPROBE.TMP";
    case 8242: return "QXWORKDIR";
    case 16415: return "No log %s";
    case 16459: return "Report of %s deleted";
    case 20598: return "No duplicates in %s";
    case 24589: return "%s: not checked";
    case 24595: return "%s: cannot open";
    case 24610: return "%s is current";
    case 24617: return "%s failed";
    default: return maint_source_text(n);
  }
}

class MaintScreenWork : public MaintEngineTest {
 protected:
  void SetUp() override {
    MaintEngineTest::SetUp();
    set_maint_text_source(screen_text);
    console.install();  // no key waiting: the progress window's polls find none
    tree.build();
    connect_maint_hooks();
    sort.install(&fake);
  }
  void TearDown() override {
    sort.uninstall();
    reset_maint_hooks();
    tree.release();
    console.uninstall();
    MaintEngineTest::TearDown();
  }
  // File 4 ITEMS (indexes 1 and 2), file 6 CODES (index 1).
  void two_files() {
    FIX_HEADER_T h;
    h.logical = "ITEMS";
    h.fields = laid_out({{1, 6, FT_A}, {1, 10, FT_A}});
    h.indexes = {{{1}, {}}, {{2}, {}}};
    ASSERT_TRUE(make_data_file("ITEMS", h));
    h.logical = "CODES";
    h.indexes = {{{1}, {}}};
    ASSERT_TRUE(make_data_file("CODES", h));
    fake.put("filelist.cfg", fixture_filelist({{4, "ITEMS", "Items", "ITEMS"}, {6, "CODES", "Codes", "CODES"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
  }
  plat::FakeConsole console;
  MaintTree tree;
  SortStandIn sort;
};

TEST_F(MaintScreenWork, TheReindexScreenChoosesIndexesAndRunsQxsort) {
  two_files();
  OBJECT_T* client = tree.replace(OBJ_REINDEXCLIENT, {REINDEXCLIENT, 2});
  OBJECT_T* bad = tree.make("BAD", {nullptr, 6, client, {"b", "a", "i", "f"}});
  OBJECT_T* dup = tree.make("DUP", {nullptr, 6, client, {"b", "a"}});
  OBJECT_T* buttons = tree.make("BUTTONS", {BUTTONHANDLER, 3, client, {"Reindex", "Load"}});
  OBJECT_T* grid = tree.replace(OBJ_REINDEXFILES, {REINDEXFILES, 6});
  ask(grid, 31, 2);  // check boxes
  tree.replace(OBJ_REINDEXSTATUSLINE, {REINDEXSTATUSLINE, 3, nullptr, {""}});
  OBJECT_T* screen = tree.replace(OBJ_REINDEX, {REINDEX, 2});

  clear_error();  // objects without a screen image report error 12 as they are made
  ask(client, 157);
  std::vector<std::string> cells = MaintTree::items(grid);
  ASSERT_EQ(cells.size(), 32u);  // two rows of 16
  EXPECT_EQ(cells[0], "ITEMS");
  EXPECT_EQ(cells[16], "CODES");
  for (int c = 1; c < 16; ++c) EXPECT_EQ(ask(grid, 36, c), 1) << c;  // not loaded: shaded
  EXPECT_EQ(ask(buttons, 36, 0), 1);  // nothing chosen: Reindex shaded
  EXPECT_EQ(ask(client, 1228, 4), 6);
  EXPECT_EQ(ask(client, 1228, 6), -1);
  EXPECT_EQ(ask(client, 1234, 6), 4);

  // Loading row 0 opens cells 1 and 2; a shaded cell does not toggle.
  ask(grid, 14, 0);
  ask(client, 1210);
  EXPECT_TRUE(definitions_loaded(4));
  EXPECT_EQ(ask(grid, 36, 1), 0);
  EXPECT_EQ(ask(grid, 36, 2), 0);
  EXPECT_EQ(ask(grid, 36, 3), 1);
  ask(grid, 14, 3);
  ask(grid, 1235);
  EXPECT_EQ(selected_index_count(), 0);
  for (int c : {1, 2}) {
    ask(grid, 14, c);
    ask(grid, 1235);
  }
  EXPECT_EQ(selected_index_count(), 2);
  EXPECT_EQ(ask(grid, 37, 1), 1);
  EXPECT_EQ(MaintTree::items(mobj(OBJ_REINDEXSTATUSLINE))[0], "2");
  EXPECT_EQ(ask(buttons, 36, 0), 0);

  // Every defined index: no "-i"; the option lists give the letters.
  ask(bad, 14, 2);
  ask(dup, 14, 1);
  sort_log_text = "Reindexing  ITEMS\r\nshort\r\nENDSORTLOG  done\r\n";
  ask(client, 1101);
  EXPECT_EQ(sort_list, "4 -bi -da \r\n");
  EXPECT_EQ(MaintTree::history(OBJ_EXITSTATUSTEXT), (std::vector<std::string>{"ITEMS", "", "done"}));
  EXPECT_TRUE(sort_log_name.empty());  // shown and deleted
  EXPECT_EQ(MaintTree::value(OBJ_MAINHEADING, 0), maint_text(24607));  // the screen closed

  // One index of two: "-i 2"; problems keep the log and the screen.
  ask(grid, 14, 1);
  ask(grid, 1235);
  EXPECT_EQ(selected_index_count(), 1);
  recorded_history().clear();
  recorded_values()[mobj(OBJ_MAINHEADING)->id].clear();
  sort_log_text = "BADORDUP    ITEMS\r\nENDSORTLOG\r\n";
  ask(client, 1101);
  EXPECT_EQ(sort_list, "4 -i 2 -bi -da \r\n");
  EXPECT_TRUE(MaintTree::history(OBJ_EXITSTATUSTEXT).empty());
  ASSERT_FALSE(sort_log_name.empty());
  EXPECT_TRUE(fake.exists(sort_log_name));
  EXPECT_EQ(MaintTree::value(OBJ_MAINHEADING, 0), "");
  (void)screen;
}

class MaintCleanupScreen : public MaintScreenWork {
 protected:
  // File 4 PEOPLE: CODE (online index 1) and NAME (batch index 2); records 1..12, the
  // names given, others unique.
  void people(std::vector<std::pair<int, std::string>> names) {
    FIX_HEADER_T h;
    h.logical = "PEOPLE";
    h.fields = laid_out({{1, 5, FT_A}, {1, 10, FT_A}});
    h.indexes = {{{1}, {}}, {{2}, {}, true}};
    ASSERT_TRUE(make_data_file("PEOPLE", h));
    fake.put("filelist.cfg", fixture_filelist({{4, "PEOPLE", "People", "PEOPLE"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
    open_definition(file_ref(4), false);
    clear_error();  // no .TAG
    ASSERT_EQ(open_online_indexes(file_ref(4)), 0) << error_number();
    for (int r = 1; r <= 12; ++r) {
      std::string name = "N" + std::to_string(r);
      for (auto& [k, v] : names) if (k == r) name = v;
      db_clear(4);
      ASSERT_TRUE(put_field_string(4, 1, ("C" + std::to_string(r)).c_str()));
      ASSERT_TRUE(put_field_string(4, 2, name.c_str()));
      ASSERT_TRUE(db_save(4)) << error_number();
    }
    close_file_indexes(file_ref(4));
    release_definition(file_ref(4));
    clear_error();
    work = tree.replace(OBJ_CLEANUPWORK, {CLEANUPWORK, 2});
    list = tree.make("GROUP", {CLEANUPWORKLIST, 6, work});
    ask(list, 31, 1);  // one chosen at a time
    pane1 = tree.make("PANE1", {RECORDER, 2, work});
    pane2 = tree.make("PANE2", {RECORDER, 2, work});
    tree.replace(OBJ_CLEANUPSTATUSLINE, {CLEANUPSTATUSLINE, 3, nullptr, {"", "", "", ""}});
    screen = tree.replace(OBJ_CLEANUP, {CLEANUP, 2});
    clear_error();  // objects without a screen image report error 12 as they are made
  }
  std::vector<std::string> status() { return MaintTree::items(mobj(OBJ_CLEANUPSTATUSLINE)); }
  std::set<int32_t> live() {
    std::set<int32_t> alive;
    open_definition(file_ref(4), false);
    clear_error();
    EXPECT_EQ(open_online_indexes(file_ref(4)), 0);
    EXPECT_EQ(verify_file(4, &alive), "");
    close_file_indexes(file_ref(4));
    release_definition(file_ref(4));
    return alive;
  }
  OBJECT_T *work = nullptr, *list = nullptr, *pane1 = nullptr, *pane2 = nullptr, *screen = nullptr;
};

TEST_F(MaintCleanupScreen, KeepingOneRecordDeletesTheOthersAndTheReport) {
  people({{5, "SMITH"}, {9, "SMITH"}, {12, "SMITH"}});
  fake.put("PEOPLE.BAD", "DUPLICATE, 5, 9\r\nDUPLICATE, 9, 12\r\n");
  ask(screen, 1495, 4);
  ASSERT_EQ(cleanup_file(), 4);
  EXPECT_EQ(MaintTree::items(list), (std::vector<std::string>{"5", "9", "12"}));
  EXPECT_EQ(status()[0], "PEOPLE");
  EXPECT_EQ(status()[3], "3");

  // Choosing 9 shows it in pane 1, its name padded to 16 characters before its value.
  ask(list, 38, 0, 0);
  ask(list, 38, 1, 1);
  EXPECT_EQ(status()[1], "9");
  const std::vector<std::string>& shown = recorded_lines()[pane1->id];
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].substr(16), "C9   ");
  EXPECT_EQ(shown[1].substr(16), "SMITH     ");
  EXPECT_EQ(shown[1].find_first_not_of(' ', shown[1].find(' ')), 16u);
  ask(work, 1101);
  EXPECT_EQ(cleanup_file(), 0);  // no group left: finished
  EXPECT_FALSE(fake.exists("PEOPLE.BAD"));
  EXPECT_EQ(MaintTree::lines(OBJ_STATUSMESSAGETEXT), (std::vector<std::string>{"Report of PEOPLE deleted"}));
  std::set<int32_t> alive = live();
  EXPECT_EQ(alive.size(), 10u);
  EXPECT_TRUE(alive.count(9));
  EXPECT_FALSE(alive.count(5) || alive.count(12));
}

TEST_F(MaintCleanupScreen, ABadOnlyReportStaysAndASkipKeepsTheReport) {
  people({{5, "SMITH"}, {9, "SMITH"}});
  fake.put("PEOPLE.BAD", "BAD, Record 3 (Field 2)\r\n");
  ask(screen, 1495, 4);
  EXPECT_EQ(cleanup_file(), 0);
  EXPECT_EQ(MaintTree::lines(OBJ_ERRORMESSAGETEXT), (std::vector<std::string>{"No duplicates in PEOPLE"}));
  EXPECT_TRUE(fake.exists("PEOPLE.BAD"));

  fake.put("PEOPLE.BAD", "DUPLICATE, 5, 9\r\n");
  ask(screen, 1495, 4);
  ASSERT_EQ(cleanup_file(), 4);
  ask(work, 1200);  // skipped: unresolved
  EXPECT_EQ(cleanup_file(), 0);
  EXPECT_TRUE(fake.exists("PEOPLE.BAD"));
  // Leaving the screen in the middle keeps the report too, without a box.
  recorded_history().clear();
  ask(screen, 1495, 4);
  ASSERT_EQ(cleanup_file(), 4);
  ask(screen, 119);
  EXPECT_EQ(cleanup_file(), 0);
  EXPECT_TRUE(fake.exists("PEOPLE.BAD"));
  EXPECT_TRUE(MaintTree::history(OBJ_ERRORMESSAGETEXT).empty());
  EXPECT_EQ(live().size(), 12u);
}

TEST_F(MaintScreenWork, TheConvertDialogRunsOverTheFileListsChoice) {
  two_files();
  OBJECT_T* files = tree.replace(OBJ_FILELISTSELECT, {nullptr, 6});
  fill_list(files, 3, 0);
  ask(files, 31, 2);
  ask(files, 38, 1, 1);  // CODES chosen
  OBJECT_T* dialog = tree.make("CONVERTLIST", {FLCONVERTCLIENT, 6});
  ask(dialog, 31, 2);
  OBJECT_T* choice = tree.make("METHOD", {RESTRUCTUREMETHOD, 6, dialog, {"Work directory", "In place"}});
  OBJECT_T* path = tree.make("PATH", {RESTRUCTUREPATH, 3, dialog, {""}});
  setenv("QXWORKDIR", "/scratch", 1);
  clear_error();  // objects without a screen image report error 12 as they are made
  ask(dialog, 157);
  ask(dialog, 1197);
  EXPECT_EQ(ask(choice, 13), 0);
  MsgValue dir = ui_send_message(path, 1199, mv_int(0), mv_int(0));
  EXPECT_STREQ(dir.text, "/scratch\\");
  ask(dialog, 1196);
  EXPECT_EQ(ask(choice, 13), 1);
  EXPECT_STREQ(ui_send_message(path, 1199, mv_int(0), mv_int(0)).text, "");
  EXPECT_EQ(MaintTree::items(path)[0], "(none)");
  unsetenv("QXWORKDIR");

  EXPECT_EQ(ask(dialog, 1101), 1101);
  // CODES is in the current layout already: left alone, reported as failed.
  EXPECT_EQ(MaintTree::history(OBJ_EXITSTATUSTEXT),
            (std::vector<std::string>{"CODES is current", "CODES failed"}));
  EXPECT_EQ(ask(dialog, 1009), 1009);

  const struct { const char* typed; const char* kept; } rows[] = {
      {"", ""}, {"WORK", "WORK\\"}, {"WORK\\", "WORK\\"}, {"/tmp/", "/tmp/"}};
  for (const auto& r : rows) EXPECT_EQ(work_directory_value(r.typed, "\\"), r.kept) << r.typed;
}

TEST_F(MaintScreenWork, TheHeaderCheckWritesOneLinePerFile) {
  FIX_HEADER_T h;
  h.logical = "PLAIN";
  h.checksums = false;
  h.fields = laid_out({{1, 6, FT_A}});
  ASSERT_TRUE(make_data_file("PLAIN", h));
  fake.put("filelist.cfg", fixture_filelist({{4, "PLAIN", "Plain", "PLAIN"}, {5, "GONE", "Gone", "GONE"}}, 10));
  ASSERT_EQ(allocate_tables(), 0);
  OBJECT_T* files = tree.replace(OBJ_FILELISTSELECT, {nullptr, 6});
  fill_list(files, 3, 0);
  ask(files, 31, 2);
  ask(files, 38, 0, 1);
  ask(files, 38, 1, 1);
  clear_error();
  check_headers_action(files);
  std::vector<std::string> lines = MaintTree::history(OBJ_EXITSTATUSTEXT);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "PLAIN: not checked");
  EXPECT_EQ(lines[1], "GONE: cannot open");
}

int64_t clock_now = 0;
int64_t test_clock() { return clock_now; }

TEST_F(MaintScreenWork, TheRestructureStatusWindowShowsTimesAndTheEstimate) {
  maint_hooks.seconds_of_day = test_clock;
  clock_now = 9 * 3600 + 30 * 60;
  restructure_progress(PROGRESS_START, 0, "Converting ITEMS");
  restructure_progress(PROGRESS_TOTAL, 100);
  const char* const started[] = {"Converting ITEMS", "0", "09:30", "09:30", ""};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, i), started[i]) << i;
  // No update within 10 seconds; then 50 steps in 20 seconds leave the end 25 seconds on.
  clock_now += 9;
  for (int i = 0; i < 49; ++i) restructure_progress(PROGRESS_STEP);
  EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, 1), "0");
  clock_now = 9 * 3600 + 30 * 60 + 20;
  restructure_progress(PROGRESS_STEP);
  EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, 1), "50");
  EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, 3), "09:30");
  EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, 4), "09:30");
  restructure_progress(PROGRESS_DONE);
  EXPECT_EQ(MaintTree::value(OBJ_RESTRUCTURESTATUS, 1), "100");
}

}  // namespace
}  // namespace qx::test
