// The mailbox files in the private directory: a write replaces the words in one step, and the
// files of sessions that have ended (runs without a terminal name them after the session id)
// are removed when the next mailbox is made.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/envtab.h"
#include "platform/mailbox.h"
#include "tests/support/tempdir.h"

using namespace qx::plat;

TEST(PlatMailbox, FilesOfEndedSessionsAreRemoved) {
  qx::test::TempDir runtime;
  FakeEnvironment env;
  env.set("XDG_RUNTIME_DIR", runtime.path());
  env.install();
  // A session id that no process has any more: a child that has been waited for.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string ours = mailbox_file_name(0);
  ASSERT_FALSE(ours.empty());
  std::string dir = runtime.path() + "/qx/";
  const std::string stale = "sid" + std::to_string(gone) + ".bios";
  const std::string alive = "sid" + std::to_string(getsid(0)) + ".v12";
  const std::string tty = "pts_999.bios";  // a terminal's file is left alone
  for (const std::string& name : {stale, alive, tty}) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("0123456789", 1, 10, f);
    std::fclose(f);
  }
  const uint16_t words[5] = {1, 2, 3, 4, 5};
  ASSERT_EQ(mailbox_ops().write(0, words), 0);
  struct stat st;
  EXPECT_NE(stat((dir + stale).c_str(), &st), 0);
  EXPECT_EQ(stat((dir + alive).c_str(), &st), 0);
  EXPECT_EQ(stat((dir + tty).c_str(), &st), 0);
  uint16_t back[5];
  EXPECT_EQ(mailbox_ops().read(0, back), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], words[i]);
}
