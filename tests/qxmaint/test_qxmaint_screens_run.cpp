// The real qxmaint by keys: over the demo installation the reindex screen opens from the main
// menu with a grid row for every file of the file list, and the clean-up screen walks a
// report: the file chosen, its first duplicate group listed; leaving in the middle keeps the
// report. Over installations made with qxdbtool the reindex screen has the real qxsort rebuild
// the indexes chosen in its grid, and the clean-up panes keep a long field on its own row.
// Each run ends with exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxmaint/maint_run.h"

namespace qx::test {
namespace {

class MaintScreensRun : public MaintRun {
 protected:
  // The main menu's item `n` (0 the file list, 1 reindex, 2 clean-up) in a new run.
  void open_from_menu(int n) {
    start();
    main_menu(n);
    p.settle(300, 5000);
  }
};

// The demo installation's file list and CUSTOMER.
class MaintDemoRun : public MaintScreensRun {
 protected:
  void SetUp() override {
    MaintRun::SetUp();
    for (const char* f : {"filelist.cfg", "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2",
                          "CUSTOMER.K3", "CUSTOMER.TAG"})
      dir.write(f, slurp(demo_dir() + "/" + f));
  }
};

TEST_F(MaintDemoRun, TheReindexScreenShowsEveryFile) {
  open_from_menu(1);
  ASSERT_TRUE(p.wait_for_text("Indexes to rebuild")) << p.screen_text();
  std::string screen = p.screen_text();
  for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"})
    EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
  EXPECT_NE(p.row_text(0).find("Reindex"), std::string::npos) << p.row_text(0);
  leave();
}

TEST_F(MaintDemoRun, TheCleanUpScreenListsTheFirstGroupAndLeavingKeepsTheReport) {
  dir.write("CUSTOMER.BAD", "DUPLICATE, 1, 2\r\n");
  open_from_menu(2);
  ASSERT_TRUE(p.wait_for_text("Clean up which file")) << p.screen_text();
  p.send("\t");
  p.settle(200, 5000);
  p.send("\r");
  ASSERT_TRUE(p.wait_for_text("Duplicate records")) << p.screen_text();
  p.settle(300, 5000);
  // The group list holds records 1 and 2; the status line names the file.
  EXPECT_EQ(p.row_text(4).substr(0, 2), "|1") << p.screen_text();
  EXPECT_EQ(p.row_text(5).substr(0, 2), "|2") << p.screen_text();
  EXPECT_NE(p.screen_text().find("CUSTOMER"), std::string::npos) << p.screen_text();
  leave();
  EXPECT_EQ(slurp(dir.file("CUSTOMER.BAD")), "DUPLICATE, 1, 2\r\n");
}

// An installation made with qxdbtool: the demo's CUSTOMER as file 1 and STOCK as file 5, with
// the records given. STOCK's batch index 3 is empty until qxsort builds it.
class MaintInstallationRun : public MaintScreensRun {
 protected:
  void make_files(const std::string& stock) {
    const std::string src = env("QX_SOURCE") + "/demo/database/";
    ASSERT_EQ(tool_run("create 1 '" + src + "CUSTOMER.DEF'"), 0);
    ASSERT_EQ(tool_run("load 1 '" + src + "CUSTOMER.CSV'"), 0);
    dir.write("STOCK.DEF", kStockDef);
    dir.write("STOCK.CSV", stock);
    ASSERT_EQ(tool_run("create 5 STOCK.DEF"), 0);
    ASSERT_EQ(tool_run("load 5 STOCK.CSV"), 0);
  }
  // The reindex screen with the focus in its grid, on the first file's name: in a new run,
  // or from the main menu of the running one.
  void open_reindex(bool new_run = true) {
    if (new_run) open_from_menu(1);
    else main_menu(1);
    ASSERT_TRUE(p.wait_for_text("Indexes to rebuild")) << p.screen_text();
    p.settle(300, 5000);
    ASSERT_EQ(p.cursor_row(), 5) << p.screen_text();
    ASSERT_EQ(p.cursor_col(), 2) << p.screen_text();
  }
  // The count of chosen indexes on the screen's title line.
  std::string chosen_count() {
    const std::string row = p.row_text(2);
    return row.size() > 60 ? row.substr(60) : "";
  }
};

const char kDistinctGroups[] = "A001,Bolt,G1\nA002,Nut,G2\nA003,Screw,G3\nA004,Pin,G4\n";

// One index by the screen's buttons: Tab walks from the grid through both option lists to the
// buttons, Load reads STOCK's index definitions, Tab comes back round to the grid, Enter on the
// cell of index 3 chooses it, and Reindex has qxsort rebuild it: its log is shown, the screen
// closes, and the batch index finds the records.
TEST_F(MaintInstallationRun, TheReindexButtonsRebuildTheChosenIndexThroughQxsort) {
  make_files(kDistinctGroups);
  ASSERT_EQ(tool_run("find 5 --index 3 --mode eq G2"), 1);
  open_reindex();
  keys({KEY_DOWN});
  EXPECT_EQ(p.cursor_row(), 6) << p.screen_text();
  EXPECT_NE(p.row_text(6).find("STOCK"), std::string::npos) << p.screen_text();
  // Before Load the cells are shaded: Enter chooses nothing.
  keys({KEY_RIGHT, KEY_ENTER});
  EXPECT_EQ(chosen_count(), "0") << p.screen_text();
  keys({KEY_TAB});
  EXPECT_EQ(p.cursor_row(), 19) << p.screen_text();
  EXPECT_EQ(p.cursor_col(), 4) << p.screen_text();
  keys({KEY_TAB});
  EXPECT_EQ(p.cursor_col(), 30) << p.screen_text();
  keys({KEY_TAB});
  EXPECT_EQ(p.cursor_col(), 56) << p.screen_text();
  keys({KEY_DOWN});
  EXPECT_EQ(p.cursor_row(), 20) << p.screen_text();
  keys({KEY_ENTER, KEY_TAB});
  EXPECT_EQ(p.cursor_row(), 6) << p.screen_text();
  keys({KEY_RIGHT, KEY_RIGHT, KEY_ENTER});
  EXPECT_EQ(chosen_count(), "1") << p.screen_text();
  keys({KEY_TAB, KEY_TAB, KEY_TAB, KEY_UP});
  EXPECT_EQ(p.cursor_row(), 19) << p.screen_text();
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("the index rebuild has ended", 60000)) << p.screen_text();
  const std::string shown = p.screen_text();
  keys({KEY_ENTER});
  p.settle(300, 5000);
  EXPECT_EQ(p.screen_text().find("Indexes to rebuild"), std::string::npos) << p.screen_text();
  // Opened again, the screen starts afresh in its grid; Esc closes it. Each closing ended the
  // screen's own run: one Alt+F4 in the main window ends the program.
  open_reindex(false);
  EXPECT_EQ(chosen_count(), "0") << p.screen_text();
  keys({KEY_ESC});
  EXPECT_EQ(p.screen_text().find("Indexes to rebuild"), std::string::npos) << p.screen_text();
  p.send(KEY_ALT_F4);
  EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
  // The log's lines without their first word.
  EXPECT_NE(shown.find("STOCK: index 3 rebuilt"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ENDSORTLOG"), std::string::npos) << shown;
  EXPECT_EQ(tool_run("find 5 --index 3 --mode eq G2"), 0);
  EXPECT_EQ(verify(5), "");
  EXPECT_FALSE(dir.exists("STOCK.BAD"));
}

// Every index of a file by the pull-down: F10 opens the screen's own bar, whose Reindex is
// shaded until an index is chosen; Load row reads the row's definitions so that the undefined
// index 4 stays shaded, Blank chooses indexes 1 to 3, and Reindex has qxsort rebuild the whole
// file with its data check. CUSTOMER, not chosen, is left as it was.
TEST_F(MaintInstallationRun, ThePullDownRebuildsEveryIndexOfAFile) {
  make_files(kDistinctGroups);
  const std::string customer_k1 = dir.read("CUSTOMER.K1");
  open_reindex();
  keys({KEY_DOWN, KEY_F10});
  EXPECT_NE(p.row_text(1).find("Options"), std::string::npos) << p.screen_text();
  // With nothing chosen Reindex is shaded: Enter leaves the pull-down open, Esc closes it.
  keys({KEY_ENTER, KEY_ENTER});
  EXPECT_NE(p.screen_text().find("Load row"), std::string::npos) << p.screen_text();
  keys({KEY_ESC});
  EXPECT_EQ(p.screen_text().find("Load row"), std::string::npos) << p.screen_text();
  EXPECT_EQ(p.cursor_row(), 6) << p.screen_text();
  keys({KEY_F10, KEY_ENTER, KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(p.cursor_row(), 6) << p.screen_text();
  for (int c = 0; c < 4; ++c) keys({KEY_RIGHT, " "});
  EXPECT_EQ(chosen_count(), "3") << p.screen_text();
  keys({KEY_F10, KEY_ENTER, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("the index rebuild has ended", 60000)) << p.screen_text();
  const std::string shown = p.screen_text();
  keys({KEY_ENTER});
  leave();
  for (const char* line : {"STOCK: index 1 rebuilt", "STOCK: index 2 rebuilt", "STOCK: index 3 rebuilt"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  EXPECT_EQ(shown.find("CUSTOMER:"), std::string::npos) << shown;
  EXPECT_EQ(tool_run("find 5 --index 3 --mode eq G4"), 0);
  EXPECT_EQ(tool_run("find 5 --index 2 --mode ge Nut"), 0);
  EXPECT_EQ(verify(5), "");
  EXPECT_EQ(dir.read("CUSTOMER.K1"), customer_k1);
}

// A record whose NAME line is wider than the pane: the line is cut at the pane's edge, the
// next field's line keeps its own row, and the line's end is reached by scrolling the pane.
TEST_F(MaintInstallationRun, TheCleanUpPanesKeepALongFieldOnOneRow) {
  make_files("A001,Hexagon socket bolts,G1\nA002,Hexagon socket nuts,G1\n");
  dir.write("STOCK.BAD", "DUPLICATE, 1, 2\r\n");
  open_from_menu(2);
  ASSERT_TRUE(p.wait_for_text("Clean up which file")) << p.screen_text();
  keys({KEY_DOWN, KEY_TAB, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Duplicate records")) << p.screen_text();
  p.settle(300, 5000);
  EXPECT_NE(p.row_text(4).find("CODE            A001"), std::string::npos) << p.screen_text();
  EXPECT_NE(p.row_text(5).find("NAME            Hexagon socket b"), std::string::npos) << p.screen_text();
  EXPECT_EQ(p.row_text(5).find("bolts"), std::string::npos) << p.screen_text();
  EXPECT_NE(p.row_text(6).find("GRP             G1"), std::string::npos) << p.screen_text();
  // In pane 1, End on the NAME line scrolls both panes to the line's end.
  keys({KEY_TAB, KEY_UP, KEY_UP, "\x1b[F"});
  EXPECT_EQ(p.cursor_row(), 5) << p.screen_text();
  const std::string row = p.row_text(5);
  ASSERT_NE(row.find("Hexagon socket bolts"), std::string::npos) << p.screen_text();
  EXPECT_NE(row.find("Hexagon socket bolts", row.find("bolts")), std::string::npos) << p.screen_text();
  leave();
  EXPECT_EQ(dir.read("STOCK.BAD"), "DUPLICATE, 1, 2\r\n");
}

}  // namespace
}  // namespace qx::test
