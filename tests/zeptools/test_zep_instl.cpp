// ZEPINSTL with keys on standard input, on program files made here: the field editors, the
// save checks, writing in place and to a new file, and the refusals that change nothing.
// A second build with a fixture script checks the factory copy, the patch list and strings.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/zeptools/zep_run.h"

using qx::test::first_difference;
using qx::test::TempDir;
using qx::test::zep_bin;
using qx::test::zep_run_piped;

namespace {

// A program file of `size` bytes with the markers, 25 rows, 80 columns and sound positions.
std::string program(size_t size = 4000) {
  std::string f(size, '\0');
  for (size_t i = 0; i < size; ++i) f[i] = char((i * 3) & 0xFF);
  f.replace(0x117, 3, "\x05\x01\x54");
  f.replace(0x431, 3, "\x0a\x0f\x54");
  f.replace(0x536, 3, "\x0a\x1f\x54");
  f[0x1E6] = 25;
  f[0x1E7] = 80;
  f[0x1EA] = 5;
  f[0x1EB] = 5;
  return f;
}

std::string with(std::string f, size_t at, const std::string& bytes) {
  f.replace(at, bytes.size(), bytes);
  return f;
}

// The file after a save under the FCB name `fcb`.
std::string saved(std::string f, const std::string& fcb = "ZEP     COM") { return with(f, 0x582, fcb); }

std::string fixture_bin() {
  const char* b = std::getenv("QX_BUILD");
  return std::string(b ? b : ".") + "/tests/zepinstl_fixture";
}

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

const char kSaved[] = "The settings are saved.";
const char kFinish[] = "XXZ";  // back to the main menu, finish, save

}  // namespace

TEST(ZepInstl, EditsFieldsInPlace) {
  struct {
    const char* what;
    std::string keys;
    std::string expect;
    const char* shown;
  } cases[] = {
      {"byte field with a range", "FAY300\r7\rN" + std::string(kFinish), saved(with(program(), 0x613, "\x07")),
       "The value must lie in the range 0-255"},
      {"not digits", "FAY1x\r\rN" + std::string(kFinish), saved(program()), "Type digits only."},
      {"word field", "FDY65535\rN" + std::string(kFinish), saved(with(program(), 0x616, "\xff\xff")),
       "Word at 616h:"},
      {"switch 1 becomes 0", "GAYN" + std::string(kFinish), saved(with(program(), 0x618, std::string(1, '\0'))),
       "Switch: ON"},
      {"switch 0 becomes FF", "GAYYN" + std::string(kFinish), saved(with(program(), 0x618, "\xff")),
       "Switch: OFF"},
      {"page 2 and the reduced switch", "G2HYN" + std::string(kFinish),
       saved(with(program(), 0x685, std::string(1, '\0'))), "page 2 of 2"},
      {"value list", "HAY3\r9\r5\r\rN" + std::string(kFinish),
       saved(with(program(), 0x629, std::string("\x02\x03\x09") + std::string(14, '\0'))),
       "greater than the one before"},
      {"code letters", "HCYgwq\bu\rN" + std::string(kFinish), saved(with(program(), 0x64F, "GU    ")),
       "Only the letters G W U B A R N can be used."},
      {"drive list", "EAYCnBy\rN" + std::string(kFinish),
       saved(with(program(), 0x11A, std::string("\xc3" "B\0", 3))), "Drives"},
      {"extensions", "EDYtxt\rdoc\rTXT\r\rN" + std::string(kFinish),
       saved(with(program(), 0x5A4, std::string("TXTDOC\0", 7))), "That extension is already in the list."},
      {"file name", "EBYnotes.txt\rN" + std::string(kFinish), saved(with(program(), 0x561, "NOTES   TXT")),
       "File name: "},
      {"text line", "EEYHello\rN" + std::string(kFinish), saved(with(program(), 0x539, std::string("Hello\r\n\0", 8))),
       "New text"},
      {"hex editor", "CA41'z\r\bx" + std::string(kFinish), saved(with(program(), 0x1E3, "Az")), "01E3 "},
      {"display type", "BEY" + std::string(kFinish), saved(with(program(), 0x1E5, std::string(1, '\0'))),
       "display type 0"},
      {"no factory copy here", "JY " + std::string("XZ"), saved(program()), "no factory settings"},
      {"key not offered", "Q " + std::string("XZ"), saved(program()), "That key is not offered here."},
      {"Y at the closing question goes back", "XYXZ", saved(program()), "MAIN MENU"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", program());
    auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl"), "ZEP.COM"}, c.keys);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(first_difference(dir.read("ZEP.COM"), c.expect), "") << c.what;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.what;
    EXPECT_TRUE(contains(r.out, kSaved)) << c.what;
    // The menus reach an output that is no terminal as text, without escape codes.
    EXPECT_FALSE(contains(r.out, "\x1b")) << c.what;
  }
}

TEST(ZepInstl, NothingIsWrittenWithoutSaving) {
  struct {
    const char* what;
    std::string file;
    std::string keys;
    const char* shown;
    int status;
  } cases[] = {
      {"Ctrl-C at the closing question", program(), "FAY9\rNX\x03", "", 0},
      {"Ctrl-C in a number", program(), "FAY1\x03", "", 0},
      {"end of input", program(), "FAY", "", 0},
      {"other version", with(program(), 0x432, "\x10"), kFinish, "not a version of ZEP.COM", 1},
      {"too short", program(2815), kFinish, "too short", 1},
      // Too few rows: the save is refused, the menus start again, Ctrl-C leaves.
      {"rows 2", with(program(), 0x1E6, "\x02"), "XZ \x03", "screen rows must lie between 3 and 254", 0},
      {"columns 19", with(program(), 0x1E7, "\x13"), "XZ \x03", "columns must lie between 20 and 254", 0},
      {"position 1EA", with(program(), 0x1EA, "\x50"), "XZ \x03", "less than the number of columns", 0},
      {"position 1EB", with(program(), 0x1EB, "\x18"), "XZ \x03", "less than the number of rows minus one", 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", c.file);
    auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl"), "ZEP.COM"}, c.keys);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(first_difference(dir.read("ZEP.COM"), c.file), "") << c.what;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.what << r.out;
    EXPECT_FALSE(contains(r.out, kSaved)) << c.what;
  }
  TempDir dir;
  auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl"), "longername.com"}, kFinish);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "That is not a valid file name"));
  r = zep_run_piped(dir.path(), {zep_bin("zepinstl"), "missing"}, kFinish);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "cannot be opened"));
}

TEST(ZepInstl, WritesANewFile) {
  TempDir dir;
  const std::string old = program(4000);
  dir.write("ZEP.COM", old);
  // No name on the command line: the input name (its extension added) and a new output name.
  auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl")}, "zep\rnew\rFAY42\rN" + std::string(kFinish));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(first_difference(dir.read("ZEP.COM"), old), "");
  std::string expect = saved(with(old, 0x613, "*"), "NEW     COM");
  expect.resize(4096, '\0');  // the last record filled up with zeros
  EXPECT_EQ(first_difference(dir.read("new.COM"), expect), "");
  EXPECT_TRUE(contains(r.out, "The settings will be written to new.COM"));
}

TEST(ZepInstl, SameFileUnderAnotherNameIsWrittenInPlace) {
  TempDir dir;
  const std::string old = program(3000);
  dir.write("ZEP.COM", old);
  ASSERT_EQ(link(dir.file("ZEP.COM").c_str(), dir.file("LINK.COM").c_str()), 0);
  struct stat before, after;
  stat(dir.file("ZEP.COM").c_str(), &before);
  for (const char* output : {"LINK.COM", "zep.com", "./ZEP.COM"}) {
    auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl")},
                           std::string("ZEP.COM\r") + output + "\rFAY42\rN" + kFinish);
    EXPECT_EQ(r.status, 0) << output;
    EXPECT_EQ(first_difference(dir.read("ZEP.COM"), saved(with(old, 0x613, "*"))), "") << output;
    EXPECT_EQ(dir.read("LINK.COM"), dir.read("ZEP.COM")) << output;
  }
  stat(dir.file("ZEP.COM").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

TEST(ZepInstl, FixtureScriptWritesItsData) {
  std::string factory = program();
  std::fill(factory.begin() + 0x117, factory.begin() + 0xA8C, '\0');
  factory.replace(0x117, 3, "\x05\x01\x54");
  factory.replace(0x1E6, 2, "\x19\x50");
  factory.replace(0x200, 7, "FACTORY");
  factory.replace(0x431, 3, "\x0a\x0f\x54");
  factory.replace(0x536, 3, "\x0a\x1f\x54");
  factory.replace(0xA80, 12, "LAST-BYTES!!");
  struct {
    const char* what;
    std::string keys;
    std::string expect;
    int status;
  } cases[] = {
      {"patch list", "AX",
       saved(with(with(with(with(program(), 0x12B, "\x01\x02\x03\x04\x05"), 0x1E3, "TERM"),
                       0x2FA, std::string("\x00\x17\xff\x00", 4)), 0x31A, "\x11\x22\x33\x44")), 0},
      {"model strings", "PX", saved(with(with(program(), 0x26F, "VT-100X"), 0x434, "PRINTER-DEF-1")), 0},
      {"factory copy", "JYX", saved(factory), 0},
      {"string past the area", "DX", program(), 1},
      {"script stack overflow", "OX", program(), 1},
      {"list past the area", "VY1\r\rX", program(), 1},
      {"fragments that name each other", "LX", saved(program()), 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", program());
    auto r = zep_run_piped(dir.path(), {fixture_bin(), "ZEP.COM"}, c.keys);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(first_difference(dir.read("ZEP.COM"), c.expect), "") << c.what;
    if (c.status) {
      EXPECT_TRUE(contains(r.out, "The menu script is damaged")) << c.what;
    }
    if (c.keys[0] == 'L') {
      // The nesting ends after a few levels with the code byte shown as a character
      // (0xE4 and 0xE6 are o with a tilde and the micro sign); a fragment that begins with
      // its own code byte shows that byte.
      EXPECT_TRUE(contains(r.out, "[LOOPloopLOOPloop\xc3\xb5]")) << r.out;
      EXPECT_TRUE(contains(r.out, "[\xc2\xb5]")) << r.out;
    }
  }
}

TEST(ZepInstl, FailedWritesAreReported) {
  // A new file that cannot be written whole is reported and removed.
  TempDir dir;
  const std::string old = program(4000);
  dir.write("ZEP.COM", old);
  auto r = zep_run_piped(dir.path(), {zep_bin("zepinstl")}, "ZEP\rNEW\rFAY42\rN" + std::string(kFinish), 1000);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "The settings could not be written."));
  EXPECT_FALSE(contains(r.out, kSaved));
  EXPECT_FALSE(dir.exists("NEW.COM"));
  EXPECT_EQ(first_difference(dir.read("ZEP.COM"), old), "");
  // In place, the write stops where the disk is full; the failure is reported all the same.
  r = zep_run_piped(dir.path(), {zep_bin("zepinstl"), "ZEP.COM"}, "FAY42\rN" + std::string(kFinish), 1000);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "The settings could not be written."));
  EXPECT_FALSE(contains(r.out, kSaved));
  EXPECT_EQ(dir.read("ZEP.COM").substr(1000), old.substr(1000));
}

TEST(ZepInstl, LineEditingOnARawTerminal) {
  // Backspace (sent as DEL by the terminal) takes back a digit; a fourth digit does not fit a
  // byte field's three places and rings the bell.
  TempDir dir;
  dir.write("ZEP.COM", program());
  auto r = qx::test::zep_run_pty(dir.path(), {zep_bin("zepinstl"), "ZEP.COM"},
                                 {"F", "A", "Y", "12", "\x7f", "34", "5", "\r", "N", "X", "X", "Z"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(first_difference(dir.read("ZEP.COM"), saved(with(program(), 0x613, "\x86"))), "");
  EXPECT_TRUE(contains(r.out, "\b \b"));
  EXPECT_TRUE(contains(r.out, "\a"));
}
