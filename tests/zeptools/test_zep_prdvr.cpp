// ZEPPRDVR on printer overlays made here: the list, the answers, the new overlay's bytes,
// the BAK file, and the refusals that leave the old overlay as it was.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "tests/zeptools/zep_run.h"

using qx::test::TempDir;
using qx::test::zep_bin;
using qx::test::zep_run_piped;

namespace {

// A driver block: its drivers' names, the length word of its group and its bytes.
struct Block {
  std::vector<std::string> names;
  uint16_t length;
  std::string bytes;
  unsigned tag = 0;  // the words after the names: tag, tag + 1, ...
};

unsigned next_tag = 0x100;

std::string le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }

std::string group(const Block& b) {
  std::string g;
  unsigned tag = b.tag;
  for (const std::string& n : b.names) g += n + le16(tag++);
  return g + '\0' + le16(b.length);
}

std::string pad_records(std::string s) {
  s.resize((s.size() + 127) / 128 * 128, '\0');
  return s;
}

// An overlay: a header record, the directory with zeros to its record's end, the blocks each
// padded to whole records. `lead` bytes of filler in a first fake driver group move the
// directory's end where a test needs it.
std::string overlay(const std::vector<Block>& blocks, std::string* directory = nullptr) {
  std::string dir;
  for (size_t i = 0; i < blocks.size(); ++i) dir += group(blocks[i]);
  if (directory) *directory = dir;
  std::string file = std::string(128, 'H') + pad_records(dir + '\0');
  for (const Block& b : blocks) file += pad_records(b.bytes);
  return file;
}

Block block(std::vector<std::string> names, size_t size, char fill) {
  Block b{names, uint16_t(size), std::string(size, fill), next_tag};
  next_tag += 0x100;
  return b;
}

const char kDone[] = "New printer overlay complete.  Old overlay has BAK file type.\r\n";
const char kBadAnswer[] = "You may only type numbers from the list above.\r\n";

bool contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

}  // namespace

TEST(ZepPrdvr, UsageAndRefusedNames) {
  TempDir dir;
  auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr")}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out,
                       "\r\nThis program allows you to make a new printer overlay for ZEP.COM by\r\n"
                       "extracting only required printer drivers from an existing overlay file.\r\n"
                       "\r\nEnter the command line as:  ZEPPRDVR ZEPPRINT.OVR\r\n"));
  const std::string old = overlay({block({"EPSON1"}, 10, 'a')});
  dir.write("old.bak", old);
  struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"old.bak", "BAK or $$$ file not allowed.\r\n"},
      {"NEW.BaK", "BAK or $$$ file not allowed.\r\n"},
      {"x.$$$", "BAK or $$$ file not allowed.\r\n"},
      {"missing.ovr", "Can't find overlay file specified.\r\n"},
      {"toolongname.ovr", "Can't find overlay file specified.\r\n"},
  };
  for (const auto& c : cases) {
    auto run = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), c.name}, "1\n");
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_TRUE(contains(run.out, c.message)) << c.name << run.out;
  }
  EXPECT_EQ(qx::test::first_difference(dir.read("old.bak"), old), "");
}

TEST(ZepPrdvr, KeepsTheChosenBlocks) {
  std::vector<Block> blocks = {block({"EPSONA", "EPSONB"}, 200, 'A'), block({"LASER1"}, 128, 'B'),
                               block({"DAISY1"}, 50, 'C')};
  std::vector<Block> two = {blocks[1]}, two_three = {blocks[1], blocks[2]}, one_three = {blocks[0], blocks[2]};
  const std::string old = overlay(blocks);
  struct {
    const char* answer;
    std::string expect;
  } cases[] = {
      {"1,3", overlay(one_three)},
      {"2,2", overlay(two)},
      {"2, 3", overlay(two_three)},
      {"  3,2", overlay(two_three)},
      {"1,2,3", old},
  };
  const mode_t modes[] = {0640, 0604, 0644, 0600, 0664};
  size_t k = 0;
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("ZEPPRINT.OVR", old);
    // The rebuilt overlay keeps the old one's permission bits.
    const mode_t mode = modes[k++ % 5];
    ASSERT_EQ(chmod(dir.file("ZEPPRINT.OVR").c_str(), mode), 0);
    auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "ZEPPRINT.OVR"}, std::string(c.answer) + "\r");
    EXPECT_EQ(r.status, 0) << c.answer << r.out;
    struct stat st;
    ASSERT_EQ(stat(dir.file("ZEPPRINT.OVR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << c.answer;
    // Nothing but text goes to an output that is not a terminal.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << c.answer;
    EXPECT_TRUE(contains(r.out, kDone)) << c.answer;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEPPRINT.OVR"), c.expect), "") << c.answer;
    EXPECT_EQ(qx::test::first_difference(dir.read("ZEPPRINT.BAK"), old), "") << c.answer;
    EXPECT_FALSE(dir.exists("ZEPPRINT.$$$"));
    EXPECT_TRUE(contains(r.out,
                         "\r\nDrivers which are in the current printer overlay file:\r\n\n"
                         " 1 EPSONA EPSONB\r\n 2 LASER1\r\n 3 DAISY1\r\n"
                         "\r\n\nFind the names of the drivers which you want to keep from the list above and\r\n"
                         "note the line numbers for them.  Enter the numbers separated by commas after\r\n"
                         "the question mark below.\r\n? "));
  }
}

TEST(ZepPrdvr, BadAnswersChangeNothing) {
  const std::string old = overlay({block({"EPSONA"}, 10, 'A'), block({"LASER1"}, 300, 'B'),
                                   block({"DAISY1"}, 5, 'C')});
  const char* answers[] = {"2 ,3", "0", "4", "300", "1,", ",1", "1;2", "1, ,2", "x",
                           // A long digit run must not wrap around into a block number.
                           "4294967298", "18446744073709551617"};
  for (const char* a : answers) {
    TempDir dir;
    dir.write("p.ovr", old);
    auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, std::string(a) + "\r");
    EXPECT_EQ(r.status, 1) << a;
    EXPECT_TRUE(contains(r.out, kBadAnswer)) << a;
    EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), old), "");
    EXPECT_FALSE(dir.exists("p.BAK"));
    EXPECT_FALSE(dir.exists("p.$$$"));
  }
  TempDir dir;
  dir.write("p.ovr", old);
  auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, "\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(contains(r.out, kDone));
  EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), old), "");
  EXPECT_FALSE(dir.exists("p.BAK"));
}

TEST(ZepPrdvr, DirectoryEndsAtEveryPlaceOfItsRecord) {
  // A directory of g groups and m names has 8m + 3g bytes before its terminator. Layouts are
  // chosen so that the terminator lands at many places of its record, the last byte (127)
  // included, and names and words cross record boundaries. Keeping every block of such a
  // zero-padded overlay must reproduce it byte for byte.
  std::vector<bool> covered(128, false);
  const std::vector<int> wanted = {0, 1, 2, 3, 5, 8, 63, 64, 119, 120, 121, 124, 125, 126, 127};
  for (int g = 1; g <= 20; ++g)
    for (int m = g; m <= 64; ++m) {
      int at = (8 * m + 3 * g) % 128;
      if (covered[size_t(at)] || std::find(wanted.begin(), wanted.end(), at) == wanted.end()) continue;
      covered[size_t(at)] = true;
      std::vector<Block> blocks;
      int name = 0;
      for (int i = 0; i < g; ++i) {
        std::vector<std::string> names;
        int count = i == 0 ? m - g + 1 : 1;
        for (int k = 0; k < count; ++k) {
          char text[8];
          std::snprintf(text, sizeof text, "DRV%03d", name++);
          names.push_back(text);
        }
        blocks.push_back(block(names, size_t(1 + (i * 97) % 400), char('a' + i)));
      }
      const std::string old = overlay(blocks);
      std::string all;
      for (int i = 1; i <= g; ++i) all += (i > 1 ? "," : "") + std::to_string(i);
      TempDir dir;
      dir.write("p.ovr", old);
      auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, all + "\r");
      EXPECT_EQ(r.status, 0) << "terminator at " << at << " of its record";
      EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), old), "") << "terminator at " << at << " of its record";
      // Keeping only the last block gives a directory of one group and that block.
      dir.write("q.ovr", old);
      r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "q.ovr"}, std::to_string(g) + "\r");
      EXPECT_EQ(qx::test::first_difference(dir.read("q.ovr"), overlay({blocks.back()})), "") << "terminator at " << at;
    }
  for (int at : wanted) EXPECT_TRUE(covered[size_t(at)]) << at;
}

TEST(ZepPrdvr, DriverCountAndDamagedDirectories) {
  std::vector<std::string> names;
  for (int i = 0; i < 65; ++i) {
    char text[8];
    std::snprintf(text, sizeof text, "P%05d", i);
    names.push_back(text);
  }
  std::vector<std::string> first64(names.begin(), names.begin() + 64);
  struct {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"64 names", overlay({block(first64, 10, 'a')}), "\r\n? "},
      {"65 names", overlay({block(names, 10, 'a')}), "Too many drivers.\r\n"},
      {"bad name", overlay({block({"AB\x1f" "CDE"}, 10, 'a')}), "Bad driver name.\r\n"},
      {"empty", std::string(128, 'H') + std::string(128, '\0'), "No drivers found.\r\n"},
      {"header only", std::string(128, 'H'), "Bad overlay file.\r\n"},
      {"no terminator", std::string(256, 'H'), "Bad overlay file.\r\n"},
      // The first block would begin beyond the end of the file.
      {"block beyond the end",
       std::string(128, 'H') + pad_records(group(block({"EPSON1"}, 1000, 'a')) + group(block({"EPSON2"}, 10, 'a')) + '\0'),
       "Bad overlay file.\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("p.ovr", c.file);
    auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, "\r");
    EXPECT_TRUE(contains(r.out, c.message)) << c.what << ": " << r.out;
    EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), c.file), "") << c.what;
    EXPECT_FALSE(dir.exists("p.$$$")) << c.what;
  }
}

TEST(ZepPrdvr, LastBlockRunsToTheEndOfTheFile) {
  // The last block's length word says 1 byte; its records run on to the end of the file.
  std::vector<Block> blocks = {block({"EPSON1"}, 130, 'a'), {{"LASER1"}, 1, std::string(300, 'b'), 7}};
  const std::string old = overlay(blocks);
  TempDir dir;
  dir.write("p.ovr", old);
  auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, "2\r");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), overlay({blocks[1]})), "");
  EXPECT_EQ(dir.read("p.ovr").size(), 128u * 2 + 384u);
}

TEST(ZepPrdvr, FailedRenameLeavesTheOldOverlay) {
  const std::string old = overlay({block({"EPSON1"}, 10, 'a'), block({"LASER1"}, 10, 'b')});
  TempDir dir;
  dir.write("p.ovr", old);
  // A directory that holds a file stands where the BAK file would go.
  ASSERT_EQ(mkdir(dir.file("p.BAK").c_str(), 0700), 0);
  dir.write("p.BAK/keep", "x");
  auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, "2\r");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(contains(r.out, kDone));
  EXPECT_TRUE(contains(r.out, "Old overlay left in place.")) << r.out;
  EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), old), "");
}

TEST(ZepPrdvr, FailedWriteKeepsTheOldOverlay) {
  const std::string old = overlay({block({"EPSON1"}, 300, 'a'), block({"LASER1"}, 300, 'b')});
  TempDir dir;
  dir.write("p.ovr", old);
  auto r = zep_run_piped(dir.path(), {zep_bin("zepprdvr"), "p.ovr"}, "1,2\r", 300);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, "Can't store new file.  Disk may be full.\r\n")) << r.out;
  EXPECT_FALSE(contains(r.out, kDone));
  EXPECT_EQ(qx::test::first_difference(dir.read("p.ovr"), old), "");
  EXPECT_FALSE(dir.exists("p.BAK"));
}
