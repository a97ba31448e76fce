// The real qxmaint: its command lines as a table (the two option lines and exit code 0, with
// nothing started), a missing UI program (error 73, a key, exit 0) and a UI program of
// another revision (error 99 and the fatal stop).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

class MaintRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT", "filelist.cfg"})
      dir.write(f, slurp(demo_dir() + "/" + f));
  }
  PROGRAM_RUN_T maint(const std::vector<std::string>& args, const std::string& program = "",
                      const std::string& input = "") {
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin",
                     "QXPATH=" + dir.path()};
    o.timeout_ms = 60000;
    o.input = input;
    std::vector<std::string> argv{program.empty() ? program_path("qxmaint") : program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir.path(), o);
  }
  // A copy of the program in a directory of its own, beside `vrx` when given.
  std::string lone_copy(const std::string& vrx_source) {
    std::string path = alone.path() + "/qxmaint";
    alone.write("qxmaint", slurp(program_path("qxmaint")));
    chmod(path.c_str(), 0755);
    if (!vrx_source.empty()) {
      alone.write("qxmaint.vrs", vrx_source);
      std::string cmd = "'" + env("QX_TOOLS") + "/vrxasm' --unchecked '" + alone.path() +
                        "/qxmaint.vrs' '" + alone.path() + "/qxmaint.VRX' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    return path;
  }
  TempDir dir, runtime, alone;
};

TEST_F(MaintRun, BadCommandLinesPrintTheOptionAndEndWithZero) {
  const char* banner = "TESSARIN FILE MAINTENANCE UTILITY\n\nError: Incorrect command line option: ";
  const struct { std::vector<std::string> args; const char* named; } rows[] = {
      {{"-x"}, "-x "},
      {{"-C", "0"}, "-C 0 "},
      {{"-C", "251"}, "-C 251 "},
      {{"-C", "word"}, "-C word "},
      {{"-I", "-C"}, "-C "},
      {{"-CI"}, "-CI "},
      {{"-c", "5", "-C", "6"}, "-C 6 "},
      {{"-q", "-Q"}, "-Q "},
      {{"-C", "-b"}, "-C -b "},
      {{"-C", "-a", "x"}, "x "},
  };
  for (const auto& row : rows) {
    PROGRAM_RUN_T r = maint(row.args);
    EXPECT_EQ(r.code, 0) << row.named;
    EXPECT_EQ(r.out, std::string(banner) + row.named + "\n") << row.named;
  }
}

TEST_F(MaintRun, WithoutItsUiProgramItShowsError73AndEnds) {
  PROGRAM_RUN_T r = maint({}, lone_copy(""), "x");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("73"), std::string::npos) << r.out;
}

TEST_F(MaintRun, AnotherRevisionIsError99AndTheFatalStop) {
  PROGRAM_RUN_T r = maint({}, lone_copy("program qxmaint\nrevision 103\ntextpage t 10\n|x\nendpage\n"), "x");
  EXPECT_EQ(r.code, 223) << r.out << r.err;
  EXPECT_NE(r.out.find("99"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(".EXE : 104"), std::string::npos) << r.out;
}

// With its UI program the main window comes up over the installation's file list; Alt+F4
// leaves it with exit code 0 and the terminal as it was.
TEST_F(MaintRun, LeavingEndsWithZero) {
  PtyProgram p;
  ASSERT_TRUE(p.start({program_path("qxmaint")},
                      {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin",
                       "QXPATH=" + dir.path(), "TERM=xterm"},
                      dir.path()));
  EXPECT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
  p.settle(300, 5000);
  p.send("\x1b[1;3S");
  EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
  EXPECT_EQ(p.screen_text().find("Internal Error"), std::string::npos) << p.screen_text();
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
}

}  // namespace
}  // namespace qx::test
