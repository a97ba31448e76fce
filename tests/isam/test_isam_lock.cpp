// The lock primitive between processes: a lock held by another process is refused to a single
// attempt and waited for otherwise (blocking or paced by QXLOCKDELAY); read locks share.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/isam/lock.h"
#include "platform/clock.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "tests/support/tempdir.h"

using namespace qx;
using namespace qx::plat;

namespace {

// A child that takes `kind` on byte 100 of `path`, tells the parent through a pipe, holds the
// lock for `hold_ms` and exits.
pid_t hold_in_child(const std::string& path, int kind, int hold_ms) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    int h = file_ops().open(path.c_str(), kind == LK_READ ? OPEN_READ : OPEN_READ_WRITE, nullptr);
    int rc = h >= 0 ? file_ops().lock(h, 100, 1, kind, 1) : -1;
    char c = rc == 0 ? 'y' : 'n';
    (void)!write(p[1], &c, 1);
    usleep(useconds_t(hold_ms) * 1000);
    _exit(0);
  }
  close(p[1]);
  char c = 0;
  (void)!read(p[0], &c, 1);
  close(p[0]);
  return c == 'y' ? pid : -1;
}

int64_t ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

}  // namespace

TEST(IsamLock, WaitsForAnotherProcess) {
  qx::test::TempDir t;
  t.write("A.DAT", std::string(4096, '\0'));
  std::string path = t.file("A.DAT");
  struct Case {
    int delay;  // QXLOCKDELAY in ms
  } cases[] = {{0}, {20}};
  for (const Case& c : cases) {
    lock_delay = c.delay;
    pid_t pid = hold_in_child(path, LK_WRITE, 300);
    ASSERT_GT(pid, 0);
    int h = file_ops().open(path.c_str(), OPEN_READ_WRITE, nullptr);
    ASSERT_GE(h, 0);
    EXPECT_EQ(lock_handle(h, 100, 1, LK_WRITE, true), -EAGAIN);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock_handle(h, 100, 1, LK_WRITE, false), 0);
    EXPECT_GE(ms_since(start), 150) << "delay " << c.delay;
    unlock_handle(h, 100, 1);
    file_ops().close(h);
    waitpid(pid, nullptr, 0);
  }
  lock_delay = 0;
}

TEST(IsamLock, ReadLocksShareAndExcludeWriters) {
  qx::test::TempDir t;
  t.write("A.K1", std::string(1024, '\0'));
  std::string path = t.file("A.K1");
  pid_t pid = hold_in_child(path, LK_READ, 300);
  ASSERT_GT(pid, 0);
  int h = file_ops().open(path.c_str(), OPEN_READ, nullptr);
  ASSERT_GE(h, 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock_handle(h, 100, 1, LK_READ, true), 0);
  EXPECT_LT(ms_since(start), 100);
  unlock_handle(h, 100, 1);
  file_ops().close(h);
  int w = file_ops().open(path.c_str(), OPEN_READ_WRITE, nullptr);
  EXPECT_EQ(lock_handle(w, 0, 4096, LK_WRITE, true), -EAGAIN);
  file_ops().close(w);
  waitpid(pid, nullptr, 0);
}

TEST(IsamLock, MultiuserInitReadsTheDelay) {
  FakeEnvironment env;
  env.install();
  env.set("QXLOCKDELAY", "250");
  multiuser_init();
  EXPECT_EQ(lock_delay, 250);
  EXPECT_EQ(multi_user, 1);
  EXPECT_GE(reader_lock_offset, INDEX_WRITER_OFFSET);
  EXPECT_LT(reader_lock_offset, INDEX_WRITER_OFFSET + INDEX_LOCK_REGION);
  env.unset("QXLOCKDELAY");
  multiuser_init();
  EXPECT_EQ(lock_delay, 0);
}

namespace {

// A clock whose sleeps are counted; the third one gives the lock that is waited for free.
FakeFiles* delay_files = nullptr;
int delay_blocker = -1;
int delay_sleeps = 0;
int64_t delay_slept = 0;
void counting_sleep(int64_t ms) {
  delay_slept += ms;
  if (++delay_sleeps == 3) delay_files->ops().lock(delay_blocker, 100, 1, LK_UNLOCK, 0);
}

}  // namespace

TEST(IsamLock, TheDelayPausesThroughThePlatformClock) {
  FakeFiles files;
  files.install();
  files.put("A.DAT", std::string(512, '\0'));
  CLOCK_OPS_T clock = clock_ops();
  clock.sleep_ms = counting_sleep;
  set_clock_ops(&clock);
  delay_files = &files;
  delay_sleeps = 0;
  delay_slept = 0;
  // A read open and a later writing one are two descriptions in the fake, which exclude each
  // other as two processes would.
  int other = file_ops().open("a.dat", OPEN_READ, nullptr);
  delay_blocker = files.ops().open("A.DAT", OPEN_READ_WRITE, nullptr);
  ASSERT_GE(delay_blocker, 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(files.ops().lock(delay_blocker, 100, 1, LK_WRITE, 0), 0);
  lock_delay = 40;
  EXPECT_EQ(lock_handle(other, 100, 1, LK_READ, false), 0);
  EXPECT_EQ(delay_sleeps, 3);
  EXPECT_EQ(delay_slept, 120);
  lock_delay = 0;
  set_clock_ops(nullptr);
  file_ops().close(other);
  file_ops().close(delay_blocker);
}
