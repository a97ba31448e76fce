// Reindexing through QXSORT without the screen: the index selection and its list lines, the
// QXSORT run and its log (through a recording process table), the log shown without its first
// 12 characters, and the header check and repair from the .HDR copy beside the .DAT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/dmdsteps.h"
#include "lib/isam/dbhdr.h"
#include "platform/process.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/reindex.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"
#include "tests/qxmaint/sort_standin.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

std::vector<int> boxes;
int record_box(int text, const char*, int stop) {
  boxes.push_back(text);
  return stop;
}

class MaintReindex : public MaintEngineTest {
 protected:
  void SetUp() override {
    MaintEngineTest::SetUp();
    reset_maint_hooks();
    maint_hooks.error_box = record_box;
    boxes.clear();
    sort.install(&fake);
    clear_index_selection();
    clear_undefined_masks();
    clear_loaded_flags();
  }
  void TearDown() override {
    sort.uninstall();
    MaintEngineTest::TearDown();
  }
  // File 4 with two indexes and `records` records laid in after its header.
  void make(int records = 3) {
    FIX_HEADER_T h;
    h.logical = "ITEMS";
    h.fields = laid_out({{1, 6, FT_A}, {1, 10, FT_A}});
    h.indexes = {{{1}, {}}, {{2}, {}}};
    h.highest = h.in_use = uint32_t(records);
    ASSERT_TRUE(make_data_file("ITEMS", h));
    std::vector<std::string> recs;
    for (int r = 1; r <= records; ++r) recs.push_back(std::string(16, char('a' + r)));
    h.record_length = 16;
    fake.put("ITEMS.DAT", fixture_data_file(h, recs));
    header = file("ITEMS.DAT").substr(0, header_defined_size(2));
    fake.put("filelist.cfg", fixture_filelist({{4, "ITEMS", "Items", "ITEMS"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
  }
  SortStandIn sort;
  std::string header;
  FILE_REF_T ref = file_ref(4);
};

TEST_F(MaintReindex, SelectionsMakeTheListLines) {
  make();
  for (int bit = 2; bit < 16; ++bit) set_index_undefined(4, bit, true);
  set_definitions_loaded(4, true);
  set_index_selected(4, 0, true);
  set_index_selected(4, 1, true);
  set_index_selected(7, 1, true);
  set_index_selected(9, 0, true);
  set_index_selected(9, 2, true);
  set_index_selected(9, 2, true);  // once only
  EXPECT_EQ(selected_index_count(), 5);
  normalize_selection();
  EXPECT_EQ(selected_indexes(4), ALL_INDEXES);  // every defined index: the data check too
  EXPECT_EQ(selected_indexes(7), 2);  // not loaded: left as chosen
  struct { int b, d; const char* text; } rows[] = {
      {0, 0, "4 -bb -db \r\n7 -i 2 -bb -db \r\n9 -i 1 3 -bb -db \r\n"},
      {3, 1, "4 -bf -da \r\n7 -i 2 -bf -da \r\n9 -i 1 3 -bf -da \r\n"}};
  for (const auto& row : rows) {
    ASSERT_EQ(write_sort_list(row.b, row.d), 0);
    EXPECT_EQ(file(sort_list_name), row.text);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(sort_list_name[0])));
    EXPECT_EQ(sort_list_name.find_first_of(" /\\"), std::string::npos);
  }
  // Paths QXSORT would split or read as options are never written as paths.
  struct { std::string path; bool fits; } paths[] = {
      {"DATA/ITEMS", true}, {"MY DATA/ITEMS", false}, {"-k", false}, {"A\tB", false},
      {std::string(124, 'x'), true}, {std::string(125, 'x'), false}};
  for (const auto& p : paths) EXPECT_EQ(path_fits_sort_line(p.path, 0), p.fits) << p.path;
}

TEST_F(MaintReindex, TheLogTellsProblemsAndTheEnd) {
  make();
  set_index_selected(4, 0, true);
  struct { std::string log; int status; bool problems; std::vector<int> boxes; } rows[] = {
      {"Reindexing  ITEMS\r\nENDSORTLOG  done\r\n", 0, false, {}},
      {"BADORDUP    ITEMS\r\nENDSORTLOG  done\r\n", 3, true, {20547}},
      {"Reindexing  ITEMS\r\n", 0, false, {20571}},
      {"ENDSORTLOG\r\n", 128 + 9, true, {16448}}};
  for (const auto& row : rows) {
    boxes.clear();
    sort_log_text = row.log;
    sort_status = row.status;
    ASSERT_EQ(write_sort_list(0, 0), 0);
    std::string list = sort_list_name;
    EXPECT_EQ(run_sort_and_scan_log(), row.problems) << row.log;
    EXPECT_EQ(boxes, row.boxes) << row.log;
    EXPECT_EQ(sort_argv, (std::vector<std::string>{"qxsort", "-c", "-q", "-l", sort_log_name, "-f", list}));
    EXPECT_EQ(sort_list, "4 -i 1 -bb -db \r\n");
    EXPECT_FALSE(fake.exists(list));  // the list is gone after the run
    EXPECT_TRUE(fake.exists(sort_log_name));
  }
  sort_log_text = "0123456789AB text\r\nshort\r\n";
  sort_status = 0;
  ASSERT_EQ(write_sort_list(0, 0), 0);
  run_sort_and_scan_log();
  std::vector<std::string> lines;
  EXPECT_EQ(show_sort_log(&lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{" text", ""}));
}

TEST_F(MaintReindex, HeaderCheckBits) {
  make();
  EXPECT_EQ(check_file_header(ref), 0);
  std::string good = file("ITEMS.DAT");
  struct { size_t at; int bits; } rows[] = {{0, 2}, {18, 2}, {200, 4}, {700, 4}};
  for (const auto& row : rows) {
    std::string bad = good;
    bad[row.at] = char(bad[row.at] ^ 0x5A);
    fake.put("ITEMS.DAT", bad);
    EXPECT_EQ(check_file_header(ref), row.bits) << row.at;
  }
  // Checksums off and no copy: not checked.
  std::string off = good;
  off[H_CHECKSUMS] = 0;
  fake.put("ITEMS.DAT", off);
  EXPECT_EQ(check_file_header(ref), 1);
  fake.put("ITEMS.HDR", header);
  EXPECT_EQ(check_file_header(ref), 4);  // the copy beside it asks for the check
  fake.ops().unlink("ITEMS.DAT");
  EXPECT_EQ(check_file_header(ref), 8);
  clear_error();
}

TEST_F(MaintReindex, RepairFromTheCopy) {
  make(3);
  std::string good = file("ITEMS.DAT");
  EXPECT_EQ(repair_file_header(ref, false, true), 3);  // no copy
  fake.put("ITEMS.HDR", header);
  // Damaged counts: a new dynamic part from the file's size, then QXSORT on the path.
  std::string bad = good;
  put_le32(reinterpret_cast<uint8_t*>(bad.data()), 77);
  fake.put("ITEMS.DAT", bad);
  sort_log_text = "ENDSORTLOG\r\n";
  EXPECT_EQ(repair_file_header(ref, false, true), 0) << error_number();
  std::string dyn = file("ITEMS.DAT").substr(0, 20);
  uint8_t want[20] = {};
  put_le32(want, 3);
  put_le32(want + 8, 3);
  put_le32(want + 12, 1000);
  put_le16(want + 16, header_crc16(want, 16));
  EXPECT_EQ(dyn, std::string(reinterpret_cast<char*>(want), 20));
  EXPECT_EQ(sort_list, "-p ITEMS\r\n");
  EXPECT_EQ(check_file_header(ref), 0);
  // A damaged header written back from the copy.
  bad = file("ITEMS.DAT");
  bad[300] = char(bad[300] ^ 1);
  fake.put("ITEMS.DAT", bad);
  EXPECT_EQ(check_file_header(ref), 4);
  EXPECT_EQ(repair_file_header(ref, true, false), 0) << error_number();
  EXPECT_EQ(check_file_header(ref), 0);
  // A damaged copy is refused.
  std::string copy = header;
  copy[400] = char(copy[400] ^ 1);
  fake.put("ITEMS.HDR", copy);
  EXPECT_EQ(repair_file_header(ref, true, false), 4);
  // A .DAT shorter than header and record 0 counts no records: nothing for QXSORT.
  fake.put("ITEMS.HDR", header);
  fake.put("ITEMS.DAT", file("ITEMS.DAT").substr(0, 3072));
  sort_argv.clear();
  EXPECT_EQ(repair_file_header(ref, true, true), 0);
  EXPECT_TRUE(sort_argv.empty());
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(file("ITEMS.DAT").data())), 0u);
}

TEST_F(MaintReindex, ACopyInAnEarlierSearchDirectoryIsNotUsed) {
  make(3);
  // The file lives in the second directory of the search path; a copy planted in the first
  // must neither ask for the check nor repair this header.
  std::string dat = file("ITEMS.DAT");
  fake.ops().unlink("ITEMS.DAT");
  fake.put("SECOND/ITEMS.DAT", dat);
  fake.put("FIRST/ITEMS.HDR", header);
  setenv("QXPATH", "FIRST;SECOND", 1);
  startup_search_path();
  std::string off = dat;
  off[H_CHECKSUMS] = 0;
  fake.put("SECOND/ITEMS.DAT", off);
  EXPECT_EQ(check_file_header(ref), 1);
  EXPECT_EQ(repair_file_header(ref, true, false), 3);
  fake.put("SECOND/ITEMS.HDR", header);
  EXPECT_EQ(check_file_header(ref), 4);
  unsetenv("QXPATH");
  startup_search_path();
  clear_error();
}

std::vector<std::string> shown_lines;
std::vector<int> exit_kinds;
void keep_line(const std::string& line) { shown_lines.push_back(line); }
void keep_exit(int kind, const char*) { exit_kinds.push_back(kind); }

TEST_F(MaintReindex, TheReindexActionShowsTheLogUnlessProblemsWereFound) {
  make();
  maint_hooks.status_line = keep_line;
  maint_hooks.exit_status = keep_exit;
  set_index_selected(4, 0, true);
  struct { std::string log; int result; std::vector<std::string> lines; std::vector<int> exits; bool kept; } rows[] = {
      {"12:00:00    ITEMS done\r\nENDSORTLOG  \r\n", 0, {"ITEMS done", ""}, {EXIT_OPEN, EXIT_SHOW}, false},
      {"BADORDUP    ITEMS\r\nENDSORTLOG\r\n", 1, {}, {}, true}};
  for (const auto& row : rows) {
    shown_lines.clear();
    exit_kinds.clear();
    boxes.clear();
    sort_log_text = row.log;
    EXPECT_EQ(run_reindex(0, 0), row.result) << row.log;
    EXPECT_EQ(shown_lines, row.lines) << row.log;
    EXPECT_EQ(exit_kinds, row.exits) << row.log;
    EXPECT_EQ(fake.exists(sort_log_name), row.kept) << row.log;
  }
  EXPECT_EQ(boxes, std::vector<int>{20547});  // the log's name shown
}

TEST_F(MaintReindex, TheHeaderCheckOfTheChosenFiles) {
  make(3);
  maint_hooks.status_line = keep_line;
  maint_hooks.exit_status = keep_exit;
  fake.put("filelist.cfg", fixture_filelist({{4, "ITEMS", "Items", "ITEMS"}, {5, "GONE", "Gone", "GONE"}}, 10));
  free_tables();
  ASSERT_EQ(allocate_tables(), 0);
  fake.put("ITEMS.HDR", header);
  std::string bad = file("ITEMS.DAT");
  put_le32(reinterpret_cast<uint8_t*>(bad.data()), 77);
  fake.put("ITEMS.DAT", bad);
  sort_log_text = "ENDSORTLOG\r\n";
  check_headers({4, 5, 4});
  EXPECT_EQ(shown_lines, (std::vector<std::string>{"ITEMS: record counts damaged", "ITEMS: repaired",
                                                   "GONE: cannot be opened or repaired", "ITEMS: header good"}));
  EXPECT_EQ(exit_kinds, (std::vector<int>{EXIT_OPEN, EXIT_SHOW}));
  EXPECT_FALSE(error_pending());
}

TEST_F(MaintReindex, ARepairedFileWhosePathQxsortWouldSplitIsNamedByItsNumber) {
  make(3);
  std::string dat = file("ITEMS.DAT");
  fake.ops().unlink("ITEMS.DAT");
  put_le32(reinterpret_cast<uint8_t*>(dat.data()), 77);  // damaged counts
  // Found along the search path in a directory whose name QXSORT would read as an option.
  const std::string far = "-DATA";
  fake.put(far + "/ITEMS.DAT", dat);
  fake.put(far + "/ITEMS.HDR", header);
  setenv("QXPATH", (far + ";.").c_str(), 1);  // the list and the log are in the current directory
  startup_search_path();
  sort_log_text = "ENDSORTLOG\r\n";
  sort_status = 0;
  EXPECT_EQ(repair_file_header(ref, false, true), 0) << error_number();
  EXPECT_EQ(sort_list, "4\r\n");
  unsetenv("QXPATH");
  startup_search_path();
  clear_error();
}

}  // namespace
}  // namespace qx::test
