// The file pool: the search list and its order, names longer than DOS allowed, the read-only
// fallback, unit and byte I/O with their status, closing and reopening under a low descriptor
// limit with pins, the failure when nothing can be closed, and critical errors during I/O.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/getqx.h"
#include "lib/rdinicri.h"
#include "lib/termlist.h"
#include "platform/files.h"
#include "platform/proclimit.h"
#include "tests/support/tempdir.h"

using namespace qx;

namespace {

void set_search_dirs(const std::vector<std::string>& dirs) {
  std::string value;
  // The separator goes between entries, not after the last one, because a trailing ';' would add
  // another directory to the list.
  for (const auto& d : dirs) value += (value.empty() ? "" : ";") + d;
  build_search_path(value.c_str());
}

// Starts each test with an empty pool, no pending error, the default search list and default
// critical-error settings. These are global, so TearDown clears up after the test as well.
struct PoolTest : ::testing::Test {
  test::TempDir dir;
  void SetUp() override {
    file_pool_close_all(1);
    file_pool_init();
    clear_error();
    build_search_path(nullptr);
    crit_reset_settings();
  }
  void TearDown() override {
    file_pool_close_all(1);
    build_search_path(nullptr);
    clear_error();
  }
  // Records live until the pool has closed them in TearDown.
  std::vector<std::unique_ptr<POOLED_FILE_T>> owned;
  POOLED_FILE_T* record() {
    // Each record is allocated on its own because the pool keeps pointers to it: growing the
    // vector moves the unique_ptrs but not the records.
    owned.push_back(std::make_unique<POOLED_FILE_T>());
    file_pool_init_record(owned.back().get(), nullptr);
    return owned.back().get();
  }
};

}  // namespace

TEST_F(PoolTest, BareNamesFollowTheSearchListInOrder) {
  mkdir(dir.file("a").c_str(), 0700);
  mkdir(dir.file("b").c_str(), 0700);
  dir.write("b/ONLYB.DAT", "second");
  dir.write("a/both.dat", "first");
  dir.write("b/both.dat", "not this");
  // The names differ in case from the files on disk, so a match must ignore case. both.dat exists
  // in a and b, and the one in a wins because a comes first.
  set_search_dirs({dir.file("a/"), dir.file("b/")});
  struct { const char* name; const char* expect; } cases[] = {
      {"onlyb.dat", "second"}, {"BOTH.DAT", "first"}, {"missing.dat", nullptr}};
  for (auto& c : cases) {
    auto r = record();
    // A start value that is neither 0 nor 255 proves that open_file sets the status itself.
    uint8_t status = 7;
    open_file(r, c.name, &status);
    if (!c.expect) {
      EXPECT_EQ(status, 255) << c.name;
      continue;
    }
    ASSERT_EQ(status, 0) << c.name;
    char buffer[16] = {};
    size_t n = file_read_at(r, buffer, &status, std::strlen(c.expect), 0);
    EXPECT_EQ(n, std::strlen(c.expect));
    EXPECT_STREQ(buffer, c.expect);
    file_close(r, &status);
    EXPECT_EQ(status, 0);
  }
  // A name with a directory is opened only as given, not along the list.
  auto r = record();
  uint8_t status = 0;
  // The file exists in b, which is on the list, so a search would have found it.
  open_file(r, (dir.path() + "/onlyb.dat").c_str(), &status);
  EXPECT_EQ(status, 255);
}

TEST_F(PoolTest, SearchListForNameTable) {
  set_search_dirs({"P/"});
  struct { const char* name; const char* bare; const char* first_dir; } cases[] = {
      {"DATA.DAT", "DATA.DAT", "P/"}, {"C:\\X\\DATA.DAT", "C:\\X\\DATA.DAT", ""},
      {"sub/data.dat", "sub/data.dat", ""}, {"PRN:", "PRN", ""},
      {"FILE@:", "FILE", "P/"}, {"NAME WITH BLANK", "NAME", "P/"}};
  for (auto& c : cases) {
    std::string bare;
    std::vector<std::string> dirs;
    // A name with a drive or a directory gets an empty first directory, and so does the device
    // PRN, whose colon is removed. FILE@: loses its last two characters but is still searched for,
    // and a blank ends the name.
    search_list_for_name(c.name, &bare, &dirs);
    EXPECT_EQ(bare, c.bare) << c.name;
    ASSERT_FALSE(dirs.empty());
    EXPECT_EQ(dirs[0], c.first_dir) << c.name;
  }
}

TEST_F(PoolTest, LongComposedNamesOpenAndTheRecordSizeBoundsThem) {
  std::string deep = dir.path();
  // Each pass adds 31 characters and creates that level at once, since mkdir needs the parent to
  // exist. The loop ends with a path of at least 200 characters.
  while (deep.size() < 200) {
    deep += "/directory_level_of_a_long_path";
    mkdir(deep.c_str(), 0700);
  }
  std::string name = deep + "/file.dat";
  auto r = record();
  uint8_t status = 0;
  file_create(r, name.c_str(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(strcasecmp(r->name, name.c_str()), 0);  // stored lower-cased
  file_close(r, &status);
  // This many characters would leave no room for the terminator in the record's name, so the open
  // is refused instead of cutting the name.
  std::string too_long(POOL_NAME_SIZE, 'x');
  open_file(r, too_long.c_str(), &status);
  EXPECT_EQ(status, 255);
}

TEST_F(PoolTest, UnitAndByteIoReportTheirStatus) {
  auto r = record();
  uint8_t status = 9;
  file_create(r, dir.file("units.dat").c_str(), &status);
  ASSERT_EQ(status, 0);
  std::string unit(256, 'u');
  // The last two arguments are the count and the first unit, in units of 128 bytes: 2 units from
  // unit 3 are 256 bytes from offset 384. The file then ends at 640, although nothing was written
  // below 384.
  EXPECT_EQ(file_write_recs(r, unit.data(), &status, 2, 3), 256u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(file_size(r, &status), 3 * 128 + 256);
  char buffer[300];
  // Unit 4 begins at byte 512, inside the written part, so the full 128 bytes arrive.
  EXPECT_EQ(file_read_recs16(r, buffer, &status, 1, 4), 128u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(buffer[0], 'u');
  // 300 bytes are asked for at 384 but the file ends at 640. The 256 bytes there are still
  // delivered, and the status reports the shortfall.
  EXPECT_EQ(file_read_at(r, buffer, &status, 300, 3 * 128), 256u);  // short read
  EXPECT_EQ(status, 255);
  EXPECT_EQ(file_pool_status, 255);
  file_close(r, &status);
}

TEST_F(PoolTest, WriteProtectedFileOpensReadOnlyAndReopensSo) {
  plat::FakeFiles fake;
  fake.put("ro.dat", "data");
  fake.set_read_only("ro.dat", true);
  fake.install();
  auto r = record();
  uint8_t status = 9;
  open_file(r, "ro.dat", &status);
  ASSERT_EQ(status, 0);
  // The open succeeds although the file can't be written to; the record remembers this, and the
  // write below fails with 255.
  EXPECT_EQ(r->read_only, 1);
  file_write_at(r, "x", &status, 1, 0);
  EXPECT_EQ(status, 255);
  // This gives up the descriptor but leaves the record usable. The reopening has to ask for
  // read-only access again, or the read would fail.
  file_pool_close(r);  // as the pool does under pressure; the next use reopens it
  char buffer[5] = {};
  file_read_at(r, buffer, &status, 4, 0);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(buffer, "data");
  EXPECT_EQ(r->read_only, 1);
  // The pool must let go of its files while the fake is still installed, because their descriptors
  // belong to it.
  file_pool_close_all(1);
  fake.uninstall();
}

TEST_F(PoolTest, WithEveryFilePinnedAnOpenFailsInsteadOfLooping) {
  // A file table whose open always runs out of descriptors.
  static plat::FILE_OPS_T ops;
  ops = plat::linux_file_ops();
  ops.open = [](const char*, unsigned, int*) { return -EMFILE; };
  auto pinned = record();
  uint8_t status = 0;
  // The file is created with the real table, before the failing one goes in, so the pool holds one
  // open file and that file is pinned.
  file_create(pinned, dir.file("pinned.dat").c_str(), &status);
  ASSERT_EQ(status, 0);
  file_pool_pin(pinned, 1);
  plat::set_file_ops(&ops);
  for (int pending_before : {0, 10}) {
    clear_error();
    if (pending_before) set_error(pending_before);
    auto r = record();
    open_file(r, dir.file("other.dat").c_str(), &status);
    EXPECT_EQ(status, 255);
    // Having nothing to close is error 7, but an error that is already pending keeps its place,
    // here 10.
    EXPECT_EQ(error_number(), pending_before ? pending_before : 7);
  }
  plat::set_file_ops(nullptr);
  EXPECT_TRUE(file_pool_is_open(pinned));
}

TEST_F(PoolTest, UnderALowDescriptorLimitFilesAreClosedAndReopened) {
  // In this style the child process starts the test binary afresh. The lowered limit therefore
  // applies to the child and not to the tests that follow.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [&] {
    // The child leaves through _Exit: it removes its own temporary directory first.
    auto finish = [&](int code) {
      file_pool_close_all(1);
      std::filesystem::remove_all(dir.path());
      // Each failing step has its own exit code, so the report shows which one went wrong.
      std::_Exit(code);
    };
    const int count = 40;
    std::vector<POOLED_FILE_T*> files;
    // Room for six more descriptors than the test process already holds.
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    // Descriptor numbers stay below the limit: with 5 as the highest, the limit is 12 and 6 to 11
    // are free. Forty files can't all be open in that space, so the pool has to close some.
    if (plat::set_open_file_limit(highest + 1 + 6) != 0) finish(3);
    uint8_t status = 0;
    for (int i = 0; i < count; ++i) {
      files.push_back(record());
      std::string name = dir.file("f" + std::to_string(i) + ".dat");
      file_create(files.back(), name.c_str(), &status);
      if (status != 0) finish(10);
      // The pinned file is the first one opened and would be an early choice for closing by age.
      if (i == 0) file_pool_pin(files[0], 1);
      std::string text = "file " + std::to_string(i);
      file_write_at(files.back(), text.data(), &status, text.size(), 0);
      if (status != 0) finish(11);
      if (!file_pool_is_open(files[0])) finish(12);  // the pinned one stays
    }
    for (int round = 0; round < 2; ++round) {
      // Files closed during the first loop must come back by themselves when read, with their own
      // contents. The second round repeats this after the reads have pushed others out.
      for (int i = count - 1; i >= 0; --i) {
        char buffer[32] = {};
        std::string text = "file " + std::to_string(i);
        file_read_at(files[size_t(i)], buffer, &status, text.size(), 0);
        if (status != 0 || text != buffer) finish(13);
      }
    }
    if (files[0]->pin != 1 || !file_pool_is_open(files[0])) finish(14);
    finish(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(PoolTest, CriticalErrorsAreRetriedBoundedAndRecorded) {
  static int reads;
  static plat::FILE_OPS_T ops;
  ops = plat::linux_file_ops();
  // The lambda captures nothing, as a plain function pointer requires, so the counter it changes
  // has to be static.
  ops.read_at = [](int, void*, size_t, int64_t) -> int64_t {
    ++reads;
    return -EIO;
  };
  auto r = record();
  uint8_t status = 0;
  file_create(r, dir.file("crit.dat").c_str(), &status);
  ASSERT_EQ(status, 0);
  struct { int retry_count; int expect_reads; } cases[] = {
      {0, 1 + CRIT_AUTO_RETRY_LIMIT},  // automatic retries are bounded
      {2, 3},                          // the third retry becomes the action after the retries
  };
  for (auto& c : cases) {
    // Settings persist between cases. Prompting is switched off because no one could answer it
    // here.
    crit_reset_settings();
    read_crit_setting(9, "0");  // no prompt
    read_crit_setting(7, std::to_string(c.retry_count).c_str());
    clear_error();
    reads = 0;
    plat::set_file_ops(&ops);
    char buffer[4];
    // With a retry count of 2 there is one first read and two retries, 3 in all, before the read
    // gives up with 255.
    file_read_at(r, buffer, &status, 4, 0);
    // The real table comes back before the checks, so later file calls work normally.
    plat::set_file_ops(nullptr);
    EXPECT_EQ(status, 255);
    EXPECT_EQ(reads, c.expect_reads) << c.retry_count;
    EXPECT_EQ(err_state.critical_code, 12);  // read fault + 1
  }
  crit_reset_settings();
}

TEST_F(PoolTest, StampsRenumberAndUnknownRecordsAreErrorEighty) {
  auto a = record(), b = record();
  uint8_t status = 0;
  file_create(a, dir.file("a.dat").c_str(), &status);
  file_create(b, dir.file("b.dat").c_str(), &status);
  file_pool_counter = 9000000;
  // The counter is at its upper range, so this touch renumbers the stamps from 1. The order by age
  // is kept: a stays older than b.
  file_pool_touch(b);
  EXPECT_EQ(a->stamp, 1u);
  EXPECT_GT(b->stamp, a->stamp);
  auto stray = record();
  std::strcpy(stray->name, "stray.dat");
  // The record was set up but never opened, so it is not in the pool's list. The error's detail
  // names the file.
  file_pool_unlink(stray);
  EXPECT_EQ(error_number(), 80);
  EXPECT_STREQ(err_state.detail, "stray.dat");
}

TEST_F(PoolTest, FlushCommitsOnlyWithTheCommitOptionAndNeedsNoDescriptor) {
  static int commits;
  static plat::FILE_OPS_T ops;
  ops = plat::linux_file_ops();
  ops.commit = [](int) {
    ++commits;
    return 0;
  };
  // With every open failing, a flush that needed a second descriptor would record an error; the
  // test expects none.
  ops.open = [](const char*, unsigned, int*) { return -EMFILE; };  // no descriptor left
  auto r = record();
  uint8_t status = 0;
  file_create(r, dir.file("c.dat").c_str(), &status);
  ASSERT_EQ(status, 0);
  plat::set_file_ops(&ops);
  commits = 0;
  // Bit 0x80 of date_flags is the commit option. Without it a flush reaches the pool but makes no
  // commit call.
  terminal.date_flags = 0;
  file_flush(r);
  EXPECT_EQ(commits, 0);
  terminal.date_flags = 0x80;
  file_flush(r);
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(error_pending());
  terminal.date_flags = 0;
  plat::set_file_ops(nullptr);
}
