// The process seam and the file seam's additions for the operating-system commands: children
// with their exit status, signal defaults and a quiet standard error; a rename that never
// replaces; free space of a directory or a mapped drive.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/tempdir.h"

using namespace qx::plat;
using qx::test::TempDir;

namespace {

int shell(const std::string& text, int quiet = 0) {
  return process_ops().spawn_wait("/bin/sh", {"sh", "-c", text}, quiet);
}

}  // namespace

TEST(PlatProcess, ExitStatusSignalAndFailure) {
  EXPECT_EQ(shell("exit 0"), 0);
  EXPECT_EQ(shell("exit 3"), 3);
  EXPECT_EQ(shell("kill -TERM $$"), 128 + SIGTERM);
  EXPECT_EQ(process_ops().spawn_wait("/nonexistent/program", {"program"}, 0), -1);
}

// A child starts with every signal at its default and none blocked, whatever the parent
// ignores or holds back; the parent keeps its own.
TEST(PlatProcess, ChildGetsDefaultSignals) {
  struct sigaction old_int, old_pipe, ign {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ign, &old_int);
  sigaction(SIGPIPE, &ign, &old_pipe);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  // The C library keeps its own two real-time signals (32 and 33) out of reach: signals 1 to
  // 31 are looked at.
  EXPECT_EQ(shell("i=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status); "
                  "b=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/self/status); "
                  "[ $((0x$i & 0x7fffffff)) -eq 0 ] && [ $((0x$b & 0x7fffffff)) -eq 0 ]"),
            0);
  struct sigaction now;
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
}

// Quiet: the child's standard error is /dev/null; the parent's descriptor 2 stays the file it
// was.
TEST(PlatProcess, QuietStandardErrorIsTheChildsOnly) {
  struct stat before, after;
  ASSERT_EQ(fstat(2, &before), 0);
  EXPECT_EQ(shell("[ \"$(readlink /proc/self/fd/2)\" = /dev/null ]", 1), 0);
  EXPECT_NE(shell("[ \"$(readlink /proc/self/fd/2)\" = /dev/null ]", 0), 0);
  ASSERT_EQ(fstat(2, &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST(PlatProcess, FakeRecords) {
  FakeProcesses fake;
  fake.install();
  fake.status = 7;
  EXPECT_EQ(shell("anything", 1), 7);
  EXPECT_EQ(process_ops().replace_with("/bin/sh", {"sh"}), -ENOENT);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].argv, (std::vector<std::string>{"sh", "-c", "anything"}));
  EXPECT_EQ(fake.calls[0].quiet_stderr, 1);
  EXPECT_TRUE(fake.calls[1].exec);
  fake.uninstall();
  EXPECT_EQ(shell("exit 4"), 4);
}

// Onto an existing file, in any case, the rename is refused and both files stay as they were;
// onto a new name it renames.
TEST(PlatFiles, RenameWithoutReplacing) {
  TempDir t;
  t.write("OLD.TXT", "old");
  t.write("Taken.txt", "taken");
  const FILE_OPS_T& linux = linux_file_ops();
  FakeFiles fake;
  fake.install();
  fake.put("OLD.TXT", "old");
  fake.put("Taken.txt", "taken");
  struct {
    const FILE_OPS_T* f;
    std::string dir;
  } seams[] = {{&linux, t.path() + "/"}, {&fake.ops(), ""}};
  for (const auto& s : seams) {
    std::string old_name = s.dir + "old.txt";
    EXPECT_EQ(s.f->rename_noreplace(old_name.c_str(), (s.dir + "TAKEN.TXT").c_str()), -EEXIST);
    EXPECT_EQ(s.f->kind(old_name.c_str()), KIND_REGULAR);
    EXPECT_EQ(s.f->rename_noreplace(old_name.c_str(), (s.dir + "new.txt").c_str()), 0);
    EXPECT_EQ(s.f->kind(old_name.c_str()), KIND_NONE);
    EXPECT_EQ(s.f->kind((s.dir + "new.txt").c_str()), KIND_REGULAR);
  }
  EXPECT_EQ(t.read("Taken.txt"), "taken");
  EXPECT_EQ(t.read("new.txt"), "old");
  std::string bytes;
  EXPECT_TRUE(fake.get("taken.txt", &bytes));
  EXPECT_EQ(bytes, "taken");
}

TEST(PlatFiles, FreeSpace) {
  TempDir t;
  const FILE_OPS_T& f = linux_file_ops();
  int64_t bytes = -1;
  EXPECT_EQ(f.free_space(t.path().c_str(), &bytes), 0);
  EXPECT_GT(bytes, 0);
  setenv("QXDRIVE_Q", t.path().c_str(), 1);
  int64_t by_drive = -1;
  EXPECT_EQ(f.free_space("Q:", &by_drive), 0);
  EXPECT_GT(by_drive, 0);
  unsetenv("QXDRIVE_Q");
  EXPECT_EQ(f.free_space("Q:", &by_drive), -ENOTDIR);
  EXPECT_EQ(f.free_space("", &bytes), 0);
}
