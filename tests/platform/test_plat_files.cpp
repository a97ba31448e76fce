// The file seam: DOS names onto the Linux tree, shared open descriptions, locks, listings,
// and the in-memory fake that unit tests install in its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/progexec.h"
#include "platform/plat.h"
#include "tests/support/tempdir.h"

using namespace qx::plat;
using qx::test::TempDir;

namespace {

std::string read_all(int h) {
  const FILE_OPS_T& f = file_ops();
  std::string s(size_t(f.size(h)), '\0');
  f.read_at(h, s.data(), s.size(), 0);
  return s;
}

}  // namespace

TEST(PlatFiles, ResolvesCaseBackslashAndDrive) {
  TempDir t;
  mkdir(t.file("DATA").c_str(), 0755);
  t.write("DATA/CUSTOMER.DAT", "abc");
  const FILE_OPS_T& f = file_ops();
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {t.path() + "/DATA/CUSTOMER.DAT", true},
      {t.path() + "/data/customer.dat", true},
      {t.path() + "\\Data\\Customer.Dat", true},
      {"Q:\\data\\customer.dat", true},
      {"Q:customer.dat", false},
      {"R:\\data\\customer.dat", false},
      {t.path() + "/nodir/customer.dat", false},
  };
  // Drive Q: is mapped through the variable that ends in its letter; R: has none and does not
  // resolve. Q:customer.dat misses because the file is in DATA, below the mapped directory.
  setenv("QXDRIVE_Q", t.path().c_str(), 1);
  unsetenv("QXDRIVE_R");
  for (const Case& c : cases) {
    int h = f.open(c.name.c_str(), OPEN_READ, nullptr);
    EXPECT_EQ(h >= 0, c.found) << c.name;
    if (h >= 0) {
      EXPECT_EQ(read_all(h), "abc");
      f.close(h);
    }
  }
  // A missing drive or directory gives ENOTDIR and a missing last name gives ENOENT, so a caller
  // can tell the two apart.
  EXPECT_EQ(f.open("R:\\x", OPEN_READ, nullptr), -ENOTDIR);
  EXPECT_EQ(f.open((t.path() + "/nodir/x").c_str(), OPEN_READ, nullptr), -ENOTDIR);
  EXPECT_EQ(f.open((t.path() + "/DATA/none").c_str(), OPEN_READ, nullptr), -ENOENT);
  unsetenv("QXDRIVE_Q");
}

TEST(PlatFiles, NewFileKeepsSpellingUnlessVariantExists) {
  TempDir t;
  const FILE_OPS_T& f = file_ops();
  t.write("ORDERS.K1", "x");
  int h = f.open((t.path() + "/orders.k1").c_str(), OPEN_READ_WRITE | OPEN_CREATE, nullptr);
  ASSERT_GE(h, 0);
  // Writing at offset 1 leaves the x in front, which shows both that the existing ORDERS.K1 was
  // opened and that OPEN_CREATE by itself does not empty a file.
  f.write_at(h, "yz", 2, 1);
  f.close(h);
  EXPECT_EQ(t.read("ORDERS.K1"), "xyz");
  EXPECT_FALSE(t.exists("orders.k1"));
  h = f.open((t.path() + "/New.Dat").c_str(), OPEN_WRITE | OPEN_CREATE, nullptr);
  ASSERT_GE(h, 0);
  f.close(h);
  EXPECT_TRUE(t.exists("New.Dat"));
  EXPECT_EQ(f.open((t.path() + "/NEW.DAT").c_str(), OPEN_WRITE | OPEN_CREATE | OPEN_EXCLUSIVE,
                   nullptr),
            -EEXIST);
}

TEST(PlatFiles, WriteProtectedFallsBackToReadOnly) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
  TempDir t;
  t.write("RO.DAT", "data");
  chmod(t.file("RO.DAT").c_str(), 0444);
  // Starts at -1 so that the 1 expected below must come from the open call, which reports through
  // it that write access was given up.
  int ro = -1;
  int h = file_ops().open(t.file("RO.DAT").c_str(), OPEN_READ_WRITE, &ro);
  ASSERT_GE(h, 0);
  EXPECT_EQ(ro, 1);
  EXPECT_LT(file_ops().write_at(h, "x", 1, 0), 0);
  file_ops().close(h);
}

TEST(PlatFiles, DevicesNeverBecomeFiles) {
  TempDir t;
  const FILE_OPS_T& f = file_ops();
  // A device name is recognised with a directory in front, with an extension behind it and in
  // lower case. Of the names opened in this test, NUL alone succeeds, and it accepts writes.
  for (const char* n : {"PRN", "lpt1.txt", "COM2", "aux"})
    EXPECT_EQ(f.open((t.path() + "/" + n).c_str(), OPEN_WRITE | OPEN_CREATE, nullptr), -ENXIO)
        << n;
  int h = f.open("NUL", OPEN_WRITE, nullptr);
  ASSERT_GE(h, 0);
  EXPECT_EQ(f.write_at(h, "abc", 3, 0), 3);
  f.close(h);
  EXPECT_EQ(f.kind("nul.dat"), KIND_DEVICE);
  EXPECT_EQ(std::string(dos_device_name("c:\\x\\Lpt2.prn")), "LPT2");
  EXPECT_EQ(dos_device_name("LPT4"), nullptr);
}

TEST(PlatFiles, SecondOpenSharesDescriptionAndLocks) {
  TempDir t;
  t.write("A.DAT", std::string(100, 'a'));
  const FILE_OPS_T& f = file_ops();
  int a = f.open(t.file("A.DAT").c_str(), OPEN_READ_WRITE, nullptr);
  int b = f.open(t.file("a.dat").c_str(), OPEN_READ_WRITE, nullptr);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(f.lock(a, 10, 1, LK_WRITE, 0), 0);
  // The same process never locks itself out, and closing one handle keeps the lock.
  EXPECT_EQ(f.lock(b, 10, 1, LK_WRITE, 0), 0);
  // Classic POSIX record locks vanish when a process closes any descriptor of the file; the lock
  // taken through a has to outlive this close.
  f.close(b);
  pid_t child = fork();
  if (child == 0) {
    // The child opens the file itself, because an inherited descriptor shares the parent's open
    // description and would not conflict with its lock. Byte 10 must be refused and byte 11
    // granted, so the lock covers exactly one byte.
    int c = open(t.file("A.DAT").c_str(), O_RDWR);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 10;
    fl.l_len = 1;
    int held = fcntl(c, F_OFD_SETLK, &fl) != 0 && (errno == EAGAIN || errno == EACCES);
    fl.l_start = 11;
    int free_next = fcntl(c, F_OFD_SETLK, &fl) == 0;
    // _exit skips the exit handlers and unflushed output copied from the parent; the result
    // travels in the exit status.
    _exit(held && free_next ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  f.close(a);
}

TEST(PlatFiles, ListsWithDosWildcards) {
  TempDir t;
  for (const char* n : {"ONE.DAT", "two.dat", "three.K1", "README"}) t.write(n, "x");
  std::vector<DIR_ENTRY_T> out;
  ASSERT_EQ(file_ops().list_dir(t.path().c_str(), "*.DAT", &out), 0);
  std::vector<std::string> names;
  for (auto& e : out) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.DAT", "two.dat"}));

  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},      {"*.*", "a.b", true},       {"*", "README", true},
      {"*", "a.b", false},          {"T?O.DAT", "two.dat", true}, {"TW??.DAT", "two.dat", true},
      {"T?.DAT", "two.dat", false}, {"*.K?", "x.k1", true},     {"*.K?", "x.k", true},
      {"ABC", "abc", true},         {"A*C.*", "ABXC.D", true},  {"*.", "README", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(PlatFiles, FakeKeepsFilesAndLocksInMemory) {
  FakeFiles fake;
  fake.install();
  const FILE_OPS_T& f = file_ops();
  fake.put("DIR/X.DAT", "hello");
  fake.set_read_only("DIR/X.DAT", true);
  int ro = 0;
  int h = f.open("dir\\x.dat", OPEN_READ_WRITE, &ro);
  ASSERT_GE(h, 0);
  EXPECT_EQ(ro, 1);
  EXPECT_EQ(read_all(h), "hello");
  EXPECT_EQ(f.kind("DIR"), KIND_DIRECTORY);
  int n = f.open("NEW.DAT", OPEN_WRITE | OPEN_CREATE, nullptr);
  ASSERT_GE(n, 0);
  // Writing at offset 3 of an empty file fills the gap with zeros, giving 3 + 2 = 5 bytes. The
  // expected string needs its explicit length because of those zeros.
  f.write_at(n, "ab", 2, 3);
  std::string bytes;
  ASSERT_TRUE(fake.get("new.dat", &bytes));
  EXPECT_EQ(bytes, std::string("\0\0\0ab", 5));
  EXPECT_EQ(fake.open_handles(), 2);
  f.close(h);
  f.close(n);
  EXPECT_EQ(fake.open_handles(), 0);
  fake.uninstall();
  EXPECT_EQ(&file_ops(), &linux_file_ops());
}

TEST(PlatFiles, ClosedStandardDescriptorsNeverReceiveAFile) {
  TempDir t;
  t.write("X.DAT", "x");
  pid_t child = fork();
  if (child == 0) {
    close(0);
    close(1);
    close(2);
    // The system hands out the lowest free descriptor, so without this call the file could get 0,
    // and later ones 1 and 2, where printed output goes.
    qx::plat::ensure_standard_descriptors();
    int h = file_ops().open(t.file("X.DAT").c_str(), OPEN_READ, nullptr);
    _exit(h > 2 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {
TEST(PlatFiles, NamesTooLongForLinux) {
  TempDir t;
  const FILE_OPS_T& f = file_ops();
  std::string component(NAME_MAX + 1, 'n');
  // The long component is tried as the last part, in the middle and below a missing directory,
  // where the length error wins over ENOTDIR. The fourth name is also longer than a whole path may
  // be.
  for (const std::string& name : {t.path() + "/" + component, t.path() + "/" + component + "/x",
                                  t.path() + "/missing/" + component,
                                  t.path() + "/" + std::string(PATH_MAX, 'p')}) {
    EXPECT_EQ(f.open(name.c_str(), OPEN_READ, nullptr), -ENAMETOOLONG) << name.size();
    EXPECT_EQ(f.open(name.c_str(), OPEN_READ_WRITE | OPEN_CREATE, nullptr), -ENAMETOOLONG);
  }
  // The longest component Linux allows is an ordinary name.
  std::string longest = t.path() + "/" + std::string(NAME_MAX, 'n');
  int h = f.open(longest.c_str(), OPEN_READ_WRITE | OPEN_CREATE, nullptr);
  EXPECT_GE(h, 0);
  f.close(h);
}

TEST(PlatFiles, ANewFileTakesTheModeOfTheOneItReplaces) {
  TempDir t;
  t.write("old", "old");
  const FILE_OPS_T& f = file_ops();
  for (mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0755), mode_t(0600)}) {
    ASSERT_EQ(chmod(t.file("old").c_str(), mode), 0);
    // The exclusive create needs the name to be free again on each pass; on the first there is
    // nothing to remove.
    unlink(t.file("new").c_str());
    int h = f.open(t.file("new").c_str(), OPEN_READ_WRITE | OPEN_CREATE | OPEN_EXCLUSIVE, nullptr);
    ASSERT_GE(h, 0);
    // The mode is copied after the file was created, so the exact bits must arrive whatever the
    // umask took off at creation.
    EXPECT_EQ(f.copy_mode(t.file("old").c_str(), h), 0);
    f.close(h);
    struct stat st;
    ASSERT_EQ(stat(t.file("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  int h = f.open(t.file("new").c_str(), OPEN_READ, nullptr);
  EXPECT_EQ(f.copy_mode(t.file("none").c_str(), h), -ENOENT);
  f.close(h);
}
}  // namespace

// Deny-write sharing between two programs: refused while another has the file open for
// writing; while held, the other's write opens read only and its deny-write open is refused.
TEST(PlatFiles, DenyWriteBetweenPrograms) {
  TempDir t;
  t.write("S.DAT", std::string(64, 's'));
  const std::string name = t.file("S.DAT");
  const FILE_OPS_T& f = file_ops();
  int writer = f.open(name.c_str(), OPEN_READ_WRITE, nullptr);
  ASSERT_GE(writer, 0);
  pid_t child = fork();
  if (child == 0) {
    f.close(writer);  // the parent's description stays open (and marked) in the parent
    int rc = f.open(name.c_str(), OPEN_READ_WRITE | OPEN_DENY_WRITE, nullptr);
    _exit(rc == -EACCES ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "deny-write was not refused";
  // The second half needs a file without a writer, or the child's deny-write open would be refused
  // again.
  f.close(writer);

  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  child = fork();
  if (child == 0) {
    // The byte sent to the parent tells it that the open is done, and the blocking read then keeps
    // the child, and with it the deny-write hold, alive until the parent answers. The parent's
    // checks therefore run while the file is held, without depending on timing.
    int rc = f.open(name.c_str(), OPEN_READ_WRITE | OPEN_DENY_WRITE, nullptr);
    char c = rc >= 0 ? 'y' : 'n';
    if (write(to_parent[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  int read_only = 0;
  int h = f.open(name.c_str(), OPEN_READ_WRITE, &read_only);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_only, 1);
  EXPECT_LT(f.write_at(h, "x", 1, 0), 0);
  f.close(h);
  EXPECT_EQ(f.open(name.c_str(), OPEN_READ_WRITE | OPEN_DENY_WRITE, nullptr), -EACCES);
  ASSERT_EQ(write(to_child[1], "x", 1), 1);
  // The hold ends with the child's process, so the parent waits for its exit before it opens the
  // file for writing again.
  waitpid(child, &status, 0);
  // Once the holder has gone, writing is possible again.
  h = f.open(name.c_str(), OPEN_READ_WRITE | OPEN_TRUNCATE, &read_only);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read_only, 0);
  EXPECT_EQ(f.size(h), 0);
  f.close(h);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

// The system's own programs are found beside the running executable, then along the absolute
// directories of PATH, never in the current directory.
TEST(PlatFiles, SystemProgramsNeverComeFromTheCurrentDirectory) {
  TempDir cwd, bin;
  auto make_program = [](const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
    ASSERT_GE(fd, 0);
    close(fd);
  };
  make_program(cwd.file("qxtestprog"));
  make_program(bin.file("qxtestprog"));
  char here[PATH_MAX];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(cwd.path().c_str()), 0);
  FakeEnvironment env;
  // The empty entry, the dot and the relative name stand before the absolute directory, so they
  // must be skipped to reach it; an empty PATH entry traditionally means the current directory.
  env.set("PATH", ":.:relative:" + bin.path());
  env.install();
  std::string found;
  EXPECT_EQ(find_system_program("qxtestprog", &found), 0);
  EXPECT_EQ(found, bin.path() + "/qxtestprog");
  env.set("PATH", ".:");
  EXPECT_EQ(find_system_program("qxtestprog", &found), -ENOENT);
  // A name that contains a slash is refused as an argument error, not searched for.
  EXPECT_EQ(find_system_program("dir/qxtestprog", &found), -EINVAL);
  env.uninstall();
  // The working directory belongs to the whole process, so later tests need the old one back.
  ASSERT_EQ(chdir(here), 0);
}
