// The real qxrun running the operating-system commands: hostile names erased, copied and
// renamed with no shell ever seeing them; children run and come back with their status,
// QXRUN's standard error untouched and the signals at their defaults; the hand-over that
// replaces qxrun after everything written is on disk, the terminal given back.
#include <sys/stat.h>
#include <termios.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/runtime/support/qxinstall.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

TEST(QxrunSystem, HostileNamesNeverReachAShell) {
  QxrunInstallation inst;
  inst.files().write("a;touch pwned", "one");
  inst.files().write("src.txt", "source");
  inst.files().write("keep.txt", "kept");
  inst.add_program("P",
                   "program P\n"
                   "cmd 705 \"a;touch pwned\"\n"
                   "move %12, %125\n"
                   "cmd 709 \"src.txt\", \"$(touch pwned)\"\n"
                   "move %12, %126\n"
                   "cmd 706 \"keep.txt\", \"$(touch pwned)\"\n"  // onto an existing file
                   "inc %126, 0 if !0\n"
                   "move %12, %200\n"
                   "cmd 706 \"src.txt\", \"`touch pwned`|x\"\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_FALSE(inst.files().exists("pwned"));
  EXPECT_FALSE(inst.files().exists("a;touch pwned"));
  EXPECT_EQ(inst.files().read("$(touch pwned)"), "source");
  EXPECT_EQ(inst.files().read("keep.txt"), "kept");
  EXPECT_EQ(inst.files().read("`touch pwned`|x"), "source");
  EXPECT_FALSE(inst.files().exists("src.txt"));
  EXPECT_EQ(inst.words(), (std::vector<int>{0, 1}));
}

// 716 of "exit 3" gives 3; a later child finds QXRUN's standard error still on its own pipe,
// not a copy of the standard output, and starts with no signal ignored or blocked.
TEST(QxrunSystem, RunAndComeBack) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "cmd 716 \"exit\", \"3\"\n"
                   "move %12, %125\n"
                   "cmd 717 \"readlink\", \"/proc/$PPID/fd/1 /proc/$PPID/fd/2 > fds.txt\"\n"
                   "cmd 716 \"sed\", \"-n '/^Sig[IB]/p' /proc/self/status > sig.txt\"\n"
                   "cmd 716 \"kill\", \"-TERM $$\"\n"
                   "move %12, %126\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.words(), (std::vector<int>{3, 128 + 15}));
  std::string fds = inst.files().read("fds.txt");
  size_t nl = fds.find('\n');
  ASSERT_NE(nl, std::string::npos) << fds;
  EXPECT_NE(fds.substr(0, nl), fds.substr(nl + 1, fds.size() - nl - 2)) << fds;
  std::string sig = inst.files().read("sig.txt");
  for (const char* field : {"SigIgn:", "SigBlk:"}) {
    size_t at = sig.find(field);
    ASSERT_NE(at, std::string::npos) << sig;
    unsigned long long bits = std::strtoull(sig.c_str() + at + std::string(field).size(), nullptr, 16);
    EXPECT_EQ(bits & 0x7FFFFFFFull, 0u) << sig;  // signals 1 to 31
  }
}

// 704 ends the program as at its end (the channel's line is on disk, the mailbox written),
// gives the terminal back and replaces qxrun by the command processor running the text.
TEST(QxrunSystem, HandOver) {
  QxrunInstallation inst;
  inst.add_program("P",
                   "program P\n"
                   "cmd 257 \"out.txt\"\n"
                   "cmd 261 \"record\"\n"
                   "move 42, %125\n"
                   "cmd 704 \"touch\", \"handed.txt\"\n"
                   "move 7, %125\n"
                   "stop\n");
  PtyProgram p;
  p.use_alternate_screen();
  ASSERT_TRUE(p.start({program_path("qxrun"), "P"}, inst.environment(), inst.dir()));
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_TRUE(inst.files().exists("handed.txt"));
  EXPECT_EQ(inst.files().read("out.txt"), "record\r\n");
  EXPECT_EQ(inst.mailbox().size(), 5u);
  EXPECT_EQ(inst.words()[0], 42);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
}

// A hand-over without a command ends qxrun with exit code 0; the exit status of the command
// processor is the process's.
TEST(QxrunSystem, HandOverWithoutACommand) {
  for (const char* program : {"\" \", \" \"", "\"\", \"\"", "\"\", \"!\""}) {
    QxrunInstallation inst;
    inst.add_program("P", std::string("program P\ncmd 715 ") + program + "\nstop\n");
    PROGRAM_RUN_T r = inst.run({"P"});
    EXPECT_EQ(r.code, 0) << program << r.out;
  }
  QxrunInstallation inst;
  inst.add_program("P", "program P\ncmd 715 \"exit\", \"5\"\nstop\n");
  EXPECT_EQ(inst.run({"P"}).code, 5);
}

// 704 inside a nested run runs the command and comes back, as 716 does, and ends the nested
// program: its next instruction does not run, the parent goes on.
TEST(QxrunSystem, HandOverInsideANestedRun) {
  QxrunInstallation inst;
  inst.add_program("C",
                   "program C\n"
                   "cmd 257 \"child.txt\"\n"
                   "cmd 261 \"before\"\n"
                   "cmd 704 \"touch\", \"nested.txt\"\n"
                   "cmd 261 \"after\"\n"
                   "stop\n");
  inst.add_program("P",
                   "program P\n"
                   "run \"C\", 0\n"
                   "inc %125, 0\n"
                   "move %81, %126\n"
                   "stop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_TRUE(inst.files().exists("nested.txt"));
  EXPECT_EQ(inst.files().read("child.txt"), "before\r\n");
  EXPECT_EQ(inst.words(), (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace qx::test
