// Several processes on one data file: a second process waits for lock-all and for an index
// writer, files open for reading only take read locks, nested lock-alls release on the last
// unlock, a file opened while lock-all is held gets its lock without waiting, and the lock
// pins count.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "platform/files.h"
#include "tests/isam/isam_fixture.h"
#include "tests/support/tempdir.h"

using namespace qx;
using namespace qx::test;

namespace {

int64_t ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

// A pipe for one byte from child to parent and back.
struct SIGNAL_T {
  int to_parent[2], to_child[2];
  SIGNAL_T() {
    if (pipe(to_parent) != 0 || pipe(to_child) != 0) std::abort();
  }
  void tell_parent() { (void)!write(to_parent[1], "x", 1); }
  void wait_parent() { char c; (void)!read(to_child[0], &c, 1); }
  void tell_child() { (void)!write(to_child[1], "x", 1); }
  void wait_child() { char c; (void)!read(to_parent[0], &c, 1); }
};

FIX_HEADER_T small_file() {
  FIX_HEADER_T h;
  h.fields = laid_out({{1, 6, FT_A, 0, 1}, {1, 10, FT_A, 0, 0}});
  h.indexes = {{{1}, {}}};
  return h;
}

}  // namespace

class IsamMultiUser : public ::testing::Test {
 protected:
  TempDir dir;
  std::string root;
  void SetUp() override {
    plat::set_file_ops(nullptr);
    clear_error();
    root = dir.file("M");
    ASSERT_TRUE(make_data_file(root, small_file()));
    multiuser_init();
    lock_all_count = 0;
  }
  void TearDown() override {
    clear_error();
    while (lock_all_count) unlock_all_files();
    db_close_all();
    set_multiuser(false);
    clear_error();
  }
  // Opens the file as file n; true on success.
  bool open(int n) { return db_open_as(n, root.c_str(), 1, 4, 4) == 0; }
  // In a forked child: the parent's open files are given up (a child shares the parent's
  // open descriptions, and so its locks) and file 1 is opened afresh.
  bool fresh_child() {
    db_close_all();
    lock_all_count = 0;
    clear_error();
    return open(1);
  }
  bool add(int n, const char* code) {
    db_clear(n);
    put_field_string(n, 1, code);
    return db_save(n);
  }
};

TEST_F(IsamMultiUser, SecondProcessWaitsForLockAll) {
  ASSERT_TRUE(open(1));
  ASSERT_TRUE(add(1, "A1"));
  SIGNAL_T s;
  pid_t pid = fork();
  if (pid == 0) {
    // The child saves while the parent holds lock-all: its save must wait.
    if (!fresh_child()) _exit(2);
    s.wait_parent();
    auto start = std::chrono::steady_clock::now();
    bool ok = add(1, "C1");
    _exit(ok && ms_since(start) >= 250 ? 0 : 1);
  }
  ASSERT_TRUE(lock_all_files());
  s.tell_child();
  usleep(400 * 1000);
  EXPECT_EQ(fcb_u32(open_file_block(1), H_IN_USE), 1u);
  unlock_all_files();
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(lock_all_files());
  refresh_header(open_file_block(1));
  unlock_all_files();
  EXPECT_EQ(fcb_u32(open_file_block(1), H_IN_USE), 2u);
  EXPECT_EQ(verify_file(1), "");
}

TEST_F(IsamMultiUser, FinderWaitsForIndexWriter) {
  ASSERT_TRUE(open(1));
  ASSERT_TRUE(add(1, "A1"));
  SIGNAL_T s;
  pid_t pid = fork();
  if (pid == 0) {
    if (!fresh_child()) _exit(2);
    s.wait_parent();
    auto start = std::chrono::steady_clock::now();
    db_clear(1);
    put_field_string(1, 1, "A1");
    bool ok = db_find(1, 1, FIND_EQ);
    _exit(ok && ms_since(start) >= 250 ? 0 : 1);
  }
  ICB_T* icb = open_file_block(1)->isfiles[0];
  index_write_lock(icb);
  s.tell_child();
  usleep(400 * 1000);
  index_write_unlock(icb);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(IsamMultiUser, ReadOnlyFilesTakeReadLocks) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes to files of mode 0444";
  ASSERT_TRUE(open(1));
  ASSERT_TRUE(add(1, "A1"));
  db_close(1);
  chmod((root + ".DAT").c_str(), 0444);
  chmod((root + ".k1").c_str(), 0444);
  chmod((root + ".K1").c_str(), 0444);
  ASSERT_TRUE(open(1));
  FCB_T* f = open_file_block(1);
  EXPECT_TRUE(f->dat->read_only);
  EXPECT_EQ(fcb_mode(f), MODE_NO_WRITE_ACCESS);
  // A read-only file is left out of lock-all; its slot and index locks are read locks, which
  // another reader shares and a writer cannot take.
  ASSERT_TRUE(lock_bytes(f->dat, 5000, 1));
  SIGNAL_T s;
  pid_t pid = fork();
  if (pid == 0) {
    db_close_all();
    int rd = plat::file_ops().open((root + ".DAT").c_str(), plat::OPEN_READ, nullptr);
    bool shared = plat::file_ops().lock(rd, 5000, 1, plat::LK_READ, 0) == 0;
    plat::file_ops().lock(rd, 5000, 1, plat::LK_UNLOCK, 0);
    _exit(shared ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  unlock_bytes(f->dat, 5000, 1);
  db_clear(1);
  put_field_string(1, 1, "A1");
  EXPECT_TRUE(db_find(1, 1, FIND_EQ)) << error_number();
  EXPECT_TRUE(lock_all_files());
  unlock_all_files();
}

TEST_F(IsamMultiUser, ReadOnlyDescriptorLocksForReading) {
  // A descriptor open for reading only (as a read-only file is opened) can hold only read
  // locks: lock_bytes takes one, another reader shares it, a writer is refused.
  DBFILE_T rd;
  uint8_t status = 255;
  open_on_path(&rd, (root + ".DAT").c_str(), &status, plat::OPEN_READ);
  ASSERT_EQ(status, 0);
  rd.opened = 1;
  rd.read_only = 1;
  ASSERT_TRUE(lock_bytes(&rd, 3073, 1)) << error_number();
  auto child = [&](int kind) {
    pid_t pid = fork();
    if (pid == 0) {
      db_close_all();
      dbfile_close(&rd);
      int h = plat::file_ops().open((root + ".DAT").c_str(), plat::OPEN_READ_WRITE, nullptr);
      _exit(plat::file_ops().lock(h, 3073, 1, kind, 0) == 0 ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
  };
  EXPECT_TRUE(child(plat::LK_READ));
  EXPECT_FALSE(child(plat::LK_WRITE));
  unlock_bytes(&rd, 3073, 1);
  EXPECT_TRUE(child(plat::LK_WRITE));
  dbfile_close(&rd);
}

TEST_F(IsamMultiUser, NestedLockAllAndPins) {
  ASSERT_TRUE(open(1));
  FCB_T* f = open_file_block(1);
  ASSERT_TRUE(lock_all_files());
  ASSERT_TRUE(lock_all_files());
  EXPECT_EQ(f->dat->pin, 2);
  // A slot lock and its release while lock-all is held leave the file pinned.
  ASSERT_TRUE(lock_range(f->dat, 3076));
  unlock_range(f->dat, 3076);
  EXPECT_NE(f->dat->pin, 0);
  // After one of two unlocks the lock-all byte is still held against another process.
  unlock_all_files();
  auto probe = [&]() {
    pid_t pid = fork();
    if (pid == 0) {
      db_close_all();
      int h = plat::file_ops().open((root + ".DAT").c_str(), plat::OPEN_READ_WRITE, nullptr);
      _exit(plat::file_ops().lock(h, 3073, 1, plat::LK_WRITE, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;  // true: the byte was free
  };
  EXPECT_FALSE(probe());
  unlock_all_files();
  EXPECT_TRUE(probe());
  EXPECT_EQ(f->dat->pin, 0);
  // The end of a program gives back every outstanding lock-all at once.
  ASSERT_TRUE(lock_all_files());
  ASSERT_TRUE(lock_all_files());
  release_all_locks();
  EXPECT_EQ(lock_all_count, 0);
  EXPECT_TRUE(probe());
}

TEST_F(IsamMultiUser, FileOpenedUnderLockAllGetsItsLockWithoutWaiting) {
  ASSERT_TRUE(make_data_file(dir.file("N"), small_file()));
  ASSERT_TRUE(open(1));
  // Another process holds the lock-all byte of N.
  SIGNAL_T s;
  pid_t pid = fork();
  if (pid == 0) {
    int h = plat::file_ops().open((dir.file("N") + ".DAT").c_str(), plat::OPEN_READ_WRITE, nullptr);
    plat::file_ops().lock(h, 3073, 1, plat::LK_WRITE, 1);
    s.tell_parent();
    s.wait_parent();
    _exit(0);
  }
  s.wait_child();
  ASSERT_TRUE(lock_all_files());
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(db_open_as(2, dir.file("N").c_str(), 1, 4, 4), 0);
  EXPECT_EQ(error_number(), 7);
  EXPECT_LT(ms_since(start), 200);
  EXPECT_EQ(open_file_block(2), nullptr);
  clear_error();
  s.tell_child();
  waitpid(pid, nullptr, 0);
  // Once free, the open takes the byte as part of the held lock-all.
  EXPECT_EQ(db_open_as(2, dir.file("N").c_str(), 1, 4, 4), 0) << error_number();
  unlock_all_files();
}

TEST_F(IsamMultiUser, RereadCheckAndItsSwitch) {
  ASSERT_TRUE(open(1));
  ASSERT_TRUE(add(1, "A1"));
  // Found without holding the lock: a key field may not change.
  db_clear(1);
  put_field_string(1, 1, "A1");
  ASSERT_TRUE(db_find(1, 1, FIND_EQ));
  EXPECT_FALSE(put_field_string(1, 1, "B1"));
  EXPECT_EQ(error_number(), 4155);
  clear_error();
  // With the check off (QXREREADOPT) it may.
  reread_flag = 0;
  EXPECT_TRUE(put_field_string(1, 1, "B1"));
  EXPECT_TRUE(db_save(1)) << error_number();
  reread_flag = 1;
  EXPECT_EQ(verify_file(1), "");
  // Under lock-all it may as well.
  ASSERT_TRUE(lock_all_files());
  db_clear(1);
  put_field_string(1, 1, "B1");
  ASSERT_TRUE(db_find(1, 1, FIND_EQ));
  EXPECT_TRUE(put_field_string(1, 1, "C1"));
  EXPECT_TRUE(db_save(1)) << error_number();
  unlock_all_files();
  EXPECT_EQ(verify_file(1), "");
  // The program's re-read: lock-all, then the current record read again under it.
  db_clear(1);
  put_field_string(1, 1, "C1");
  ASSERT_TRUE(db_find(1, 1, FIND_EQ));
  EXPECT_TRUE(lock_and_refresh_files());
  EXPECT_EQ(lock_all_count, 1);
  EXPECT_TRUE(put_field_string(1, 1, "D1")) << error_number();
  EXPECT_TRUE(db_save(1)) << error_number();
  unlock_all_files();
  EXPECT_EQ(verify_file(1), "");
}
