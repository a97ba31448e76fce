// The engine harness from the shell: the demo database verified, a CSV round trip, finds in
// every mode, deletes and header counters, a damaged index found by verify, errors with their
// numbers, and a load that waits for another process's lock-all lock.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/tempdir.h"

namespace {

// An unset variable reads as "", because building a string from a null pointer is not allowed.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string tool() { return env("QX_TOOLS") + "/qxdbtool"; }
std::string demo_source() { return env("QX_SOURCE") + "/demo/database/"; }

struct RUN_T {
  int code;
  std::string out;
};

// Runs qxdbtool with `args` in `dir`; standard error joins the output.
RUN_T run(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && '" + tool() + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  RUN_T r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  // A tool ended by a signal may still reach this point as a normal exit of the shell that popen
  // starts; -1 stands for a shell that did not exit normally or a popen that failed.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A file that cannot be opened gives "", which DeleteHeaderAndVerify uses to find out how the data
// file's name is spelled.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own directory with the three demo files created and loaded afresh, so deletes
// and damage in one test do not reach another. A fatal failure in SetUp keeps the test body from
// running.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"}) {
      std::string n = std::to_string(number(name));
      // The file must be created from its definition before rows can be loaded into it. Both
      // commands run inside the temporary directory, while the sources are named by their path in
      // the demo folder.
      ASSERT_EQ(run(dir.path(), "create " + n + " '" + demo_source() + name + ".DEF'").code, 0);
      ASSERT_EQ(run(dir.path(), "load " + n + " '" + demo_source() + name + ".CSV'").code, 0);
    }
  }
  static int number(const std::string& name) { return name == "CUSTOMER" ? 1 : name == "ORDERS" ? 2 : 3; }
  qx::test::TempDir dir;
};

// Works on the database made by the build, not on the fixture's copy, and only reads it. The
// expected record counts are 20, 40 and 101 for files 1, 2 and 3.
TEST(ToolDemo, TheBuiltDemoDatabaseVerifies) {
  std::string demo = env("QX_BUILD") + "/qxdemo";
  for (int n = 1; n <= 3; ++n) {
    RUN_T r = run(demo, "verify " + std::to_string(n));
    EXPECT_EQ(r.code, 0) << r.out;
    RUN_T h = run(demo, "header " + std::to_string(n));
    EXPECT_NE(h.out.find("in-use " + std::string(n == 1 ? "20" : n == 2 ? "40" : "101")), std::string::npos)
        << h.out;
  }
}

TEST_F(ToolTest, DumpGivesBackTheLoadedCsv) {
  for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"}) {
    RUN_T r = run(dir.path(), "dump " + std::to_string(number(name)));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, slurp(demo_source() + name + ".CSV")) << name;
  }
  // In name order (index 2, case-insensitive), the first two names.
  RUN_T r = run(dir.path(), "dump 1 --index 2");
  // The inner find gives the first line break and the outer one the second, so the cut leaves two
  // lines without the final break.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1)),
            "1001,Anna Bianchi,Innsbruck,0471 258176,2013-11-02,259.54\n"
            "1002,Bruno Wagner,Merano,0471 483452,1991-09-07,-106.83");
}

// Exit code 0 means an entry was found, 1 that none matched and 2 an error. Only the start of the
// output is compared, so an empty expected text matches whatever was printed and leaves the exit
// code as the sole check.
TEST_F(ToolTest, FindsInEveryMode) {
  struct Case {
    const char* args;
    int code;
    const char* starts;
  } cases[] = {
      {"find 1 --index 1 --mode eq 1005", 0, "1005,Elena Ricci"},
      {"find 1 --index 1 --mode eq 999", 1, ""},
      {"find 1 --index 1 --mode gt 1005", 0, "1006,"},
      {"find 1 --index 1 --mode lt 1005", 0, "1004,"},
      {"find 1 --index 1 --mode le 1000", 1, ""},
      {"find 1 --index 1 --mode ge 2000", 0, "1020,"},  // GE past the end: the last entry
      {"find 1 --index 2 --mode eq 'ELENA RICCI'", 0, "1005,"},
      {"find 3 --index 1 --mode ge 5003 --recnum", 0, ""},
      {"find 1 --index 9 --mode eq 1", 2, "qxdbtool: error 79"},
  };
  for (const Case& c : cases) {
    RUN_T r = run(dir.path(), c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.rfind(c.starts, 0), 0u) << c.args << "\n" << r.out;
  }
}

TEST_F(ToolTest, DeleteHeaderAndVerify) {
  ASSERT_EQ(run(dir.path(), "delete 1 3").code, 0);
  RUN_T h = run(dir.path(), "header 1");
  // Deleting record 3 lowers the count in use from 20 to 19, but the highest record number stays
  // 20. The line breaks in the expected text pin the whole values and their order.
  EXPECT_NE(h.out.find("highest 20\ndeleted 3\nin-use 19\n"), std::string::npos) << h.out;
  EXPECT_EQ(run(dir.path(), "verify 1").code, 0);
  EXPECT_EQ(run(dir.path(), "find 1 --index 1 --mode eq 1003").code, 1);
  // A second delete of the same record is an error with exit code 2, unlike a find without a
  // match, which ends with 1.
  RUN_T d = run(dir.path(), "delete 1 3");
  EXPECT_EQ(d.code, 2);
  EXPECT_NE(d.out.find("error 25"), std::string::npos) << d.out;
  // A record changed behind the engine's back: its keys no longer agree.
  std::string dat = dir.path() + "/customer.dat";
  if (slurp(dat).empty()) dat = dir.path() + "/CUSTOMER.DAT";
  // Opening for both reading and writing keeps the existing content; an output-only stream would
  // empty the file.
  std::fstream f(dat, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f.good());
  // The offset is 3072 + 640 + 4 = 3716. Five bytes are overwritten in place, so the file keeps
  // its size and the index files are not touched.
  f.seekp(3072 + 128 * 5 + 4);  // record 5's name
  f.write("Zorro", 5);
  f.close();
  RUN_T v = run(dir.path(), "verify 1");
  // verify reports a mismatch with exit code 1, and the output must name index 2, the one in name
  // order.
  EXPECT_EQ(v.code, 1);
  EXPECT_NE(v.out.find("index 2"), std::string::npos) << v.out;
}

TEST_F(ToolTest, ErrorsGiveTheirNumber) {
  RUN_T r = run(dir.path(), "dump 9");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out.rfind("qxdbtool: error 75: Data file cannot be opened", 0), 0u) << r.out;
  r = run(dir.path(), "create 0 MISSING.DEF");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out.rfind("qxdbtool: error 60", 0), 0u) << r.out;
  r = run(dir.path(), "load 1 '" + demo_source() + "CUSTOMER.CSV'");  // the same numbers again
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("error 28"), std::string::npos) << r.out;
  // The refused load must leave the records and indexes in agreement.
  EXPECT_EQ(run(dir.path(), "verify 1").code, 0);
}

// A value that does not fit its field refuses its line, naming line and field, and nothing
// of that line is stored; lines before it are.
TEST_F(ToolTest, LoadRefusesValuesThatDoNotFit) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"3001,A,B,C,2020-01-01,abc", "line 2, field 6: not a decimal number: abc"},
      {"3002,A,B,C,2020-01-01,1e5", "line 2, field 6: not a decimal number: 1e5"},
      {"3003,A,B,C,2020-01-01,12abc", "line 2, field 6: not a decimal number: 12abc"},
      {"3004,A,B,C,2020-01-01,-", "line 2, field 6: not a decimal number: -"},
      {"3005,A,B,C,2020-01-01,1.234", "line 2, field 6: more than 2 decimals for this field: 1.234"},
      {"3006.5,A,B,C,2020-01-01,1", "line 2, field 1: more than 0 decimals for this field: 3006.5"},
      {"3007,A,B,C,2020-02-31,1.00", "line 2, field 5: not a date (YYYY-MM-DD): 2020-02-31"},
      {"3008,A,B,C,2021-02-29,1.00", "line 2, field 5: not a date (YYYY-MM-DD): 2021-02-29"},
      {"3009,A,B,C,2020-00-10,1.00", "line 2, field 5: not a date (YYYY-MM-DD): 2020-00-10"},
      {"3010,A,B,C,2020-1-5x,1.00", "line 2, field 5: not a date (YYYY-MM-DD): 2020-1-5x"},
      {"123456789,A,B,C,2020-01-01,1", "line 2, field 1: error 11: Number does not fit the field"},
  };
  // Starts at the 20 demo customers and grows by one per case, for the good first line of each
  // file. It also makes that line's key unique: 220 in the first case, 221 in the next, up to 230.
  int stored = 20;
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so both lines are on disk before the tool opens the
      // file.
      std::ofstream out(dir.path() + "/bad.csv");
      out << "2" << stored << ",Good Line " << stored << ",Lienz,1,2020-02-29,1.50\n" << c.line << "\n";
    }
    RUN_T r = run(dir.path(), "load 1 bad.csv");
    ++stored;
    EXPECT_EQ(r.code, 2) << c.line;
    // The whole output is compared, so the refused line must give exactly one message and no count
    // of loaded records.
    EXPECT_EQ(r.out, std::string("qxdbtool: ") + c.message + "\n") << c.line;
    RUN_T h = run(dir.path(), "header 1");
    // The count rises by one although the load failed: the good line was kept and the bad one was
    // not. The line break after the number keeps 21 from matching a longer number.
    EXPECT_NE(h.out.find("in-use " + std::to_string(stored) + "\n"), std::string::npos) << c.line << h.out;
  }
  EXPECT_EQ(run(dir.path(), "verify 1").code, 0);
}

TEST_F(ToolTest, ALongLineIsOneRecord) {
  {
    std::ofstream out(dir.path() + "/long.csv");
    // The name is longer than the 4096-byte buffer used elsewhere in this test. A reader that
    // split the line would not report exactly one record.
    out << "4001," << std::string(5000, 'x') << ",Lienz,1,2020-01-01,1.00\n";
  }
  RUN_T r = run(dir.path(), "load 1 long.csv");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "1 records loaded\n");
  RUN_T f = run(dir.path(), "find 1 --index 1 --mode eq 4001");
  // The name comes back cut to 30 characters, and the fields after it are intact. Unlike a number
  // that is too large, a text that is too long is shortened and not refused.
  EXPECT_EQ(f.out, "4001," + std::string(30, 'x') + ",Lienz,1,2020-01-01,1.00\n");
}

// Only create and load make a filelist.cfg; without error-text files the tool's own table
// gives the texts.
TEST(ToolWithoutFiles, NoFileListIsMadeByReadingCommands) {
  // Uses a bare directory and not the fixture, whose create and load commands would already have
  // made the list.
  qx::test::TempDir empty;
  for (const char* args : {"header 1", "dump 1", "find 1 --index 1 --mode eq 1", "verify 1"}) {
    RUN_T r = run(empty.path(), args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(r.out.find("No error text"), std::string::npos) << args << r.out;
    EXPECT_FALSE(empty.exists("filelist.cfg")) << args;
    EXPECT_FALSE(empty.exists("FILELIST.CFG")) << args;
  }
  RUN_T r = run(empty.path(), "dump 1");
  EXPECT_EQ(r.out.rfind("qxdbtool: error ", 0), 0u) << r.out;
  // The temporary stream closes at the end of the statement, so the row is written before the load
  // runs. The load's exit code is ignored, since only the list it leaves behind matters.
  std::ofstream(empty.path() + "/rows.csv") << "1\n";
  run(empty.path(), "load 1 rows.csv");
  EXPECT_TRUE(empty.exists("filelist.cfg"));
}

TEST_F(ToolTest, ALoadWaitsForAnotherProgramsLockAll) {
  // exec replaces the shell with the tool, so pclose waits for the process that holds the lock.
  std::string cmd = "cd '" + dir.path() + "' && exec '" + tool() + "' lock-all 1 --hold 2";
  FILE* holder = popen(cmd.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[64] = {};
  // Blocks until the holder reports its lock. Without this step the load could start first and
  // pass without waiting.
  ASSERT_NE(fgets(line, sizeof line, holder), nullptr);
  EXPECT_STREQ(line, "locked\n");
  {
    std::ofstream extra(dir.path() + "/extra.csv");
    extra << "2001,Zeno Gallo,Lienz,0471 1,2020-01-01,1.00\n";
  }
  auto start = std::chrono::steady_clock::now();
  RUN_T r = run(dir.path(), "load 1 extra.csv");
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // Collects the holder only after the time has been taken, so that waiting for its end does not
  // count as waiting by the load.
  pclose(holder);
  EXPECT_EQ(r.code, 0) << r.out;
  // The limit is well below the hold of 2, because part of that time has already passed when the
  // clock starts.
  EXPECT_GE(waited.count(), 1000);
  EXPECT_EQ(run(dir.path(), "find 1 --index 1 --mode eq 2001").code, 0);
  EXPECT_EQ(run(dir.path(), "verify 1").code, 0);
}

}  // namespace
