// A loader killed in the middle of its saves: qxdbtool loads records into a fixed or a
// compressed file, reporting each stored record on a pipe, and is ended at random points.
// After SIGTERM (which waits for the save under way) the file must verify clean and hold the
// reported records and at most the one in flight, whole; after SIGKILL every key of every
// reported record must still be found on every index.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/getqx.h"
#include "lib/isam/field.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/recordio.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/support/isamverify.h"
#include "tests/support/tempdir.h"

namespace {

using qx::test::TempDir;

constexpr int LINES = 1500;

// Long keys in no particular order, so that the loads split blocks all the time, to the left
// and to the right, and now and then grow a level's rightmost path.
std::string listing(const char* compression) {
  return std::string(
             "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n"
             "----\r\nRoot name       : KILLED\r\nDisplay name    : Killed\r\nLogical name    : KILLED\r\n"
             "----\r\nRecord length   : 128\r\nMaximum records : 5000\r\nCompression     : ") +
         compression +
         "\r\nRe-use deleted  : YES\r\nRe-read option  : YES\r\nHeader checks   : YES\r\n\r\n"
         "No. Name Type Length Offset\r\n"
         " 1 NAME A 60 1 1\r\n 2 LINE N 8.0 61 2\r\n 3 CODE A 30 66 2\r\n 4 DAY D 3 96 3\r\n"
         " 5 NOTE A 29 99\r\n\r\nIndex Field Desc Case Segs\r\n"
         " 1 NAME NO YES - - 1\r\n ----\r\n 2 CODE NO NO - - 2\r\n   LINE NO NO\r\n ----\r\n"
         " 3 DAY YES NO - - 2\r\n   NAME NO NO\r\n ----\r\n";
}

struct ROW_T {
  std::string name, code, day, note;
  long line;
};

ROW_T row(long i) {
  uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull;
  char name[64], code[32], day[16];
  std::snprintf(name, sizeof name, "%s %020llu %s", i % 2 ? "Name" : "NAME",
                static_cast<unsigned long long>(h), "padding to a long key");
  std::snprintf(code, sizeof code, "C%04d", int((h >> 20) % 200));
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", 1990 + int(i % 30), 1 + int(i % 12), 1 + int(i % 28));
  return {name, code, day, i % 3 ? "note" : "", i};
}

std::string csv() {
  std::string out;
  for (long i = 1; i <= LINES; ++i) {
    ROW_T r = row(i);
    out += r.name + "," + std::to_string(r.line) + "," + r.code + "," + r.day + "," + r.note + "\n";
  }
  return out;
}

std::string tool() { return std::string(std::getenv("QX_TOOLS")) + "/qxdbtool"; }

int run_tool(const std::string& dir, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string t = tool();
    argv.push_back(t.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the loader, lets it store `before` records, sends `sig` (after a pause of `pause_us`
// so that it lands anywhere in a save) and reads the rest of its reports. The record numbers
// reported stored, in their line order.
std::vector<int32_t> load_and_kill(const std::string& dir, long before, int sig, int pause_us) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::string t = tool();
    execl(t.c_str(), t.c_str(), "load", "1", "rows.csv", "--progress", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  std::vector<int32_t> stored;
  char line[128];
  bool sent = false;
  while (std::fgets(line, sizeof line, in)) {
    long l = 0, recno = 0;
    if (std::sscanf(line, "stored %ld %ld", &l, &recno) != 2) continue;
    EXPECT_EQ(l, long(stored.size()) + 1);
    stored.push_back(int32_t(recno));
    if (!sent && long(stored.size()) >= before) {
      usleep(useconds_t(pause_us));
      kill(pid, sig);
      sent = true;
    }
  }
  std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
  return stored;
}

// The record layer's reader, for fixed and compressed files alike.
bool engine_reader(qx::FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem) {
  qx::fcb_set_current_record(f, recno);
  if (!qx::read_record(f)) {
    *problem = "record " + std::to_string(recno) + " unreadable";
    qx::clear_error();
    return false;
  }
  std::memcpy(buffer, f->record, size_t(qx::fcb_record_length(f)));
  *live = qx::record_status_of(f) >= qx::RS_CHANGED;
  return true;
}

std::string field_text(int m) {
  char buf[80];
  int n = qx::get_field_text(1, m, buf, sizeof buf);
  std::string s(buf, n > 0 ? size_t(n) : 0);
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

class KilledLoads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    unsetenv("QXPATH");
  }
  void TearDown() override {
    qx::test::stop_engine();
    if (chdir(cwd) != 0) {
    }
  }

  // A fresh directory with the file created and the rows to load.
  void make_file(const char* compression) {
    dir = std::make_unique<TempDir>();
    dir->write("KILLED.DEF", listing(compression));
    dir->write("rows.csv", rows);
    ASSERT_EQ(run_tool(dir->path(), {"create", "1", "KILLED.DEF"}), 0);
  }

  // Opens the file in this process after the loader has gone.
  void open_here() {
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
    qx::test::start_engine(true);
    qx::startup_search_path();
    ASSERT_EQ(qx::filelist_open(), 1);
    ASSERT_EQ(qx::db_open(1, 1, 8, 8), 0) << qx::error_number();
  }

  // The live records by line: for each, the record number; checks every live record whole.
  std::vector<int32_t> live_lines() {
    qx::FCB_T* f = qx::open_file_block(1);
    std::vector<int32_t> by_line(LINES + 1, 0);
    const int32_t highest = int32_t(qx::fcb_u32(f, qx::H_HIGHEST));
    for (int32_t r = 1; r <= highest; ++r) {
      qx::fcb_set_current_record(f, r);
      if (!qx::read_record(f)) {
        ADD_FAILURE() << "record " << r << " unreadable, error " << qx::error_number();
        qx::clear_error();
        continue;
      }
      if (qx::record_status_of(f) < qx::RS_CHANGED) continue;
      uint8_t number[qx::NUMBER_SIZE];
      EXPECT_TRUE(qx::get_field_number(1, 2, number));
      long line = qx::number_to_long(number);
      EXPECT_TRUE(line >= 1 && line <= LINES) << "record " << r;
      if (line < 1 || line > LINES) continue;
      ROW_T want = row(line);
      EXPECT_EQ(field_text(1), want.name) << "record " << r;
      EXPECT_EQ(field_text(3), want.code) << "record " << r;
      EXPECT_EQ(field_text(5), want.note) << "record " << r;
      EXPECT_EQ(by_line[size_t(line)], 0) << "line " << line << " stored twice";
      by_line[size_t(line)] = r;
    }
    return by_line;
  }

  // Run `run` of a series: a fresh file (fixed or compressed by turns), loaded until `sig`
  // ends the loader at a random point, then opened here. The record numbers reported stored.
  std::vector<int32_t> killed_load(int run, int sig) {
    make_file(run % 2 ? "STANDARD" : "NONE");
    std::vector<int32_t> stored = load_and_kill(dir->path(), 1 + long(rng() % 600), sig, int(rng() % 3000));
    open_here();
    return stored;
  }

  char cwd[4096] = {};
  std::unique_ptr<TempDir> dir;
  std::string rows = csv();
  std::mt19937 rng{15};
};

TEST_F(KilledLoads, SigtermWaitsForTheSaveUnderWay) {
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<int32_t> stored = killed_load(run, SIGTERM);
    EXPECT_EQ(qx::test::verify_file_indexes(1, engine_reader), "");
    std::vector<int32_t> by_line = live_lines();
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(by_line[i + 1], stored[i]) << "line " << i + 1;
    // At most the record in flight beyond those reported.
    for (size_t line = stored.size() + 2; line <= size_t(LINES); ++line)
      EXPECT_EQ(by_line[line], 0) << "line " << line;
    qx::test::stop_engine();
  }
}

TEST_F(KilledLoads, SigkillLosesNoStoredKey) {
  rng.seed(16);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<int32_t> stored = killed_load(run, SIGKILL);
    qx::FCB_T* f = qx::open_file_block(1);
    for (size_t i = 0; i < stored.size(); ++i) {
      qx::fcb_set_current_record(f, stored[i]);
      ASSERT_TRUE(qx::read_record(f)) << "line " << i + 1;
      for (int index = 1; index <= 3; ++index) {
        int32_t found = 0;
        ASSERT_TRUE(qx::key_of(f, index));
        EXPECT_TRUE(qx::index_access(qx::fcb_index(f, index), &found, qx::BT_SEARCH, qx::REL_EQ))
            << "line " << i + 1 << ", index " << index << ", error " << qx::error_number();
        qx::clear_error();
        EXPECT_EQ(found, stored[i]) << "line " << i + 1 << ", index " << index;
      }
    }
    // The verifier may find the record in flight without some of its keys, a separator that
    // already carries its key, or the entries of a split block present twice; nothing else.
    std::string problem = qx::test::verify_file_indexes(1, engine_reader);
    int32_t in_flight = int32_t(qx::fcb_u32(f, qx::H_HIGHEST));
    bool allowed = problem.empty() ||
                   problem.find("record " + std::to_string(in_flight) + " has no key") != std::string::npos ||
                   problem.find("key out of order across leaves") != std::string::npos ||
                   problem.find("is not its child's highest key") != std::string::npos;
    EXPECT_TRUE(allowed) << problem;
    qx::test::stop_engine();
  }
}

}  // namespace
