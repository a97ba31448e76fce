// The real qxrun running programs nested (command 73) and loading new code (group 18): the
// parent's variables, indicators, windows and files come back after a child that changed
// them, the file modes 0 to 4, a STOP inside a user function of the child, endless
// self-nesting ending with error 89, and new code over the first program's pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

constexpr const char* kEsc = "\x1b";

void copy_database(const QxrunInstallation& inst) {
  for (const char* f : {"filelist.cfg", "CUSTOMER.DAT", "CUSTOMER.K1", "CUSTOMER.K2",
                        "CUSTOMER.K3", "ORDERS.DAT", "ORDERS.K1", "ORDERS.K2", "ORDERS.K3"})
    inst.copy_demo_file(f);
}

// The child changes the parent's variable 200, indicator 40 and page, writes its own window
// and opens ORDERS as file 2; it waits in its window. The parent then finds its own state,
// redraws its page (whose text is read from its program file again) and counts in variable
// 126 what it sees.
TEST(QxrunNested, TheParentComesBackAsItWas) {
  QxrunInstallation inst;
  copy_database(inst);
  ASSERT_TRUE(inst.add_program(
      "C",
      "program C\n"
      "page X origin 255 255\n|CHILD ____ ?_\nwindow CW text\nwindow CQ text\nendpage\n"
      "move 99, %200\nmove 0, ?40\nmove 5, %9\n"
      "move.s \"kid\", #CW\n"
      "page.show *X\n"
      "cmd 384 2, 1\n"
      "move.i field.n(2,1), %201\n"
      "window.enter #CQ, -\n"
      "stop\n"));
  ASSERT_TRUE(inst.add_program(
      "P",
      "program P\nrevision 29\n"
      "errorlabel @h\n"
      "page M disk origin 255 255\n|Parent: ______ N: ____ ?_\n"
      "window PW text\nwindow PN num 0\nwindow Q text\nendpage\n"
      "move.s \"mine\", #PW\n"
      "move 42, %200\n"
      "move 1, ?40\n"
      "cmd 384 1, 1\n"
      "page.show *M\n"
      "run \"C\", 0\n"
      "move 0, %9\n"
      "page.show *M\n"
      "move %200, #PN\n"
      "move %200, %125\n"
      "inc %126, 0 if 40\n"
      "move.i field.n(1,1), %201\n"    // the parent's file is open
      "move.i field.n(2,1), %201\n"    // the child's is not: error 72, counted
      "move %81, %202\n"
      "inc %126, 0 if !0\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@h:\ninc %126, 9\nclearerr\nreturn\n"));
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"P"}));
  ASSERT_TRUE(pty.wait_for_text("CHILD kid")) << pty.screen_text();
  pty.settle(150);
  pty.send(kEsc);
  ASSERT_TRUE(pty.wait_for_text("Parent: mine")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(0), "Parent: mine   N:   42 ?_");
  EXPECT_EQ(pty.screen_text().find("CHILD"), std::string::npos);
  pty.send(kEsc);
  EXPECT_EQ(pty.wait_exit(), 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 42);
  EXPECT_EQ(w[2], 1 + 1 + 1);  // indicator 40 back, one error 72 trapped, then the last inc
}

// The file modes: the child opens ORDERS as file 2; afterwards the parent counts its read
// errors on its own file 1 (variable 125) and on file 2 (variable 126).
TEST(QxrunNested, FileModes) {
  const struct { int mode; int parent_errors, child_file_errors; } cases[] = {
      {0, 0, 1},  // an empty table for the child, the parent's back afterwards
      {1, 0, 0},  // shared: what the child opened stays open
      {2, 0, 1},  // shared, and what the child opened is closed
      {3, 0, 1},  // shared, and what the child opened is closed
      {4, 0, 1},  // the channels kept, the files as mode 0
  };
  for (const auto& c : cases) {
    QxrunInstallation inst;
    copy_database(inst);
    ASSERT_TRUE(inst.add_program("C", "program C\ncmd 384 2, 1\nstop\n"));
    ASSERT_TRUE(inst.add_program(
        "P",
        "program P\n"
        "errorlabel @h\n"
        "cmd 384 1, 1\n"
        "run \"C\", " + std::to_string(c.mode) + "\n"
        "move 1, %210\nmove.i field.n(1,1), %201\n"
        "move 2, %210\nmove.i field.n(2,1), %201\n"
        "stop\n"
        "@h:\nind 61 eq.i %210, 1\ninc %125, 0 if 61\ninc %126, 0 if !61\nclearerr\nreturn\n"));
    PROGRAM_RUN_T r = inst.run({"P"});
    EXPECT_EQ(r.code, 223);
    std::vector<int> w = inst.mailbox();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], c.parent_errors) << "mode " << c.mode;
    EXPECT_EQ(w[2], c.child_file_errors) << "mode " << c.mode;
  }
}

// A STOP inside a user function that an expression of the child calls ends the child (it
// opens no file after it); the parent goes on.
TEST(QxrunNested, StopInAUserFunction) {
  QxrunInstallation inst;
  copy_database(inst);
  ASSERT_TRUE(inst.add_program(
      "C",
      "program C\n"
      "expr F i\n call.i @f\n output.i\nend\n"
      "move.i $F, %201\n"
      "cmd 384 2, 1\n"
      "stop\n"
      "@f:\nstop\n"));
  ASSERT_TRUE(inst.add_program(
      "P",
      "program P\nerrorlabel @h\n"
      "run \"C\", 1\n"
      "move.i field.n(2,1), %201\n"
      "inc %125, 0\n"
      "stop\n"
      "@h:\ninc %126, 0\nclearerr\nreturn\n"));
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 1);  // the parent went on after the child
  EXPECT_EQ(w[2], 1);  // file 2 was never opened
}

// A program that runs itself nested without end stops with error 89 before the machine stack
// runs out (a stack of 1 MB makes that come before the byte stack's swap file is full): the
// fatal stop, exit code 223.
TEST(QxrunNested, EndlessSelfNesting) {
  QxrunInstallation inst;
  ASSERT_TRUE(inst.add_program("R", "program R\ninc %200, 0\nrun \"R\", 0\nstop\n"));
  PROGRAM_RUN_T r = inst.run({"R"}, {}, 1024 * 1024);
  EXPECT_EQ(r.code, 223);
  EXPECT_NE(plain_text(r.out).find("<< STATUS 89 >>"), std::string::npos) << plain_text(r.out);
}

// Group 18: a missing file (31), a bad format mark (35) and a short file (30) leave the
// program running; new code then runs at its instruction 1 over the first program's page
// (its non-resident text read from the first file), windows and image buffer.
TEST(QxrunNested, LoadCode) {
  QxrunInstallation inst;
  auto form = [](const std::string& word) {
    return "page M disk origin 255 255\n|" + word + " ____ ?_ ___ ___ ___\n"
           "window W text\nwindow Q text\nwindow E1 num 0\nwindow E2 num 0\nwindow E3 num 0\n"
           "endpage\n";
  };
  ASSERT_TRUE(inst.add_program("BAD", "program BAD\nmark 2\nstop\n", true));
  ASSERT_TRUE(inst.add_program("SHORT", "program SHORT\nstop\n"));
  inst.files().write("SHORT.VRX", inst.files().read("SHORT.VRX").substr(0, 100));
  ASSERT_TRUE(inst.add_program(
      "Q", "program Q\n" + form("SECOND") +
               "move 0, %9\n"
               "page.show 1\n"
               "move.s \"new\", #W\n"
               "window.enter #Q, -\n"
               "stop\n"));
  ASSERT_TRUE(inst.add_program(
      "P", "program P\nerrorlabel @h\n" + form("FIRST") +
               "page.show *M\n"
               "loadcode \"NOPE\"\nmove %5, #E1\n"
               "loadcode \"BAD\"\nmove %5, #E2\n"
               "loadcode \"SHORT\"\nmove %5, #E3\n"
               "loadcode \"Q\"\n"
               "move.s \"old\", #W\n"  // never runs: Q's code goes on at its instruction 1
               "stop\n"
               "@h:\nclearerr\nreturn\n"));
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"P"}));
  ASSERT_TRUE(pty.wait_for_text("new")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(0), "FIRST new  ?_  31  35  30");
  pty.send(kEsc);
  EXPECT_EQ(pty.wait_exit(), 223);
}

}  // namespace
}  // namespace qx::test
