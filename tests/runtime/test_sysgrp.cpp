// The operating-system commands over the platform's seams: the DOS call, date and time, free
// space and its bounds, the command text and the shell's argument vector, and the file
// commands over hostile names and wildcards in a real directory, where exactly the expected
// files remain and no name ever reaches a shell.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/bcdnum.h"
#include "lib/getqx.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/keydec.h"
#include "platform/process.h"
#include "runtime/dosfiles.h"
#include "runtime/interp.h"
#include "runtime/shellrun.h"
#include "runtime/sysgrp.h"
#include "tests/runtime/support/rtfix.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

using test::operand;

class SystemGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    con.install();
    plat::input_reset();
  }
  void TearDown() override {
    prog = PROGRAM_T{};
    build_search_path(nullptr);
  }

  // Runs `command` with two data-area strings as operands 1 and 2.
  void run(uint16_t command, const std::string& s1, const std::string& s2) {
    m = test::MEMORY_PROGRAM_T{};
    o1 = m.add_string(255, s1);
    o2 = m.add_string(255, s2);
    m.install();
    cmdregs.command = command;
    std::memcpy(cmdregs.op1, operand(SC_DATA_STRING, VT_STRING, o1).b, 3);
    std::memcpy(cmdregs.op2, operand(SC_DATA_STRING, VT_STRING, o2).b, 3);
    exec_system_command();
  }
  void set_op(uint8_t* op, const test::OPERAND_BYTES_T& o) { std::memcpy(op, o.b, 3); }

  plat::FakeConsole con{25, 80};
  test::MEMORY_PROGRAM_T m;
  uint16_t o1 = 0, o2 = 0;
};

// 712: no DOS behind it: 30h is version 5.0, 0Bh tells whether a key waits, every other
// function is invalid (1); the address is never followed.
TEST_F(SystemGroup, DosCall) {
  const struct { int function; const char* input; int32_t ax; } cases[] = {
      {0x30, "", 0x0005}, {0x3330, "", 0x0005}, {0x0B, "", 0x0B00}, {0x0B, "k", 0x0BFF},
      {0x3D, "", 1},      {0x00, "", 1},
  };
  for (const auto& k : cases) {
    plat::input_reset();
    con.input = k.input;
    cmdregs.command = 712;
    intvar[200] = k.function;
    set_op(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 200));
    set_op(cmdregs.op2, operand(SC_IMMEDIATE, VT_INTEGER, 0x1234));
    exec_system_command();
    EXPECT_EQ(intvar[12], k.ax) << k.function << " '" << k.input << "'";
  }
}

// 713: today's day number from the clock (1 March 2024 is day 60 of a leap year) and the time.
TEST_F(SystemGroup, DateAndTime) {
  plat::FakeClock clock;
  clock.install();
  plat::LOCAL_TIME_T t;
  t.year = 2024, t.month = 3, t.day = 1, t.hour = 12, t.minute = 34, t.second = 56;
  clock.set_local_time(t);
  uint8_t zero[NUMBER_SIZE] = {};
  m.add_number(zero);
  uint16_t date = m.add_number(zero);
  m.install();
  cmdregs.command = 713;
  set_op(cmdregs.op1, operand(SC_DATA_NUMBER, VT_DATE, date));
  exec_system_command();
  EXPECT_EQ(number_to_long(&m.data[date - 1]), (36525 * 124 + 75) / 100 + 60);
  EXPECT_EQ(intvar[13], 12);
  EXPECT_EQ(intvar[12], 34);
  EXPECT_EQ(intvar[37], 56);
  clock.uninstall();
}

// 725: the first character names the drive (c: and C alike, its QXDRIVE_X directory), else
// the current directory; a drive that no variable maps gives 0; bytes above 2^31 - 1 are cut.
TEST_F(SystemGroup, FreeSpace) {
  test::TempDir dir;
  plat::FakeEnvironment env;
  env.set("QXDRIVE_C", dir.path());
  env.install();
  auto free_space = [&](const std::string& drive) {
    run(725, "", drive);
    set_op(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 200));
    intvar[200] = -5;
    exec_system_command();
    return int64_t(intvar[200]);
  };
  int64_t c1 = free_space("c:"), c2 = free_space("C"), here = free_space("");
  EXPECT_GT(c1, 0);
  EXPECT_LT(std::abs(c1 - c2), int64_t(1) << 26);  // others may write meanwhile
  EXPECT_GT(here, 0);
  EXPECT_EQ(free_space("Q:"), 0);
  EXPECT_EQ(free_space("["), 0);  // above Z: no drive
  EXPECT_GT(free_space("1"), 0);  // below A: the current drive
  env.uninstall();

  plat::FakeFiles files;
  files.install();
  files.set_free_space(int64_t(5) << 30);
  EXPECT_EQ(free_space("C"), 2147483647);
  files.set_free_space(4096);
  EXPECT_EQ(free_space("C"), 4096);
  files.uninstall();
}

// The command text: a program word with a drive or a directory becomes its quoted Linux path
// (found in any case), any other program text is lower-cased; the arguments stay as given.
TEST_F(SystemGroup, CommandText) {
  test::TempDir dir;
  mkdir(dir.file("BIN").c_str(), 0755);
  dir.write("BIN/Prog", "");
  mkdir(dir.file("it's").c_str(), 0755);
  plat::FakeEnvironment env;
  env.set("QXDRIVE_C", dir.path());
  env.install();
  const struct { std::string program, arguments, text; } cases[] = {
      {"EXIT 3", "", "exit 3 "},
      {"echo", "A $B", "echo A $B"},
      {"C:\\BIN\\PROG", "-x", "'" + dir.path() + "/BIN/Prog' -x"},
      {"C:\\BIN\\PROG ARG", "", "'" + dir.path() + "/BIN/Prog' arg "},
      {dir.path() + "/it's/x", "", "'" + dir.path() + "/it'\\''s/x' "},
      {"", "", " "},
  };
  for (const auto& k : cases) EXPECT_EQ(build_command_text(k.program, k.arguments), k.text);
  EXPECT_FALSE(command_text_runs(""));
  EXPECT_FALSE(command_text_runs("  "));
  EXPECT_FALSE(command_text_runs(" !"));
  EXPECT_TRUE(command_text_runs(" !x"));
  EXPECT_TRUE(command_text_runs("a"));
  env.uninstall();
}

// run_shell: the whole text as one argument after -c to COMSPEC or /bin/sh, the shell alone
// for a text at or below " !", the child's status in variable 12; the console is handed over
// and taken back.
TEST_F(SystemGroup, RunShell) {
  plat::FakeProcesses procs;
  procs.install();
  plat::FakeEnvironment env;
  env.install();
  console_prepare();
  const struct { const char* comspec; std::string text; int status; std::vector<std::string> argv; } cases[] = {
      {nullptr, "exit 3 ", 3, {"/bin/sh", "-c", "exit 3 "}},
      {"/usr/bin/dash", "a; b", 0, {"/usr/bin/dash", "-c", "a; b"}},
      {"", "x", -1, {"/bin/sh", "-c", "x"}},
      {nullptr, " ", 0, {"/bin/sh"}},
      {nullptr, " !", 0, {"/bin/sh"}},
  };
  for (const auto& k : cases) {
    procs.calls.clear();
    procs.status = k.status;
    if (k.comspec) env.set("COMSPEC", k.comspec);
    else env.unset("COMSPEC");
    int prepared = con.prepared, restored = con.restored;
    run_shell(k.text, 0);
    ASSERT_EQ(procs.calls.size(), 1u);
    EXPECT_EQ(procs.calls[0].path, k.argv[0]);
    EXPECT_EQ(procs.calls[0].argv, k.argv);
    EXPECT_EQ(procs.calls[0].quiet_stderr, 0);
    EXPECT_EQ(intvar[12], k.status);
    EXPECT_GT(con.restored, restored);
    EXPECT_GT(con.prepared, prepared);
  }
}

// The names of a directory, recursively, directories with a trailing "/".
std::set<std::string> tree(const std::string& path, const std::string& prefix = "") {
  std::set<std::string> names;
  DIR* d = opendir(path.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    stat((path + "/" + n).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      names.insert(prefix + n + "/");
      for (const std::string& s : tree(path + "/" + n, prefix + n + "/")) names.insert(s);
    } else {
      names.insert(prefix + n);
    }
  }
  if (d) closedir(d);
  return names;
}

// Erase, rename and copy in the data-path directory over names that a shell would take
// apart, and over wildcards: exactly the expected files remain, with their contents; a rename
// onto an existing file or into a directory and a copy onto its own source lose nothing.
TEST_F(SystemGroup, FileCommandsOverHostileNames) {
  const std::vector<std::string> hostile = {
      "a;touch pwned", "$(touch pwned)", "`touch pwned`", "x|touch pwned", "x>pwned",
      "it's \"q\"",    "a b  c",         "-rf",           "--",
  };
  struct CASE_T {
    uint16_t command;
    std::string s1, s2;
    std::set<std::string> before, after;
    int32_t v12;
  };
  std::vector<CASE_T> cases;
  for (const std::string& h : hostile) {
    cases.push_back({705, h, "", {h, "a", "b.txt"}, {"a", "b.txt"}, 0});
    cases.push_back({706, "b.txt", h, {"b.txt"}, {h}, 0});
    cases.push_back({709, "b.txt", h, {"b.txt"}, {"b.txt", h}, 0});
    cases.push_back({709, h, "c.txt", {h}, {h, "c.txt"}, 0});
  }
  std::vector<CASE_T> more = {
      {705, "*.TXT", "", {"a.txt", "B.TXT", "c.dat", "d.txt/"}, {"c.dat", "d.txt/"}, 0},
      {705, "?.dat", "", {"a.dat", "ab.dat"}, {"ab.dat"}, 0},
      {705, "sub", "", {"sub/", "sub/x"}, {"sub/", "sub/x"}, 1},  // never a directory
      {705, "none.txt", "", {"a.txt"}, {"a.txt"}, 1},
      {705, "", "", {"a.txt"}, {"a.txt"}, -7},                    // nothing done at all
      {706, "a.txt", "b.txt", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, 1},
      {706, "a.txt", "B.TXT", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, 1},
      {706, "a.txt", "sub", {"a.txt", "sub/"}, {"a.txt", "sub/"}, 1},
      {706, "a.txt", "sub\\a.txt", {"a.txt", "sub/"}, {"a.txt", "sub/"}, 1},
      {706, "a.txt", "c:a.txt", {"a.txt"}, {"a.txt"}, 1},
      {706, "*.txt", "*.bak", {"a.txt", "bb.txt", "c.dat"}, {"a.bak", "bb.bak", "c.dat"}, 0},
      {706, "a?.txt", "b?.txt", {"a1.txt", "a2.txt"}, {"b1.txt", "b2.txt"}, 0},
      {706, "A.TXT", "new.txt", {"a.txt"}, {"new.txt"}, 0},
      {709, "a.txt", "A.TXT", {"a.txt"}, {"a.txt"}, 1},           // never onto itself
      {709, "a.txt", "b.txt", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, 0},
      {709, "*.txt", "sub", {"a.txt", "b.txt", "sub/"}, {"a.txt", "b.txt", "sub/", "sub/a.txt", "sub/b.txt"}, 0},
      {709, "*.txt", "*.bak", {"a.txt", "b.txt"}, {"a.txt", "b.txt", "a.bak", "b.bak"}, 0},
      {709, "*.txt", "all.txt", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, 1},
      {709, "none", "x", {"a.txt"}, {"a.txt"}, 1},
      {709, "a.txt", "", {"a.txt"}, {"a.txt"}, -7},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const CASE_T& k : cases) {
    SCOPED_TRACE(testing::Message() << k.command << " \"" << k.s1 << "\" \"" << k.s2 << "\"");
    test::TempDir dir;
    build_search_path(dir.path().c_str());
    for (const std::string& f : k.before) {
      if (f.back() == '/') mkdir(dir.file(f).c_str(), 0755);
      else dir.write(f, "<" + f + ">");
    }
    intvar[12] = -7;
    run(k.command, k.s1, k.s2);
    EXPECT_EQ(intvar[12], k.v12);
    EXPECT_EQ(tree(dir.path()), k.after);
    EXPECT_FALSE(dir.exists("pwned"));
    // Every file still holds the bytes of the file it came from.
    for (const std::string& f : k.after) {
      if (f.back() == '/') continue;
      std::string bytes = dir.read(f);
      if (k.before.count(f)) {
        if (k.command == 709 && f == "b.txt" && k.s1 == "a.txt") EXPECT_EQ(bytes, "<a.txt>");
        else EXPECT_EQ(bytes, "<" + f + ">");
      } else {
        EXPECT_TRUE(bytes.size() > 2 && bytes.front() == '<') << f;
        EXPECT_TRUE(k.before.count(bytes.substr(1, bytes.size() - 2))) << f << ": " << bytes;
      }
    }
  }
}

TEST_F(SystemGroup, NamePatterns) {
  const struct { const char* pattern; const char* name; const char* result; } cases[] = {
      {"*.bak", "a.txt", "a.bak"},   {"b?.txt", "a1.txt", "b1.txt"}, {"x.*", "a.txt", "x.txt"},
      {"*", "a.txt", "a"},           {"??", "abc", "ab"},           {"new", "a.txt", "new"},
      {"*.*", "noext", "noext"},     {"a?c", "x", "ac"},
  };
  for (const auto& k : cases) EXPECT_EQ(apply_name_pattern(k.pattern, k.name), k.result) << k.pattern;
}

// 708: the DIR device's entries in columns at the cursor, directories in brackets; then no
// page is current and the cursor is at column 0 of the bottom row.
TEST_F(SystemGroup, DirectoryListing) {
  test::TempDir dir;
  build_search_path(dir.path().c_str());
  dir.write("B.TXT", "");
  dir.write("a.dat", "");
  mkdir(dir.file("sub").c_str(), 0755);
  register_dir_device();
  screen_reset();
  set_screen_size(24, 79);
  select_screen_driver(DRV_VIDEO);
  screen_goto(2, 0);
  display.current_page = 3;
  intvar[9] = 3;
  run(708, "", "");
  EXPECT_EQ(intvar[12], 0);
  EXPECT_EQ(display.current_page, 0);
  EXPECT_EQ(intvar[9], 0);
  const uint8_t* v = plat::console_video_peek();
  std::string row;
  for (int c = 0; c < 80; ++c) row.push_back(char(v[(2 * 80 + c) * 2]));
  EXPECT_EQ(row, "[.]             [..]            a.dat           B.TXT           [sub]" +
                     std::string(11, ' '));
  EXPECT_EQ(screen.cursor, 24 * 80);
  run(708, "nomatch*", "");
  EXPECT_EQ(intvar[12], 1);
}

}  // namespace
}  // namespace qx
