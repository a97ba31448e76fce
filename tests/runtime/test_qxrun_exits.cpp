// QXRUN's fatal stops as a user sees them: with the PC console installed the program draws on
// the alternate screen, and the message of a fatal stop is still on the normal screen after
// the program has ended. A QXINI.CFG that is no regular file is no settings file.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ptyharness.h"
#include "tests/support/tempdir.h"

using qx::test::PtyProgram;
using qx::test::TempDir;

namespace {

std::string qxrun() { return std::string(std::getenv("QX_BIN")) + "/qxrun"; }

std::string demo_file(const std::string& name) {
  std::string path = std::string(std::getenv("QX_BUILD")) + "/qxdemo/" + name;
  std::string bytes;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
    std::fclose(in);
  }
  return bytes;
}

}  // namespace

TEST(QxrunExits, MissingFilelistStaysReadableAfterTheEnd) {
  TempDir t;
  t.write("termlist.cfg", demo_file("termlist.cfg"));
  ASSERT_GT(t.read("termlist.cfg").size(), 2048u);
  PtyProgram p;
  p.use_alternate_screen();
  ASSERT_TRUE(p.start({qxrun()}, {"HOME=" + t.path(), "XDG_RUNTIME_DIR=" + t.path()}, t.path()));
  EXPECT_EQ(p.wait_exit(), 223);
  p.settle(50, 500);
  // The alternate screen was used and left: the message is on the normal screen.
  EXPECT_NE(p.output().find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(p.screen_text().find("--CAN'T FIND FILELIST.CFG!--"), std::string::npos) << p.screen_text();
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(qx::test::same_terminal_modes(p.initial_settings(), now));
}

TEST(QxrunExits, SettingsThatAreNoRegularFileAreMissing) {
  TempDir t;
  t.write("termlist.cfg", std::string(864, '\0'));
  t.write("filelist.cfg", std::string(128, '\0'));
  ASSERT_EQ(mkfifo(t.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(t.file("dir").c_str(), 0700), 0);
  const std::string settings[] = {"/dev/zero", t.file("fifo"), t.file("dir"), "CON"};
  for (const std::string& ini : settings) {
    PtyProgram p;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(p.start({qxrun()},
                        {"HOME=" + t.path(), "XDG_RUNTIME_DIR=" + t.path(), "QXINI=" + ini},
                        t.path()));
    // The installation has no MENU program: the run ends as a missing default program does.
    EXPECT_EQ(p.wait_exit(5000), 223) << ini;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << ini;
  }
}
