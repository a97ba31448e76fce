// The demo's termlist.cfg as the writer builds it from its description: record 0 is the PC
// console entry, the entry list ends at the "$" template, the terminal entries carry key
// tables; and the writer refuses descriptions that do not fit the record.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/termlist.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

// An unset variable gives ".", so the paths built from it are then relative to the directory the
// test runs in.
std::string env(const char* name) { return std::getenv(name) ? std::getenv(name) : "."; }

// A file that cannot be opened reads as an empty string, not as an error, so DemoFile checks for
// empty before it looks at the bytes.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Entries count from 1. EXPECT_LE records a failure but does not stop, so the bound is tested
// again before decoding: a file that is too short gives a zeroed record, not a read past its end.
TERMINAL_T entry(const std::string& file, int n) {
  TERMINAL_T rec{};
  size_t off = termlist_entry_offset(n);
  EXPECT_LE(off + TERM_RECORD_SIZE, file.size());
  if (off + TERM_RECORD_SIZE <= file.size())
    terminal_decode(reinterpret_cast<const uint8_t*>(file.data()) + off, &rec);
  return rec;
}

std::deque<int> rest;
// Hands out the queued bytes one at a time; -1 tells the translator that no more input is there.
int next(void*) {
  if (rest.empty()) return -1;
  int c = rest.front();
  rest.pop_front();
  return c;
}
// Plays a terminal sending seq, which must not be empty: for "\x1b[A" the 27 is passed directly
// and "[" and "A" wait in rest. A byte left over means that the sequence was recognised too early,
// and fails the test.
unsigned translate(const TERMINAL_T& rec, const std::string& seq) {
  rest.assign(seq.begin() + 1, seq.end());
  unsigned r = terminal_translate_key(rec, uint8_t(seq[0]), next, nullptr);
  EXPECT_TRUE(rest.empty()) << seq;
  return r;
}

TEST(ScreenTermList, DemoFile) {
  std::string file = read_file(env("QX_BUILD") + "/qxdemo/termlist.cfg");
  ASSERT_FALSE(file.empty());
  int has_template = 0;
  // The count is 3 although four entries can be read below: the "$" template ends the list and is
  // reported through has_template.
  EXPECT_EQ(termlist_entry_count(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &has_template), 3);
  EXPECT_EQ(has_template, 1);
  const uint8_t* r0 = reinterpret_cast<const uint8_t*>(file.data());
  EXPECT_EQ(r0[TO_SCREEN_MODE], SM_MEMORY);
  EXPECT_EQ(r0[TO_LAST_ROW], 24);
  EXPECT_EQ(r0[TO_LAST_COLUMN], 79);
  EXPECT_TRUE(r0[TO_CURSOR_FLAGS] & CF_EIGHT_BIT);
  // The first byte of each string is the number of codes after it: 2 for the attribute strings, 3
  // for backspace, space, backspace.
  const uint8_t normal[] = {2, 27, 0x17}, highlight[] = {2, 27, 0x70}, bs[] = {3, 8, 32, 8};
  EXPECT_EQ(0, std::memcmp(r0 + 144, normal, 3));
  EXPECT_EQ(0, std::memcmp(r0 + 156, highlight, 3));
  EXPECT_EQ(0, std::memcmp(r0 + 128, bs, 4));
  for (int i = 0; i < 92; ++i) EXPECT_EQ(r0[i], 0) << i;  // the reserved block starts empty

  char name[21];
  const char* names[] = {"PC console", "ANSI/xterm", "VT100", "$"};
  for (int n = 1; n <= 4; ++n) {
    terminal_name(entry(file, n), name);
    EXPECT_STREQ(name, names[n - 1]);
  }
  TERMINAL_T ansi = entry(file, 2), vt100 = entry(file, 3);
  EXPECT_EQ(ansi.screen_mode, SM_GENERIC);
  EXPECT_EQ(vt100.last_row, 23);
  EXPECT_FALSE(vt100.cursor_flags & CF_EIGHT_BIT);
  struct { const char* seq; unsigned key; } keys[] = {
      {"\x1b[A", 272}, {"\x1bOB", 273}, {"\x1b[1;5A", 298}, {"\x1b[5;5~", 292},
      {"\x1b[21~", 289}, {"\x1b[15;2~", 284}, {"\x1b[Z", 262}, {"\x7f", 278}, {"\x1bOP", 274},
  };
  for (const auto& k : keys) EXPECT_EQ(translate(ansi, k.seq), k.key) << k.seq;
  EXPECT_EQ(translate(vt100, "\x1bOM"), 257u);
  EXPECT_EQ(translate(vt100, "\x1b[D"), 260u);
  // A byte that begins no sequence in the key table comes back as itself.
  EXPECT_EQ(translate(ansi, "q"), unsigned('q'));
}

// Returns the writer's exit status, or -1 if the shell did not end normally. Each call reuses
// t.txt and t.cfg in dir, so look at the result before the next call.
int run_writer(const std::string& description, const qx::test::TempDir& dir) {
  dir.write("t.txt", description);
  std::string cmd = env("QX_TOOLS") + "/qxtermlist " + dir.file("t.txt") + " " + dir.file("t.cfg") + " 2>/dev/null";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ScreenTermList, WriterRefusesWhatDoesNotFit) {
  qx::test::TempDir dir;
  const std::string ok = "entry one\nscreen_mode 2\nentry $\nrecord0 one\n";
  EXPECT_EQ(run_writer(ok, dir), 0);
  EXPECT_EQ(dir.read("t.cfg").size(), 4 * TERM_SLOT_SIZE);
  // Names may have 20 characters (the first here has 25), and 256 is one more than a byte holds.
  const char* bad[] = {
      "entry a name longer than twenty\nentry $\nrecord0 a name longer than twenty\n",
      "entry one\nnormal_codes \"123456789012\"\nentry $\nrecord0 one\n",  // 12 codes in 12 bytes
      "entry one\nscreen_mode 256\nentry $\nrecord0 one\n",
      "entry one\nkey \"\\e[A\" 600\nentry $\nrecord0 one\n",
      "entry one\nkey \"\\e[A\" 272\nkey \"\\e[A\" 273\nentry $\nrecord0 one\n",
      "entry one\nentry $\nrecord0 two\n",
      "entry one\nrecord0 one\n",  // no template
      "entry one\nnormal_codes \"a\\x00\"\nentry $\nrecord0 one\n",
  };
  // The status must be exactly 1, so a missing tool, for which the shell returns 127, does not
  // pass as a refusal.
  for (const char* d : bad) EXPECT_EQ(run_writer(d, dir), 1) << d;
  // The longest string that fits: 11 codes and their count fill the 12 bytes.
  EXPECT_EQ(run_writer("entry one\nnormal_codes \"12345678901\"\nentry $\nrecord0 one\n", dir), 0);
}

}  // namespace
}  // namespace qx
