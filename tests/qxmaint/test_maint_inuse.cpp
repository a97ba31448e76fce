// The in-use test of a data file on real files: a second process that holds the .DAT with
// deny-write sharing makes it "in use" while the other file stays free; once the holder ends
// the file is free again. No error is left pending.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/getqx.h"
#include "lib/heap.h"
#include "lib/isam/filetab.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "qxfutil/ddwork.h"
#include "qxutil/msgbox.h"
#include "tests/isam/support/isamfix.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// A child process that opens `name` for reading and writing with deny-write sharing, says so
// through a pipe and holds it until its pipe closes.
struct Holder {
  pid_t pid = -1;
  int to_child = -1;
  explicit Holder(const std::string& name) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(hold[1]);
      int fd = plat::file_ops().open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_DENY_WRITE, nullptr);
      char c = fd >= 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(2);
      if (read(hold[0], &c, 1) < 0) _exit(3);
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    to_child = hold[1];
    char c = 0;
    if (read(ready[0], &c, 1) != 1 || c != 'y') pid = -1;
    close(ready[0]);
  }
  ~Holder() {
    if (to_child >= 0) close(to_child);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

TEST(MaintInUse, AFileHeldByAnotherProgram) {
  TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  heap_init();
  file_pool_init();
  clear_devices();
  register_standard_devices();
  build_search_path("");
  file_table_clear();
  filelist_close();
  clear_error();
  dir.write("HELD.DAT", std::string(3072, '\0'));
  dir.write("FREE.DAT", std::string(3072, '\0'));
  dir.write("filelist.cfg", fixture_filelist({{1, "HELD", "Held", "HELD"}, {2, "FREE", "Free", "FREE"}}, 3));
  ASSERT_EQ(allocate_tables(), 0);
  EXPECT_FALSE(file_in_use(file_ref(1)));
  EXPECT_FALSE(file_in_use(file_ref(3)));  // no entry, no root name
  {
    Holder holder(dir.file("HELD.DAT"));
    ASSERT_GT(holder.pid, 0);
    EXPECT_TRUE(file_in_use(file_ref(1)));
    EXPECT_FALSE(file_in_use(file_ref(2)));
    EXPECT_FALSE(error_pending());
  }
  EXPECT_FALSE(file_in_use(file_ref(1)));
  free_tables();
  filelist_close();
  file_pool_close_all(1);
}

}  // namespace
}  // namespace qx::test
