// The real qxsort on installations made with the engine harness: the Part's command lines and
// list files as a table read back from the log and the .BAD report, every parse error of a
// list line, the error pages (also at the end of input), the hand-over to a stand-in qxrun,
// another program writing the data file, a reader holding an index open, and the demo.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/isam/support/isamverify.h"
#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// Four articles: the second's name holds a tab, three share a group (index 3, batch).
const char kStockCsv[] = "A001,Bolt,G1\nA002,Nut\twasher,G1\nA003,Screw,G1\nA004,Pin,G2\n";

// An installation: the demo's terminal list and error texts, the demo's three files as 1 to 3
// and STOCK as 5, made with the engine harness.
class SortRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
      dir.write(f, slurp(demo_dir() + "/" + f));
    std::string src = env("QX_SOURCE") + "/demo/database/";
    int n = 1;
    for (const char* name : {"CUSTOMER", "ORDERS", "ORDLINE"}) {
      ASSERT_EQ(tool_run("create " + std::to_string(n) + " '" + src + name + ".DEF'"), 0);
      ASSERT_EQ(tool_run("load " + std::to_string(n) + " '" + src + name + ".CSV'"), 0);
      ++n;
    }
    dir.write("STOCK.DEF", kStockDef);
    dir.write("STOCK.CSV", kStockCsv);
    ASSERT_EQ(tool_run("create 5 STOCK.DEF"), 0);
    ASSERT_EQ(tool_run("load 5 STOCK.CSV"), 0);
  }
  int tool_run(const std::string& args) { return run_tool(dir.path(), args); }
  std::vector<std::string> environment() const {
    return {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"};
  }
  // Runs qxsort (or `program`) with the arguments, without a terminal.
  PROGRAM_RUN_T sort(const std::vector<std::string>& args, const std::string& program = "") {
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = environment();
    o.timeout_ms = 60000;
    std::vector<std::string> argv{program.empty() ? program_path("qxsort") : program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir.path(), o);
  }
  std::vector<std::string> log(const std::string& name = "QXSORT.LOG") const {
    return lines_of(dir.read(name));
  }
  std::vector<std::string> log_words(const std::string& name = "QXSORT.LOG") const {
    std::vector<std::string> w;
    for (const std::string& l : log(name)) w.push_back(l.substr(0, l.find(' ')));
    return w;
  }
  bool logged_error(int n) const {
    for (const std::string& l : log())
      if (l.rfind("ERROR", 0) == 0 && l.find("error " + std::to_string(n) + ":") != std::string::npos) return true;
    return false;
  }
  TempDir dir, runtime;
};

struct RunCase {
  const char* args;       // after "-c -q"
  const char* list;       // the list file LIST's lines, or null
  std::vector<std::string> words;  // first words of the log lines
  int error;              // the error logged, 0 none
};

class SortRunTable : public SortRun, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SortRunTable, LogsWhatTheRunDid) {
  const RunCase& c = GetParam();
  if (c.list) dir.write("LIST", c.list);
  std::vector<std::string> args{"-c", "-q"};
  std::stringstream words(c.args);
  for (std::string w; words >> w;) args.push_back(w);
  PROGRAM_RUN_T r = sort(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(log_words(), c.words) << c.args;
  if (c.error) EXPECT_TRUE(logged_error(c.error)) << c.args << ": " << dir.read("QXSORT.LOG");
  // The verifier takes equal keys for a fault; a rebuild without duplicates must pass it.
  if (std::find(c.words.begin(), c.words.end(), "DUPLICATES") == c.words.end())
    EXPECT_EQ(tool_run("verify 5"), 0) << c.args;
}

const std::vector<std::string> kAll = {
    "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT",  // files 1-3
    "DUPLICATES", "BADRECORDS", "BADORDUP", "ENDSORTLOG"};

INSTANTIATE_TEST_SUITE_P(
    Table, SortRunTable,
    ::testing::Values(
        RunCase{"5", nullptr, {"DUPLICATES", "BADRECORDS", "BADORDUP", "ENDSORTLOG"}, 0},
        RunCase{"5 -i 1 3", nullptr, {"REBUILT", "DUPLICATES", "BADORDUP", "ENDSORTLOG"}, 0},
        RunCase{"5 -i 1 3 -d a", nullptr, {"REBUILT", "DUPLICATES", "ERROR", "ENDSORTLOG"}, 511},
        RunCase{"5 -b a", nullptr, {"BADRECORDS", "ERROR", "ENDSORTLOG"}, 537},
        RunCase{"5 -b i", nullptr, {"REBUILT", "REBUILT", "DUPLICATES", "BADORDUP", "ENDSORTLOG"}, 0},
        RunCase{"-a", nullptr, kAll, 0},
        RunCase{"-a o", nullptr, {"REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT",
                                  "REBUILT", "REBUILT", "ENDSORTLOG"}, 0},
        RunCase{"-AO", nullptr, {"REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT",
                                 "REBUILT", "REBUILT", "ENDSORTLOG"}, 0},
        RunCase{"-ab", nullptr, {"DUPLICATES", "BADORDUP", "ENDSORTLOG"}, 0},
        RunCase{"1 -k 15", nullptr, {"ERROR", "ENDSORTLOG"}, 522},
        RunCase{"9", nullptr, {"ERROR", "ENDSORTLOG"}, 75},
        RunCase{"-f LIST", "5 -i 1\n1 -i 2\n", {"REBUILT", "REBUILT", "ENDSORTLOG"}, 0},
        RunCase{"3 -f LIST", "5 -i 2\n", {"REBUILT", "ENDSORTLOG"}, 0},
        RunCase{"-f LIST", "5 -i 1\n\n1\n", {"REBUILT", "ERROR", "ENDSORTLOG"}, 536},
        RunCase{"-f LIST", "-a\n", {"ERROR", "ENDSORTLOG"}, 536},
        RunCase{"-f NOLIST", nullptr, {"ERROR", "ENDSORTLOG"}, 506},
        RunCase{"5 -p STOCK", nullptr, {}, 0},  // a command line's error comes before the log
        RunCase{"-p STOCK -i 2", nullptr, {"REBUILT", "ENDSORTLOG"}, 0}));

// Every parse error of the option table, from a list line, where the log is already open.
TEST_F(SortRun, ParseErrorsOfListLines) {
  struct {
    const char* line;
    int error;
  } cases[] = {
      {"-a 5", 521}, {"5 -a", 508}, {"5 -i 1 -k 2", 508}, {"5 -b", 519}, {"5 -bx", 519}, {"5 -bb -bf", 508},
      {"5 -dc", 520}, {"5 -da -db", 508}, {"5 -f X", 539}, {"5 -i", 526}, {"5 -i 0", 503},
      {"5 -i 16", 503}, {"5 -i 2 2", 517}, {"5 -k", 527}, {"5 -k 16", 503}, {"5 -k 3 5", 533},
      {"5 -l", 544}, {"5 -m", 528}, {"5 -m 16 1", 503}, {"5 -m 3", 525}, {"5 -m 3 256", 501},
      {"5 -m 3 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1 2", 516}, {"5 -o", 523}, {"-a -p X", 508},
      {"-p X 5", 514}, {"0", 502}, {"256", 502}, {"5 6", 514}, {"-z", 502}, {"", 536},
      {"5 -l x", 543}, {"5 -i 3 -m 1 2", 508},
  };
  for (const auto& c : cases) {
    dir.write("LIST", std::string(c.line) + "\n");
    // -L on the command line makes a -L of a list line its second.
    std::vector<std::string> args{"-c", "-q", "-f", "LIST"};
    if (c.error == 543) args = {"-c", "-q", "-l", "QXSORT.LOG", "-f", "LIST"};
    PROGRAM_RUN_T r = sort(args);
    EXPECT_EQ(r.code, 0) << c.line;
    EXPECT_TRUE(logged_error(c.error)) << c.line << ": " << dir.read("QXSORT.LOG");
    EXPECT_EQ(log_words().back(), "ENDSORTLOG") << c.line;
  }
}

TEST_F(SortRun, ReportsAndTheLog) {
  ASSERT_EQ(sort({"-c", "-q", "5"}).code, 0);
  EXPECT_EQ(dir.read("STOCK.BAD"),
            "BAD, Record 2 (Field 2)\r\n"
            "0007: 4e 75 74 09 77 61 73 68 65 72 20 20 20 20 20 20   Nut.washer      \r\n"
            "0017: 20 20 20 20                                                       \r\n"
            "DUPLICATE, 1, 2\r\n"
            "DUPLICATE, 2, 3\r\n");
  // The record was written back with a blank for the tab.
  EXPECT_NE(dir.read("STOCK.DAT").find("Nut washer"), std::string::npos);
  // -L- writes no log; "-L -" names one.
  std::remove(dir.file("QXSORT.LOG").c_str());
  ASSERT_EQ(sort({"-c", "-q", "5", "-i", "1", "-L-"}).code, 0);
  EXPECT_FALSE(dir.exists("QXSORT.LOG"));
  ASSERT_EQ(sort({"-c", "-q", "5", "-i", "1", "-l", "-"}).code, 0);
  EXPECT_EQ(log_words("-"), (std::vector<std::string>{"REBUILT", "ENDSORTLOG"}));
  // A full check that finds nothing leaves no .BAD behind; an index rebuild keeps it.
  ASSERT_EQ(sort({"-c", "-q", "1", "-i", "1"}).code, 0);
  dir.write("CUSTOMER.BAD", "old\r\n");
  ASSERT_EQ(sort({"-c", "-q", "1", "-i", "2"}).code, 0);
  EXPECT_TRUE(dir.exists("CUSTOMER.BAD"));
  ASSERT_EQ(sort({"-c", "-q", "1"}).code, 0);
  EXPECT_FALSE(dir.exists("CUSTOMER.BAD"));
}

// The error pages in a terminal: the number, the text and the prompt; Enter ends the run. At
// the end of input the wait ends as with Enter.
TEST_F(SortRun, ErrorPages) {
  PtyProgram p;
  ASSERT_TRUE(p.start({program_path("qxsort"), "9"}, environment(), dir.path()));
  ASSERT_TRUE(p.wait_for_text("Press Enter to go on.")) << p.screen_text();
  std::string screen = p.screen_text();
  EXPECT_NE(screen.find("Error 75"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Data file"), std::string::npos) << screen;
  p.send("x");
  p.settle();
  EXPECT_EQ(p.wait_exit(300), -1);  // only Enter goes on
  p.send("\r");
  EXPECT_EQ(p.wait_exit(), 0);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));

  // A QXSORT text of 59 characters or more is cut at the last blank before column 58, the rest
  // in the window below.
  PtyProgram q;
  ASSERT_TRUE(q.start({program_path("qxsort"), "5", "-a"}, environment(), dir.path()));
  ASSERT_TRUE(q.wait_for_text("Press Enter")) << q.screen_text();
  EXPECT_EQ(q.row_text(19), "Error 508    Option -A is given twice or conflicts with an earlier");
  EXPECT_EQ(q.row_text(20), "             option");
  q.send("\r");
  EXPECT_EQ(q.wait_exit(), 0);

  PROGRAM_RUN_T r = sort({"5", "-i", "9"});  // no terminal input: the wait ends at once
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(logged_error(503));
}

// -E: a stand-in qxrun beside a copy of qxsort receives the text's words, after a run without
// error only; without one the hand-over fails with 509.
TEST_F(SortRun, HandOverToQxrun) {
  ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
  dir.write("bin/qxsort", slurp(program_path("qxsort")));
  dir.write("bin/QXSORT.VRX", slurp(program_path("QXSORT.VRX")));
  chmod(dir.file("bin/qxsort").c_str(), 0755);
  const std::string copy = dir.file("bin/qxsort");

  PROGRAM_RUN_T r = sort({"-c", "5", "-i", "1", "-e", "menu", "one", "two"}, copy);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(dir.exists("QXRUN.ARGS"));
  EXPECT_NE(r.out.find("The program qxrun could not be started"), std::string::npos);
  EXPECT_EQ(log_words().back(), "ENDSORTLOG");  // the log was closed before
}

TEST_F(SortRun, HandOverRunsTheStandIn) {
  ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
  dir.write("bin/qxsort", slurp(program_path("qxsort")));
  dir.write("bin/QXSORT.VRX", slurp(program_path("QXSORT.VRX")));
  dir.write("bin/qxrun", "#!/bin/sh\nprintf '%s\\n' \"$@\" > QXRUN.ARGS\n");
  chmod(dir.file("bin/qxsort").c_str(), 0755);
  chmod(dir.file("bin/qxrun").c_str(), 0755);
  dir.write("qxrun", "#!/bin/sh\necho wrong > QXRUN.ARGS\n");  // never the current directory's
  chmod(dir.file("qxrun").c_str(), 0755);
  const std::string copy = dir.file("bin/qxsort");
  PROGRAM_RUN_T r = sort({"-c", "-q", "5", "-i", "1", "-e", "menu", "one", "two"}, copy);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir.read("QXRUN.ARGS"), "MENU\nONE\nTWO\n");
  EXPECT_EQ(log_words().back(), "ENDSORTLOG");
  // Not after a run that ended with an error, also when quiet left it unshown.
  std::remove(dir.file("QXRUN.ARGS").c_str());
  r = sort({"-c", "-q", "9", "-e", "menu"}, copy);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(dir.exists("QXRUN.ARGS"));
  // -E in a list line ends the list after its job.
  dir.write("LIST", "5 -i 1 -e MENU\n1 -i 2\n");
  r = sort({"-c", "-q", "-f", "LIST"}, copy);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(dir.read("QXRUN.ARGS"), "MENU\n");
  EXPECT_EQ(log_words(), (std::vector<std::string>{"REBUILT", "ENDSORTLOG"}));
}

// Another program with the data file open for writing makes the open fail; a reader holding
// an index open sees the rebuilt tree through its own descriptor.
TEST_F(SortRun, OtherPrograms) {
  std::string cmd = "cd '" + dir.path() + "' && exec '" + tool() + "' lock-all 5 --hold 6";
  FILE* holder = popen(cmd.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, holder), nullptr);
  PROGRAM_RUN_T r = sort({"-c", "-q", "5"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(logged_error(75)) << dir.read("QXSORT.LOG");
  // With -A the file held elsewhere is logged and the others are rebuilt.
  r = sort({"-c", "-q", "-a"});
  pclose(holder);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(log_words(), (std::vector<std::string>{"REBUILT", "REBUILT", "REBUILT", "REBUILT", "REBUILT",
                                                   "REBUILT", "REBUILT", "ERROR", "ENDSORTLOG"}));
  EXPECT_NE(log()[7].find("STOCK: error 75"), std::string::npos) << log()[7];

  int reader = open(dir.file("STOCK.K2").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  // Index 2 grows: three more records, then the rebuild.
  dir.write("MORE.CSV", "B001,Washer,G3\nB002,Spring,G3\nB003,Rivet,G4\n");
  ASSERT_EQ(tool_run("load 5 MORE.CSV"), 0);
  ASSERT_EQ(sort({"-c", "-q", "5", "-i", "2"}).code, 0);
  struct stat st;
  ASSERT_EQ(fstat(reader, &st), 0);
  std::string seen(size_t(st.st_size), '\0');
  ASSERT_EQ(pread(reader, seen.data(), seen.size(), 0), ssize_t(seen.size()));
  close(reader);
  EXPECT_EQ(seen, dir.read("STOCK.K2"));
  INDEX_WALK_T w = walk_index_bytes(seen, 23);
  EXPECT_TRUE(w.ok) << w.problem;
  EXPECT_EQ(w.entries.size(), 7u);
  EXPECT_EQ(tool_run("verify 5"), 0);
}

// A header whose counts were damaged: corrected from the records.
TEST_F(SortRun, DamagedCounters) {
  ASSERT_EQ(tool_run("counters 5 9 0 1"), 0);
  ASSERT_EQ(sort({"-c", "-q", "5", "-b", "i"}).code, 0);
  EXPECT_EQ(log_words(), (std::vector<std::string>{"HIGHEST", "REBUILT", "REBUILT", "DUPLICATES", "BADORDUP",
                                                   "ENDSORTLOG"}));
  EXPECT_NE(log()[0].find("9 corrected to 4"), std::string::npos) << log()[0];
  std::string header = dir.read("STOCK.DAT");
  EXPECT_EQ(uint8_t(header[0]), 4);  // highest
  EXPECT_EQ(uint8_t(header[8]), 4);  // in use
}

// The demo installation: a run over its customers ends its log with ENDSORTLOG and leaves
// indexes that the verifier passes; -K of an index it does not have logs 522.
TEST(SortDemo, RebuildsTheDemoCustomers) {
  TempDir d, runtime;
  for (const char* f : {"termlist.cfg", "filelist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT",
                        "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2", "CUSTOMER.K3",
                        "QXSORT.VRX"})
    d.write(f, slurp(demo_dir() + "/" + f));
  RUN_OPTIONS_T o;
  o.replace_environment = true;
  o.environment = {"HOME=" + d.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"};
  o.timeout_ms = 60000;
  EXPECT_EQ(run_program({program_path("qxsort"), "-c", "-q", "1"}, d.path(), o).code, 0);
  std::vector<std::string> log = lines_of(d.read("QXSORT.LOG"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().rfind("ENDSORTLOG", 0), 0u);
  std::string verify = "cd '" + d.path() + "' && '" + tool() + "' verify 1 >/dev/null";
  int status = std::system(verify.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(run_program({program_path("qxsort"), "-c", "-q", "1", "-k", "15"}, d.path(), o).code, 0);
  log = lines_of(d.read("QXSORT.LOG"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("522"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
