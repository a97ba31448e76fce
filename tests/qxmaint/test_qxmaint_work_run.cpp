// The real qxmaint driven by keys over an installation made with qxdbtool: the clean-up screen
// over a report that the real qxsort wrote, and the file list's work on a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/qxmaint/maint_run.h"

namespace qx::test {
namespace {

const char *const ESC = KEY_ESC, *const DOWN = KEY_DOWN, *const ENTER = KEY_ENTER, *const TAB = KEY_TAB;

// STOCK's first three records share their group, which the batch index 3 holds: the engine
// stores them, a full check by qxsort reports them.
const char kStock[] = "A001,Bolt,G1\nA002,Nut,G1\nA003,Screw,G1\nA004,Pin,G2\n";

class MaintWorkRun : public MaintRun {
 protected:
  void SetUp() override {
    MaintRun::SetUp();
    const std::string src = env("QX_SOURCE") + "/demo/database/";
    int n = 1;
    for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"}) {
      ASSERT_EQ(tool_run("create " + std::to_string(n) + " '" + src + name + ".DEF'"), 0);
      ASSERT_EQ(tool_run("load " + std::to_string(n) + " '" + src + name + ".CSV'"), 0);
      ++n;
    }
  }
  // STOCK as file 5 with the compression named.
  void make_stock(const std::string& compression) {
    std::string def = kStockDef;
    def.replace(def.find("NONE"), 4, compression);
    dir.write("STOCK.DEF", def);
    dir.write("STOCK.CSV", kStock);
    ASSERT_EQ(tool_run("create 5 STOCK.DEF"), 0);
    ASSERT_EQ(tool_run("load 5 STOCK.CSV"), 0);
  }
  // A run of the real qxsort over file n: a full check writes its .BAD report.
  void sort_check(int n, const std::vector<std::string>& more = {}) {
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"};
    o.timeout_ms = 60000;
    std::vector<std::string> argv{program_path("qxsort"), "-c", "-q", std::to_string(n)};
    argv.insert(argv.end(), more.begin(), more.end());
    ASSERT_EQ(run_program(argv, dir.path(), o).code, 0);
  }
  // The file list with STOCK, its fourth line, current.
  void open_list_at_stock() {
    main_menu(0);
    ASSERT_TRUE(p.wait_for_text("Stock")) << p.screen_text();
    keys({DOWN, DOWN, DOWN});
  }
  // Entries item `item` over an uncompressed STOCK, its question answered Enter; the program
  // left once the results window shows `result`.
  void confirmed_on_stock(int item, const char* question, const char* result) {
    make_stock("NONE");
    start();
    open_list_at_stock();
    entries(item);
    ASSERT_TRUE(p.wait_for_text(question)) << p.screen_text();
    keys({ENTER});
    ASSERT_TRUE(p.wait_for_text(result)) << p.screen_text();
    keys({ENTER});
    leave();
  }
};

// The first group, records 1 to 3, walked by keys: the file chosen closes the file choice and
// lists the group with the selected and the current record shown in the two panes, record 2
// selected is kept (Tab passes both record panes to the buttons) and records 1 and 3 are
// deleted with their keys; with no group left the report is deleted.
TEST_F(MaintWorkRun, TheCleanUpKeepsTheChosenRecordOfAGroupAndDeletesTheOthers) {
  make_stock("NONE");
  sort_check(5);
  ASSERT_EQ(dir.read("STOCK.BAD"), "DUPLICATE, 1, 2\r\nDUPLICATE, 2, 3\r\n");
  start();
  main_menu(2);
  ASSERT_TRUE(p.wait_for_text("Clean up which file")) << p.screen_text();
  keys({DOWN, DOWN, DOWN, TAB, ENTER});
  ASSERT_TRUE(p.wait_for_text("Duplicate records")) << p.screen_text();
  p.settle(300, 5000);
  EXPECT_EQ(p.screen_text().find("Clean up which file"), std::string::npos) << p.screen_text();
  for (int row : {4, 5, 6}) EXPECT_EQ(p.row_text(row).substr(0, 2), "|" + std::to_string(row - 3)) << p.screen_text();
  // Both panes start on record 1, a line per field; Down moves pane 2 to record 2. Rows are
  // matched as text: the cells left of the panes may hold characters of more than one byte.
  const std::string code = "CODE            A001";
  const std::string row = p.row_text(4);
  ASSERT_NE(row.find(code), std::string::npos) << p.screen_text();
  EXPECT_NE(row.find(code, row.find(code) + code.size()), std::string::npos) << p.screen_text();
  keys({DOWN});
  const std::string moved = p.row_text(4);
  EXPECT_NE(moved.find("CODE            A002"), std::string::npos) << p.screen_text();
  EXPECT_LT(moved.find(code), moved.find("CODE            A002")) << p.screen_text();
  keys({" ", TAB, TAB, TAB});
  EXPECT_EQ(p.cursor_row(), 20) << p.screen_text();
  keys({ENTER});
  ASSERT_TRUE(p.wait_for_text("STOCK is clean: its report was deleted")) << p.screen_text();
  keys({ENTER});
  leave();
  EXPECT_FALSE(dir.exists("STOCK.BAD"));
  const std::string records = run_program({tool(), "dump", "5", "--recnum"}, dir.path(), RUN_OPTIONS_T()).out;
  EXPECT_EQ(records, "2,A002,Nut,G1\n4,A004,Pin,G2\n");
  // The online index 1 no longer finds the deleted records; the batch index 3, which the
  // clean-up leaves to QXSORT, is rebuilt, and then every index agrees with the records.
  EXPECT_EQ(run_tool(dir.path(), "find 5 --index 1 --mode eq A001"), 1);
  EXPECT_EQ(run_tool(dir.path(), "find 5 --index 1 --mode eq A002"), 0);
  sort_check(5, {"-i", "3"});
  EXPECT_EQ(verify(5), "");
}

// STOCK emptied from the file list: its records are gone and every index agrees.
TEST_F(MaintWorkRun, EmptyingFromTheFileListLeavesASoundEmptyFile) {
  confirmed_on_stock(6, "Empty the selected data files?", "STOCK emptied");
  EXPECT_EQ(records(5), "");
  EXPECT_EQ(verify(5), "");
}

// The header check from the file list over the current file reports it in the exit-status
// window.
TEST_F(MaintWorkRun, TheHeaderCheckReportsTheCurrentFile) {
  confirmed_on_stock(9, "Check the headers of the selected files?", "STOCK: header good");
  EXPECT_EQ(verify(5), "");
}

// The recompress dialog by keys: the focus starts on the method, Tab passes to the directory
// (the work directory QXWORKDIR names, shown with its "\\"), Down to the buttons; Esc cancels
// the dialog and leaves the file as it was. Opened again, OK runs the recompression over STOCK:
// a file made CUSTOM starts with the STANDARD table, so it is refused, reported, and left sound,
// with nothing left in the work directory or beside it.
TEST_F(MaintWorkRun, TheRecompressDialogIsCancelledAndConfirmedByKeys) {
  make_stock("CUSTOM");
  const std::string before = records(5), data = dir.read("STOCK.DAT");
  ASSERT_EQ(before, "1,A001,Bolt,G1\n2,A002,Nut,G1\n3,A003,Screw,G1\n4,A004,Pin,G2\n");
  TempDir work;
  start({"QXWORKDIR=" + work.path()});
  open_list_at_stock();
  entries(7);
  ASSERT_TRUE(p.wait_for_text("Recompress files")) << p.screen_text();
  EXPECT_EQ(p.cursor_row(), 15) << p.screen_text();
  p.settle(300, 5000);
  EXPECT_NE(p.screen_text().find(work.path() + "\\"), std::string::npos) << p.screen_text();
  keys({ESC});
  p.settle(300, 5000);
  EXPECT_EQ(p.screen_text().find("Recompress files"), std::string::npos) << p.screen_text();
  EXPECT_EQ(dir.read("STOCK.DAT"), data);

  entries(7);
  ASSERT_TRUE(p.wait_for_text("Recompress files")) << p.screen_text();
  keys({TAB});
  EXPECT_EQ(p.cursor_row(), 17) << p.screen_text();
  keys({DOWN});
  EXPECT_EQ(p.cursor_row(), 19) << p.screen_text();
  keys({ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  p.settle(300, 5000);
  const std::string shown = p.screen_text();
  keys({ENTER});
  leave();
  EXPECT_NE(shown.find("File is not custom-compressed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("STOCK not recompressed"), std::string::npos) << shown;
  EXPECT_EQ(records(5), before);
  EXPECT_EQ(dir.read("STOCK.DAT"), data);
  EXPECT_EQ(verify(5), "");
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  // The shown "\\" ends the directory: no work file took it into its own name beside it.
  const std::filesystem::path shown_dir(work.path());
  for (const auto& f : std::filesystem::directory_iterator(shown_dir.parent_path()))
    EXPECT_NE(f.path().filename().string().rfind(shown_dir.filename().string() + "\\", 0), 0u) << f.path();
}

// The convert dialog by keys over a file of the current layout: OK reaches the conversion,
// which reports the file as not converted and leaves it as it was.
TEST_F(MaintWorkRun, TheConvertDialogIsConfirmedByKeys) {
  make_stock("NONE");
  const std::string before = records(5), data = dir.read("STOCK.DAT");
  start();
  open_list_at_stock();
  entries(8);
  ASSERT_TRUE(p.wait_for_text("Convert files")) << p.screen_text();
  keys({TAB, DOWN});
  EXPECT_EQ(p.cursor_row(), 19) << p.screen_text();
  keys({ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  p.settle(300, 5000);
  const std::string shown = p.screen_text();
  keys({ENTER});
  leave();
  EXPECT_NE(shown.find("STOCK not converted"), std::string::npos) << shown;
  EXPECT_EQ(records(5), before);
  EXPECT_EQ(dir.read("STOCK.DAT"), data);
  EXPECT_EQ(verify(5), "");
}

}  // namespace
}  // namespace qx::test
