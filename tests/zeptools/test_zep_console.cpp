// The Zep tools' console on a terminal read through a screen emulator: the colours they paint,
// the raw keys, and the terminal modes given back on every way out, signals included.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ptyharness.h"
#include "tests/support/tempdir.h"
#include "tests/zeptools/zep_run.h"

using qx::test::PtyProgram;
using qx::test::same_terminal_modes;
using qx::test::TempDir;
using qx::test::zep_bin;

namespace {

std::string zep_com() {
  std::string f(0xB00, '\0');
  f.replace(0x117, 3, "\x05\x01\x54");
  f.replace(0x431, 3, "\x0a\x0f\x54");
  f.replace(0x536, 3, "\x0a\x1f\x54");
  f[0x1E6] = 25;
  f[0x1E7] = 80;
  // Colours: normal white on blue, Errors red on the normal background.
  f.replace(0x2FA, 6, std::string("\x00\x17\xff\x00\xf8\x04", 6));
  f.replace(0x302, 8, std::string("\x8f\x40\xff\x00\xff\x00\xff\x00", 8));
  // Keys: F1 is defined.
  f.replace(0x331, 10, std::string("\x02\x00\x3b\x02hi\x00\x00\x00", 10));
  return f;
}

struct Way {
  const char* what;
  std::vector<std::string> args;
  std::string wait_for;
  std::string keys;  // empty: end with SIGTERM
};

}  // namespace

TEST(ZepConsole, TerminalModesComeBack) {
  const Way ways[] = {
      {"zepkey Esc", {"zepkey", "ZEP.COM"}, "Space remaining", "\x1b"},
      {"zepkey SIGTERM", {"zepkey", "ZEP.COM"}, "Space remaining", ""},
      {"zepcolor Esc", {"zepcolor", "ZEP.COM"}, "Abcde 12345", "\x1b"},
      {"zepcolor SIGHUP", {"zepcolor", "ZEP.COM"}, "Abcde 12345", ""},
      {"zepinstl Ctrl-C", {"zepinstl", "ZEP.COM"}, "MAIN MENU", "\x03"},
      {"zepprdvr usage", {"zepprdvr"}, "", ""},
  };
  for (const Way& w : ways) {
    TempDir dir;
    dir.write("ZEP.COM", zep_com());
    PtyProgram p;
    std::vector<std::string> argv{zep_bin(w.args[0])};
    argv.insert(argv.end(), w.args.begin() + 1, w.args.end());
    ASSERT_TRUE(p.start(argv, {}, dir.path())) << w.what;
    if (!w.wait_for.empty()) {
      ASSERT_TRUE(p.wait_for_text(w.wait_for)) << w.what << "\n" << p.screen_text();
      if (w.keys.empty()) p.signal(std::string(w.what).find("HUP") != std::string::npos ? SIGHUP : SIGTERM);
      else p.send(w.keys);
    }
    int rc = p.wait_exit();
    EXPECT_GE(rc, 0) << w.what;
    struct termios now;
    ASSERT_TRUE(p.current_settings(&now)) << w.what;
    EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now)) << w.what;
    EXPECT_TRUE(p.cursor_visible()) << w.what;
    EXPECT_EQ(dir.read("ZEP.COM"), zep_com()) << w.what;
  }
}

TEST(ZepConsole, ColoursOnTheScreen) {
  TempDir dir;
  dir.write("ZEP.COM", zep_com());
  PtyProgram color;
  ASSERT_TRUE(color.start({zep_bin("zepcolor"), "ZEP.COM"}, {}, dir.path()));
  ASSERT_TRUE(color.wait_for_text("Bold & double"));
  color.settle();
  // Normal text: white on blue; Errors: red on blue; Underline: white on red.
  struct {
    int row;
    int fg, bg;
  } rows[] = {{14, 7, 4}, {16, 1, 4}, {17, 7, 1}};
  for (const auto& r : rows) {
    auto cell = color.cell(r.row, 56);
    EXPECT_EQ(cell.text, "A") << r.row;
    EXPECT_EQ(cell.fg, r.fg) << r.row;
    EXPECT_EQ(cell.bg, r.bg) << r.row;
  }
  EXPECT_EQ(color.row_text(16).substr(0, 21), "   Errors         red");
  color.send("\x03");
  EXPECT_EQ(color.wait_exit(), 0);

  PtyProgram key;
  ASSERT_TRUE(key.start({zep_bin("zepkey"), "ZEP.COM"}, {}, dir.path()));
  ASSERT_TRUE(key.wait_for_text("Space remaining: 246"));
  key.settle();
  EXPECT_EQ(key.cell(5, 16).text, "F");
  EXPECT_EQ(key.cell(5, 16).fg, 15);  // defined: highlighted
  EXPECT_EQ(key.cell(5, 26).fg, 7);   // Ctrl+F1 undefined: dim
  EXPECT_EQ(key.cursor_row(), 5);
  EXPECT_EQ(key.cursor_col(), 16);
  key.send("\r");
  ASSERT_TRUE(key.wait_for_text("Definition: hi"));
  key.send("n\x1b");
  EXPECT_EQ(key.wait_exit(), 0);
}
