// End to end on a pseudo-terminal: the test program draws two overlapping windows in the
// demo's installed terminal (the PC console entry), a field is edited, and after the program
// ends (normally, or by SIGTERM) the terminal's modes are as before, the cursor is visible and
// mouse reporting is off.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ptyharness.h"
#include "tests/support/tempdir.h"

namespace {

std::string build_dir() { return std::getenv("QX_BUILD") ? std::getenv("QX_BUILD") : "."; }

struct ScreenE2E : testing::Test {
  qx::test::TempDir home;
  qx::test::PtyProgram pty{25, 80};
  void SetUp() override {
    std::ifstream in(build_dir() + "/qxdemo/termlist.cfg", std::ios::binary);
    ASSERT_TRUE(in) << "the demo's termlist.cfg is built first";
    std::stringstream s;
    s << in.rdbuf();
    home.write("termlist.cfg", s.str());
  }
  bool start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {build_dir() + "/tests/qxscreentest"};
    argv.insert(argv.end(), args.begin(), args.end());
    return pty.start(argv, {"HOME=" + home.path()}, home.path());
  }
  // The mouse was switched on and is off again at the end.
  void expect_mouse_off() {
    const std::string& out = pty.output();
    size_t on = out.rfind("\x1b[?1000h"), off = out.rfind("\x1b[?1000l");
    ASSERT_NE(off, std::string::npos);
    if (on != std::string::npos) {
      EXPECT_GT(off, on);
    }
  }
  void expect_terminal_as_before() {
    struct termios now;
    ASSERT_TRUE(pty.current_settings(&now));
    EXPECT_TRUE(qx::test::same_terminal_modes(pty.initial_settings(), now));
    EXPECT_TRUE(pty.cursor_visible());
    expect_mouse_off();
    const std::string& out = pty.output();
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));  // alternate screen left
  }
};

TEST_F(ScreenE2E, TwoWindowsAndAFieldEdit) {
  ASSERT_TRUE(start({}));
  ASSERT_TRUE(pty.wait_for_text("Front window")) << pty.screen_text();
  pty.settle();
  // The back window's title row, and the front window over the back one's lower part.
  EXPECT_EQ(pty.row_text(2).substr(4, 12), " Back window");
  EXPECT_NE(pty.row_text(6).find("Front window"), std::string::npos);
  std::string covered = pty.row_text(8);
  EXPECT_NE(covered.find("covered text"), std::string::npos);
  EXPECT_EQ(covered.find("covered text in the back"), std::string::npos) << covered;
  // Colours: normal is light grey on blue, highlight black on light grey.
  qx::test::PTY_CELL_T back = pty.cell(2, 5), front = pty.cell(6, 21);
  EXPECT_EQ(back.text, "B");
  EXPECT_EQ(back.fg, 7);
  EXPECT_EQ(back.bg, 4);
  EXPECT_EQ(front.text, "F");
  EXPECT_EQ(front.fg, 0);
  EXPECT_EQ(front.bg, 7);
  // The field, typed with a correction: the rub-out redraws the rest with the fill character.
  EXPECT_NE(pty.row_text(8).find("Name:"), std::string::npos) << pty.row_text(8);
  pty.send("hellp\x7f");
  ASSERT_TRUE(pty.wait_for_text("Name: hell___")) << pty.screen_text();
  EXPECT_EQ(pty.cell(8, 27).fg, 0);  // the field is in the front window's colours
  EXPECT_EQ(pty.cell(8, 27).bg, 7);
  pty.send("o\r");
  ASSERT_TRUE(pty.wait_for_text("You typed: hello")) << pty.screen_text();
  EXPECT_TRUE(pty.wait_for_text("ended by Enter"));
  EXPECT_NE(pty.row_text(8).find("Name: hello"), std::string::npos);
  pty.send("x");
  EXPECT_EQ(pty.wait_exit(), 0);
  expect_terminal_as_before();
}

TEST_F(ScreenE2E, TheAnsiEntryDrivesTheTerminalByItsCodes) {
  // Record 0 becomes the ANSI/xterm entry (entry 2, slot 3), its reserved block kept.
  std::string file = home.read("termlist.cfg");
  file.replace(92, 864 - 92, file.substr(3 * 1024 + 92, 864 - 92));
  home.write("termlist.cfg", file);
  ASSERT_TRUE(start({}));
  ASSERT_TRUE(pty.wait_for_text("Front window")) << pty.screen_text();
  pty.settle();
  EXPECT_EQ(pty.row_text(2).substr(4, 12), " Back window");
  EXPECT_TRUE(pty.cell(6, 21).reverse);   // highlighted: the entry's reverse video
  EXPECT_FALSE(pty.cell(2, 5).reverse);
  // Keys arrive as the terminal sends them and go through the entry's key table.
  pty.send("ab");
  pty.settle(100);
  pty.send("\x1b[D");
  pty.settle(100);
  pty.send("X\r");
  ASSERT_TRUE(pty.wait_for_text("You typed: aX")) << pty.screen_text();
  pty.send("x");
  EXPECT_EQ(pty.wait_exit(), 0);
  struct termios now;
  ASSERT_TRUE(pty.current_settings(&now));
  EXPECT_TRUE(qx::test::same_terminal_modes(pty.initial_settings(), now));
  EXPECT_TRUE(pty.cursor_visible());
  expect_mouse_off();
  const std::string& out = pty.output();
  EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h"));  // the entry's leave codes
}

TEST_F(ScreenE2E, SigtermGivesTheTerminalBack) {
  ASSERT_TRUE(start({"wait"}));
  ASSERT_TRUE(pty.wait_for_text("Front window")) << pty.screen_text();
  pty.settle();
  pty.signal(SIGTERM);
  EXPECT_EQ(pty.wait_exit(), 128 + SIGTERM);
  pty.settle(100, 2000);
  expect_terminal_as_before();
}

}  // namespace
