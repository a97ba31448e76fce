// QXRUN's start-up run for real: the messages and exit codes when termlist.cfg or
// filelist.cfg is missing, the terminal's settings afterwards, and the mailbox between runs
// (without a program to run: the missing default program ends each run with 223).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

using qx::test::PtyProgram;
using qx::test::TempDir;

namespace {

std::string qxrun() { return std::string(std::getenv("QX_BIN")) + "/qxrun"; }

// Runs qxrun in `dir` with HOME there, no terminal, and the mailbox under `runtime`.
int run_plain(const std::string& dir, const std::string& runtime,
              const std::vector<std::string>& extra_env = {}) {
  qx::test::RUN_OPTIONS_T options;
  options.replace_environment = true;
  options.environment = {"HOME=" + dir, "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/bin:/bin"};
  for (const auto& e : extra_env) options.environment.push_back(e);
  return qx::test::run_program({qxrun()}, dir, options).code;
}

// The mailbox files under `runtime`/qx, by name.
std::vector<std::string> mailbox_files(const std::string& runtime) {
  std::vector<std::string> names;
  if (DIR* d = opendir((runtime + "/qx").c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::vector<int> words(const std::string& bytes) {
  std::vector<int> w;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    w.push_back(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
  return w;
}

std::string bytes_of(const std::vector<int>& w) {
  std::string s;
  for (int v : w) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
  }
  return s;
}

void write_termlist(const TempDir& t) { t.write("termlist.cfg", std::string(864, '\0')); }

}  // namespace

TEST(QxrunStartup, MissingTermlistInATerminal) {
  TempDir t;
  PtyProgram p;
  ASSERT_TRUE(p.start({qxrun()}, {"HOME=" + t.path(), "XDG_RUNTIME_DIR=" + t.path()}, t.path()));
  EXPECT_EQ(p.wait_exit(), 223);
  EXPECT_EQ(p.output(), "--CAN'T FIND TERMLIST.CFG!--\r\n");
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(qx::test::same_terminal_modes(p.initial_settings(), now));
}

TEST(QxrunStartup, MissingFilelistInATerminal) {
  TempDir t;
  write_termlist(t);
  PtyProgram p;
  ASSERT_TRUE(p.start({qxrun()}, {"HOME=" + t.path(), "XDG_RUNTIME_DIR=" + t.path()}, t.path()));
  EXPECT_EQ(p.wait_exit(), 223);
  EXPECT_TRUE(p.wait_for_text("--CAN'T FIND FILELIST.CFG!--"));
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(qx::test::same_terminal_modes(p.initial_settings(), now));
}

TEST(QxrunStartup, TermlistFoundAlongQxpath) {
  TempDir t, data;
  write_termlist(data);
  data.write("filelist.cfg", std::string(128, '\0'));
  PtyProgram p;
  ASSERT_TRUE(p.start({qxrun()},
                      {"HOME=" + t.path(), "XDG_RUNTIME_DIR=" + t.path(), "QXPATH=" + data.path()},
                      t.path()));
  EXPECT_EQ(p.wait_exit(), 223);
}

TEST(QxrunStartup, MailboxCarriesWordsBetweenRuns) {
  TempDir t, runtime;
  chmod(runtime.path().c_str(), 0700);
  write_termlist(t);

  // No filelist.cfg: the run stops before the mailbox place is chosen and writes none.
  EXPECT_EQ(run_plain(t.path(), runtime.path()), 223);
  EXPECT_TRUE(mailbox_files(runtime.path()).empty());

  // A fresh mailbox: the mark, words 1 and 2 zero, the exit value -1.
  t.write("filelist.cfg", std::string(128, '\0'));
  EXPECT_EQ(run_plain(t.path(), runtime.path()), 223);
  auto files = mailbox_files(runtime.path());
  ASSERT_EQ(files.size(), 1u);
  std::string name = runtime.path() + "/qx/" + files[0];
  auto read_file = [&](const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    std::string s(10, '\0');
    size_t n = f ? fread(s.data(), 1, 10, f) : 0;
    if (f) fclose(f);
    s.resize(n);
    return s;
  };
  std::vector<int> w = words(read_file(name));
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 0);
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(w[3], -1);
  EXPECT_EQ(uint16_t(~w[4]), uint16_t(w[0]));

  // What one program left in words 1 and 2, the next run finds and keeps; it ends with the
  // exit value -1 (its default program is missing).
  std::vector<int> left = {w[0], 1234, -7, 42, w[4]};
  {
    FILE* f = fopen(name.c_str(), "wb");
    std::string b = bytes_of(left);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  EXPECT_EQ(run_plain(t.path(), runtime.path()), 223);
  left[3] = -1;
  EXPECT_EQ(words(read_file(name)), left);

  // A run that stops at the missing filelist.cfg leaves the mailbox as it was.
  unlink(t.file("filelist.cfg").c_str());
  EXPECT_EQ(run_plain(t.path(), runtime.path()), 223);
  EXPECT_EQ(words(read_file(name)), left);

  // VORNINIT chooses another place, which starts fresh.
  t.write("filelist.cfg", std::string(128, '\0'));
  EXPECT_EQ(run_plain(t.path(), runtime.path(), {"VORNINIT=12"}), 223);
  files = mailbox_files(runtime.path());
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(words(read_file(name)), left);
}
