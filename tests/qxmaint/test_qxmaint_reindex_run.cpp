// The real qxmaint driven by keys over an installation made with qxdbtool: the file list's
// header check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// The byte sequences an xterm sends for these keys, matching the TERM=xterm that start() sets.
const char F10[] = "\x1b[21~", DOWN[] = "\x1b[B", RIGHT[] = "\x1b[C", ENTER[] = "\r", ALT_F4[] = "\x1b[1;3S";

const char kStock[] = "A001,Bolt,G1\nA002,Nut,G1\nA003,Screw,G2\nA004,Pin,G2\n";

class MaintReindexRun : public ::testing::Test {
 protected:
  // Builds the installation afresh for each test. The demo files take numbers 1 to 3 in the order
  // of the loop and STOCK takes 5, so STOCK is the fourth entry although its number is 5.
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
      dir.write(f, slurp(demo_dir() + "/" + f));
    const std::string src = env("QX_SOURCE") + "/demo/database/";
    int n = 1;
    for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"}) {
      ASSERT_EQ(tool_run("create " + std::to_string(n) + " '" + src + name + ".DEF'"), 0);
      ASSERT_EQ(tool_run("load " + std::to_string(n) + " '" + src + name + ".CSV'"), 0);
      ++n;
    }
    dir.write("STOCK.DEF", kStockDef);
    dir.write("STOCK.CSV", kStock);
    ASSERT_EQ(tool_run("create 5 STOCK.DEF"), 0);
    ASSERT_EQ(tool_run("load 5 STOCK.CSV"), 0);
  }
  int tool_run(const std::string& args) { return run_tool(dir.path(), args); }
  void start() {
    std::vector<std::string> environment{"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                         "PATH=/usr/bin:/bin", "QXPATH=" + dir.path(), "TERM=xterm"};
    ASSERT_TRUE(p.start({program_path("qxmaint")}, environment, dir.path()));
    ASSERT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
    p.settle(300, 5000);
  }
  // Sends one key at a time and lets the screen settle after it, so that each key meets the window
  // the previous one opened.
  void keys(std::initializer_list<const char*> list) {
    for (const char* k : list) {
      p.send(k);
      p.settle(150, 5000);
    }
  }
  // F10 and Enter open the first pull-down on its first item, and `k` Downs move on from there:
  // main_menu(0) sends none and takes the first item.
  void main_menu(int k) {
    keys({F10, ENTER});
    for (int i = 0; i < k; ++i) keys({DOWN});
    keys({ENTER});
  }
  // The first Alt+F4 closes the file list and the second ends the program from its main window, so
  // call this with no dialog open.
  void leave() {
    keys({ALT_F4, ALT_F4});
    EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
    EXPECT_EQ(p.screen_text().find("Internal Error"), std::string::npos) << p.screen_text();
  }
  TempDir dir, runtime;
  // Declared after the directories, so it is destroyed before them.
  PtyProgram p;
};

// The header check from the file list over the current file reports it in the exit-status
// window.
TEST_F(MaintReindexRun, TheHeaderCheckReportsTheCurrentFile) {
  start();
  main_menu(0);
  ASSERT_TRUE(p.wait_for_text("Stock")) << p.screen_text();
  // Three Downs from the first entry, CUSTOMER, pass ORDERS and ORDLINE and stop on STOCK.
  keys({DOWN, DOWN, DOWN});
  keys({F10, RIGHT, ENTER});
  // The header check is item 9 of the second pull-down, counted from 0; an item added above it
  // changes this count.
  for (int i = 0; i < 9; ++i) keys({DOWN});
  keys({ENTER});
  ASSERT_TRUE(p.wait_for_text("Check the headers of the selected files?")) << p.screen_text();
  keys({ENTER});
  ASSERT_TRUE(p.wait_for_text("STOCK: header good")) << p.screen_text();
  keys({ENTER});
  leave();
  EXPECT_EQ(tool_run("verify 5"), 0);
}

}  // namespace
}  // namespace qx::test
