// The real qxmaint by keys over the demo installation: the reindex screen opens from the
// main menu with a grid row for every file of the file list, and the clean-up screen walks a
// report: the file chosen, its first duplicate group listed; leaving in the middle keeps the
// report. Each run ends with exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

const char* const kF10 = "\x1b[21~";
const char* const kDown = "\x1b[B";
const char* const kAltF4 = "\x1b[1;3S";

class MaintScreensRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT", "filelist.cfg",
                          "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2", "CUSTOMER.K3",
                          "CUSTOMER.TAG"})
      dir.write(f, slurp(demo_dir() + "/" + f));
  }
  // The main menu's item `n` (0 the file list, 1 reindex, 2 clean-up).
  void open_from_menu(int n) {
    ASSERT_TRUE(p.start({program_path("qxmaint")},
                        {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin",
                         "QXPATH=" + dir.path(), "TERM=xterm"},
                        dir.path()));
    ASSERT_TRUE(p.wait_for_text("F10")) << p.screen_text();
    p.settle(300, 5000);
    p.send(kF10);
    p.settle(200, 5000);
    p.send("\r");
    p.settle(200, 5000);
    for (int i = 0; i < n; ++i) p.send(kDown);
    p.send("\r");
    p.settle(300, 5000);
  }
  // Leaves the screen, then the program.
  void leave() {
    p.send(kAltF4);
    p.settle(300, 5000);
    p.send(kAltF4);
    EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
    EXPECT_EQ(p.screen_text().find("Internal Error"), std::string::npos) << p.screen_text();
  }
  TempDir dir, runtime;
  PtyProgram p;
};

TEST_F(MaintScreensRun, TheReindexScreenShowsEveryFile) {
  open_from_menu(1);
  ASSERT_TRUE(p.wait_for_text("Indexes to rebuild")) << p.screen_text();
  std::string screen = p.screen_text();
  for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"})
    EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
  EXPECT_NE(p.row_text(0).find("Reindex"), std::string::npos) << p.row_text(0);
  leave();
}

TEST_F(MaintScreensRun, TheCleanUpScreenListsTheFirstGroupAndLeavingKeepsTheReport) {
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

}  // namespace
}  // namespace qx::test
