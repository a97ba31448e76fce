// ZEPKEY in a pseudo-terminal on program files made here: adding, replacing and removing
// key definitions, the limits, and the refusals and Esc that leave the file unchanged.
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

// The table is 255 bytes long, offsets 0x331 to 0x42F of the program file.
const size_t kTable = 0x331;

// A program file of 0x600 bytes of filler whose key table holds `entries`, the terminator
// and the word 0x1234, and zeros to the table's end.
std::string program(const std::string& entries) {
  // The filler is a changing pattern, so a byte written outside the table shows up when the whole
  // file is compared.
  std::string f(0x600, '\0');
  for (size_t i = 0; i < f.size(); ++i) f[i] = char((i * 7 + 3) & 0xFF);
  // The explicit length 3 keeps the leading NUL, and the word is stored low byte first. These 3
  // bytes count against the table: kF1 (7 bytes) and kOther (5) leave 255 - 12 - 3 = 240 free.
  std::string t = entries + std::string("\0\x34\x12", 3);
  t.resize(255, '\0');
  f.replace(kTable, 255, t);
  return f;
}

// Builds an entry as a length byte 2, the key's two bytes (0 and the scan code), a length byte and
// the definition. The definition's length must fit in one byte. F1 with "abc" gives 02 00 3B 03 61
// 62 63.
std::string fkey(int scan, const std::string& def) {
  return std::string("\x02\x00", 2) + char(scan) + char(def.size()) + def;
}

const std::string kF1 = fkey(59, "abc");
const std::string kOther = std::string("\x01x\x02yz", 5);  // not a function key: kept as is

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

}  // namespace

// Enter opens the chosen key and y agrees to change it. End closes the definition, so Enter can
// itself be a stored keystroke, and Ctrl-C saves while Esc does not. A changed key loses its old
// entry and is appended after the others, which is why kOther comes first once F1 is redefined.
// Ten downs from F1 would pass F10, so the Alt+F10 case also needs the cursor to stop at the edge.
TEST(ZepKey, EditsTheTable) {
  struct {
    const char* what;
    std::vector<std::string> steps;
    std::string expect;
    // Text looked for anywhere in the session's output, so it may have been overwritten on the
    // screen later.
    const char* shown;
  } cases[] = {
      {"Esc changes nothing", {kRight, kDown, kEsc}, program(kF1 + kOther), "Space remaining: 240"},
      {"add Ctrl+F1", {kRight, "\r", "y", "hi", "\r", kEnd, "\x03"},
       program(kF1 + kOther + fkey(94, "hi\r")), "None"},
      {"Del takes back keystrokes", {kRight, "\r", "y", "a\r", kDel, "b", kEnd, "\x03"},
       program(kF1 + kOther + fkey(94, "ab")), "a^M"},
      {"shorter F1 moves to the end", {"\r", "Y", "z", kEnd, "\x03"}, program(kOther + fkey(59, "z")),
       "abc"},
      {"no keystrokes remove F1", {"\r", "y", kEnd, "\x03"}, program(kOther), "Characters: 3"},
      {"N keeps F1", {"\r", "n", "\x03"}, program(kF1 + kOther), "Change it (Y/N)? "},
      {"Alt+F10 at the end of the grid", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,
                                          kDown, kRight, kRight, kRight, kRight, "\r", "y", "q", kEnd, "\x03"},
       program(kF1 + kOther + fkey(113, "q")), "Alt+F10"},
      {"31st keystroke is refused", {kRight, "\r", "y", std::string(31, 'k'), kEnd, "\x03"},
       program(kF1 + kOther + fkey(94, std::string(30, 'k'))), " <--Full. Use End or Del key."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", program(kF1 + kOther));
    auto r = zep_run_pty(dir.path(), {zep_bin("zepkey"), "ZEP.COM"}, c.steps);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), c.expect), "") << c.what;
    EXPECT_TRUE(contains(r.out, c.shown)) << c.what;
  }
}

// The entry takes 3 + 245 = 248 bytes and the terminator with its word 3, out of 255. Even a
// one-character definition for F1 would need 5.
TEST(ZepKey, NoRoomForANewKey) {
  // One entry of 248 bytes leaves 4 bytes free: too few for a new key.
  const std::string full = program(std::string("\x01x\xf5", 3) + std::string(245, 'd'));
  TempDir dir;
  dir.write("ZEP.COM", full);
  // The space answers the "Type any key" prompt; Ctrl-C then saves a table that must be unchanged.
  auto r = zep_run_pty(dir.path(), {zep_bin("zepkey"), "ZEP.COM"}, {"\r", "y", " ", "\x03"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "Space remaining: 4"));
  EXPECT_TRUE(contains(r.out, "No room. At least 4 bytes required. Type any key to continue."));
  EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), full), "");
}

TEST(ZepKey, RefusedFiles) {
  std::string corrupt = program(kF1);
  // This overwrites the terminator at table offset 7. The key string then fills offsets 8 to 207,
  // and the length 100 at offset 208 carries the definition to 308, beyond the table's last
  // offset, 254.
  corrupt[kTable + kF1.size()] = char(200);  // a key string that runs past the table
  corrupt[kTable + kF1.size() + 201] = char(100);
  std::string no_room_for_word = program("");
  // The entry fills offsets 0 to 252 and the terminator sits at 253, so only one byte of its word
  // fits inside the table.
  no_room_for_word.replace(kTable, 255, std::string("\x01x\xfa", 3) + std::string(250, 'd') + std::string(3, '\0'));
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string file;
    const char* message;
  } cases[] = {
      {"usage", {}, program(kF1),
       "\r\nTo change ZEP's function keys: ZEPKEY ZEP.COM   \r\n\nTo be safe, make a backup of ZEP.COM first.\r\n"},
      {"missing", {"NONE.COM"}, program(kF1), "Can't find NONE.COM.\r\n"},
      {"short", {"ZEP.COM"}, program(kF1).substr(0, 0x47F), "Can't read ZEP.COM.\r\n"},
      {"corrupt", {"ZEP.COM"}, corrupt, "The function key table of ZEP.COM is damaged.\r\n"},
      {"terminator's word outside", {"ZEP.COM"}, no_room_for_word,
       "The function key table of ZEP.COM is damaged.\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEP.COM", c.file);
    std::vector<std::string> argv{zep_bin("zepkey")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Ctrl-C would save and exit with 0 if the editor opened, so status 1 shows that the file was
    // refused.
    auto r = zep_run_pty(dir.path(), argv, {"\x03"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(contains(r.out, c.message)) << c.what << ": " << r.out;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), c.file), "") << c.what;
  }
}

TEST(ZepKey, FailedWriteIsReported) {
  TempDir dir;
  dir.write("ZEP.COM", program(kF1 + kOther));
  // The same keys remove F1 and exit with 0 in EditsTheTable, so the failure comes from the two
  // extra arguments.
  auto r = zep_run_pty(dir.path(), {zep_bin("zepkey"), "ZEP.COM"}, {"\r", "y", kEnd, "\x03"}, 10000, 0x100);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "Can't store results.\r\n"));
  EXPECT_EQ(qx::test::first_difference(dir.read("ZEP.COM"), program(kF1 + kOther)), "");
}
