// ZEPCOLOR in a pseudo-terminal on program files made here: colour, bold and blink changes,
// the masks they leave, and Esc that leaves the file unchanged.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/zeptools/zep_run.h"

using qx::test::TempDir;
using qx::test::zep_bin;
using qx::test::zep_run_pty;
using namespace qx::test::keys;

namespace {

// Seven {AND, OR} pairs: Normal, Strike-out, Errors, Underline, Subscript, Superscript, Bold.
using Pairs = std::vector<std::pair<int, int>>;

std::string program(const Pairs& p) {
  std::string f(0x500, '\0');
  for (size_t i = 0; i < f.size(); ++i) f[i] = char((i * 5 + 1) & 0xFF);
  for (int i = 0; i < 7; ++i) {
    size_t at = i < 3 ? 0x2FA + 2 * size_t(i) : 0x302 + 2 * size_t(i - 3);
    f[at] = char(p[size_t(i)].first);
    f[at + 1] = char(p[size_t(i)].second);
  }
  return f;
}

// White on blue; Errors red on the normal background; Underline black background; the rest
// follow normal text.
const Pairs kStart = {{0x00, 0x17}, {0xFF, 0x00}, {0xF8, 0x04}, {0x8F, 0x40},
                      {0xFF, 0x00}, {0xFF, 0x00}, {0xFF, 0x00}};

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

Pairs with(Pairs p, int i, int a, int o) {
  p[size_t(i)] = {a, o};
  return p;
}

}  // namespace

TEST(ZepColor, ChangesAndMasks) {
  Pairs errors_white = with(kStart, 2, 0x8F, 0x00);
  struct {
    const char* what;
    std::vector<std::string> steps;
    Pairs expect;
  } cases[] = {
      {"Esc changes nothing", {kDown, f(3), kEsc}, kStart},
      // Errors takes the normal character colour: its AND keeps the normal's colour bits.
      {"Errors in white", {kDown, kDown, f(8), "\x03"}, errors_white},
      // Then a new normal colour carries Errors with it.
      {"normal yellow", {kDown, kDown, f(8), kUp, kUp, f(7), "\x03"}, with(errors_white, 0, 0x00, 0x16)},
      {"Errors background green", {kDown, kDown, kRight, f(3), "\x03"}, with(kStart, 2, 0x88, 0x24)},
      {"F9 on a background cell", {kRight, f(9), kDown, kDown, f(10), "\x03"}, kStart},
      {"bold normal", {f(9), "\x03"}, with(kStart, 0, 0x00, 0x1F)},
      {"blink Errors", {kDown, kDown, f(10), "\x03"}, with(kStart, 2, 0xF8, 0x84)},
      // A colour removes bold and blink from the style's OR mask; the new AND mask no longer
      // passes the normal background.
      {"blink then colour", {kDown, kDown, f(10), f(5), "\x03"}, with(kStart, 2, 0x88, 0x04)},
      {"moves stop at the ends", {kUp, kLeft, f(2), "\x03"}, with(kStart, 0, 0x00, 0x11)},
      {"last cell", {std::string(20, '\x04'), f(1), "\x03"}, with(kStart, 6, 0x88, 0x00)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", program(kStart));
    auto r = zep_run_pty(dir.path(), {zep_bin("zepcolor"), "ZEP.COM"}, c.steps);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), program(c.expect)), "") << c.what;
    EXPECT_TRUE(contains(r.out, "Abcde 12345")) << c.what;
  }
}

TEST(ZepColor, ShowsTheStyles) {
  TempDir dir;
  dir.write("ZEP.COM", program(kStart));
  auto r = zep_run_pty(dir.path(), {zep_bin("zepcolor"), "ZEP.COM"}, {kDown, kDown, f(10), kEsc});
  EXPECT_TRUE(contains(r.out, "red+blink         "));
  EXPECT_TRUE(contains(r.out, "Bold & double"));
  EXPECT_TRUE(contains(r.out, "Type the ESC key to quit without making changes.  Type the C key while"));
  EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), program(kStart)), "");
}

TEST(ZepColor, RefusedFiles) {
  struct {
    std::vector<std::string> args;
    std::string file;
    const char* message;
  } cases[] = {
      {{}, program(kStart), "\r\nTo change ZEP's colors :   ZEPCOLOR ZEP.COM\r\n\nTo be safe, make a backup of ZEP.COM first.\r\n"},
      {{"NONE.COM"}, program(kStart), "Can't find NONE.COM.\r\n"},
      {{"ZEP.COM"}, program(kStart).substr(0, 0x37F), "Can't read ZEP.COM.\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", c.file);
    std::vector<std::string> argv{zep_bin("zepcolor")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = zep_run_pty(dir.path(), argv, {"\x03"});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), c.file), "");
  }
}

TEST(ZepColor, FailedWriteIsReported) {
  TempDir dir;
  dir.write("ZEP.COM", program(kStart));
  auto r = zep_run_pty(dir.path(), {zep_bin("zepcolor"), "ZEP.COM"}, {f(2), "\x03"}, 10000, 0x100);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "Can't save colors.\r\n"));
  EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), program(kStart)), "");
}
