// The real qxmaint driven by keys over an installation made with qxdbtool: the clean-up screen
// over a report that the real qxsort wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

const char F10[] = "\x1b[21~", DOWN[] = "\x1b[B", ENTER[] = "\r", TAB[] = "\t", ALT_F4[] = "\x1b[1;3S";

// STOCK's first three records share their group, which the batch index 3 holds: the engine
// stores them, a full check by qxsort reports them.
const char kStock[] = "A001,Bolt,G1\nA002,Nut,G1\nA003,Screw,G1\nA004,Pin,G2\n";

class MaintWorkRun : public ::testing::Test {
 protected:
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
  // A full check of file n by the real qxsort: its .BAD report.
  void sort_check(int n) {
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"};
    o.timeout_ms = 60000;
    ASSERT_EQ(run_program({program_path("qxsort"), "-c", "-q", std::to_string(n)}, dir.path(), o).code, 0);
  }
  void start() {
    ASSERT_TRUE(p.start({program_path("qxmaint")},
                        {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin",
                         "QXPATH=" + dir.path(), "TERM=xterm"},
                        dir.path()));
    ASSERT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
    p.settle(300, 5000);
  }
  void keys(std::initializer_list<const char*> list) {
    for (const char* k : list) {
      p.send(k);
      p.settle(150, 5000);
    }
  }
  // Item k of the main window's File menu.
  void main_menu(int k) {
    keys({F10, ENTER});
    for (int i = 0; i < k; ++i) keys({DOWN});
    keys({ENTER});
  }
  void leave() {
    keys({ALT_F4, ALT_F4});
    EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
    EXPECT_EQ(p.screen_text().find("Internal Error"), std::string::npos) << p.screen_text();
  }
  TempDir dir, runtime;
  PtyProgram p;
};

// Choosing the file closes the file choice and the group's records are listed; the
// screen is left with the report as it was.
TEST_F(MaintWorkRun, ChoosingAFileClosesTheFileChoiceAndListsTheFirstGroup) {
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
  leave();
  EXPECT_EQ(dir.read("STOCK.BAD"), "DUPLICATE, 1, 2\r\nDUPLICATE, 2, 3\r\n");
}

}  // namespace
}  // namespace qx::test
