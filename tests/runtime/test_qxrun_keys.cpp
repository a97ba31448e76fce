// The real qxrun in a terminal reading the keyboard: prompted input asked again until its
// value can be stored, key reads with and without waiting, and the pause of a page end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

// 320 into an integer: a text that is no number leaves an error, which is shown, and the
// input is asked again; then the value is stored.
TEST(QxrunKeys, PromptedInputAskedAgain) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "cmd 322 \"N? \"\n"
                   "cmd 320 %200, 5\n"
                   "move %200, %125\n"
                   "inc %126, 0\n"
                   "stop\n");
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"P"}));
  ASSERT_TRUE(pty.wait_for_text("N?"));
  pty.send("a+b\r");
  ASSERT_TRUE(pty.wait_for_text("STATUS")) << pty.screen_text();
  pty.settle(2500, 6000);  // the error's pause at the cursor
  pty.send("42\r");
  EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  EXPECT_EQ(inst.words(), (std::vector<int>{42, 1}));
}

// 327 waits for a key: its character into the string and indicator 123; 329 finds none
// waiting: an empty string and indicator 123 clear.
TEST(QxrunKeys, KeyReads) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "string S 5 \"old\"\n"
                   "cmd 322 \"K? \"\n"
                   "cmd 327 $S\n"
                   "cmd 583 $S, %125\n"
                   "inc %126, 0 if 123\n"
                   "cmd 329 $S\n"
                   "cmd 582 $S, %200\n"
                   "ind 50 eq.i %200, 0\n"
                   "inc %126, 0 if 50\n"
                   "inc %126, 0 if !123\n"
                   "stop\n");
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"P"}));
  ASSERT_TRUE(pty.wait_for_text("K?"));
  pty.send("x");
  EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  EXPECT_EQ(inst.words(), (std::vector<int>{'x', 3}));
}

// A page end in mode -1 shows the pause text at the cursor and waits for a key, which goes
// into variable 3; nothing is written to the output for it.
TEST(QxrunKeys, PageEndPause) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "cmd 512 \"out.txt\"\n"
                   "move 10, %25\n"
                   "move -1, %26\n"
                   "move 10, %10\n"
                   "cmd 515 1\n"
                   "move %3, %125\n"
                   "move ?124, %126\n"
                   "stop\n");
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"P"}));
  ASSERT_TRUE(pty.wait_for_text("PLEASE PRESS ANY KEY TO CONTINUE")) << pty.screen_text();
  pty.settle(200);
  EXPECT_EQ(pty.wait_exit(300), -1);  // still waiting
  pty.send("k");
  EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  EXPECT_EQ(inst.words(), (std::vector<int>{'k', 1}));
  EXPECT_EQ(inst.files().read("out.txt"), "");
}

}  // namespace
}  // namespace qx::test
