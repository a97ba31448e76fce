// QXSETUP's dialogue driven by scripted keys over a small termlist.cfg: what it shows, what it
// asks again, and the exact bytes it saves.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/termlist.h"
#include "qxsetup/setupio.h"

using namespace qx;
using namespace qx::setup;

namespace {

// What one run is fed and what the stubs below record of it. They are plain functions that reach
// it through the global pointer, so one script is active at a time.
struct SCRIPT_T {
  std::string keys;
  size_t next = 0;
  std::string screen;
  std::string saved;  // the image given to save_termlist
  int saves = 0;
  int filelist_writes = 0;
  uint8_t entry0[128] = {};
  std::vector<std::string> printed;
  std::string output_name;
};
SCRIPT_T* script = nullptr;

void s_write(const char* t) { script->screen += t; }
// Hands out one key a call and -1 once the script is used up. The cast keeps a key above 127 from
// turning negative and passing for that -1.
int s_read_key() {
  if (script->next >= script->keys.size()) return -1;
  return uint8_t(script->keys[script->next++]);
}
void s_clear() { script->screen += "<CLS>"; }
void s_select() {}
void s_cursor(int) {}
std::string fixture_image;
int s_load(std::string* path, std::string* image) {
  *path = "/home/user/termlist.cfg";
  *image = fixture_image;
  return 1;
}
int s_save(const std::string&, const std::string& image) {
  script->saved = image;
  ++script->saves;
  return 1;
}
int s_filelist(const uint8_t e[128]) {
  std::memcpy(script->entry0, e, 128);
  ++script->filelist_writes;
  return 1;
}
int s_open(const char* name) {
  script->output_name = name;
  return 1;
}
int s_line(const char* l) {
  script->printed.push_back(l);
  return 1;
}
int s_close() { return 1; }
int s_valid(const char* name) { return std::strchr(name, '*') == nullptr; }
// Ends the process with 40 for code 0 and 41 for any other. When the keys have run out, the screen
// text so far goes to stderr, to show which question was left without an answer.
void s_terminate(int code) {
  if (script->next >= script->keys.size()) std::fprintf(stderr, "script ended:\n%s\n", script->screen.c_str());
  std::exit(code == 0 ? 40 : 41);
}

// Filled by position, so the order has to follow the members of SETUP_IO_T.
const SETUP_IO_T io = {s_write,  s_read_key, s_clear, s_select, s_cursor, s_load,      s_save,
                       s_filelist, s_open,   s_line,  s_close,  s_valid,  s_terminate};

// record 0 with a recognisable reserved block, entries "ANSI" and "VT100", then "$".
std::string make_fixture() {
  // Five slots: record 0, one that stays zero, then entries 1 to 3 at 2048, 3072 and 4096, the
  // offsets the tests below count on.
  std::string image(5 * TERM_SLOT_SIZE, '\0');
  auto slot = [&](int n) { return &image[termlist_entry_offset(n)]; };
  for (int i = 0; i < 92; ++i) image[size_t(i)] = char(0xA0 + (i % 16));
  for (int i = 92; i < 108; ++i) image[size_t(i)] = char(i);  // record 0's site settings
  // Width and height are stored less one: 79 and 24 stand for 80 columns and 25 lines.
  image[200] = 79;
  image[201] = 24;
  std::strcpy(slot(1), "ANSI");
  // Differs from the 92 that record 0 has at this offset, so a save that kept the entry's own byte
  // would be noticed.
  slot(1)[92] = 1;
  slot(1)[168] = 3;  // clear codes 27 91 50
  slot(1)[169] = 27;
  slot(1)[170] = 91;
  slot(1)[171] = 50;
  slot(1)[200] = 79;
  slot(1)[201] = 24;
  slot(1)[235] = SM_GENERIC;
  slot(1)[900] = 'x';  // a byte beyond the record that the slot keeps
  std::strcpy(slot(2), "VT100");
  slot(2)[200] = 79;
  slot(2)[201] = 23;
  slot(2)[235] = SM_GENERIC;
  std::strcpy(slot(3), "$");
  slot(3)[200] = 79;
  slot(3)[201] = 24;
  return image;
}

// Rebuilds the fixture and sets the script pointer before the dialogue starts, since the stubs
// depend on both.
int run(SCRIPT_T& s) {
  fixture_image = make_fixture();
  script = &s;
  return run_setup(io);
}

}  // namespace

TEST(SetupDialogue, ListsEntriesTwoToALineAndSavesTheChosenOne) {
  SCRIPT_T s;
  s.keys = "1\r6\r";
  EXPECT_EQ(run(s), 0);
  EXPECT_NE(s.screen.find(" 1 ANSI" + std::string(37, ' ') + " 2 VT100\n"), std::string::npos);
  EXPECT_NE(s.screen.find(" 3 My computer/terminal is not on this list"), std::string::npos);
  ASSERT_EQ(s.saves, 1);
  const std::string fixture = make_fixture();
  // Record 0: its reserved block as read, then the chosen entry with record 0's site settings.
  EXPECT_EQ(s.saved.substr(0, 92), fixture.substr(0, 92));
  EXPECT_EQ(s.saved.substr(92, 16), fixture.substr(92, 16));
  // Entry 1 starts at 2048 and its record is 864 bytes long, so this compares offsets 108 to 863,
  // all that follows the 16 site bytes.
  EXPECT_EQ(s.saved.substr(108, 864 - 108), fixture.substr(2048 + 108, 864 - 108));
  // The entry's slot: the same carry-over, its name, and its bytes beyond the record kept.
  EXPECT_EQ(s.saved.substr(2048, 92), fixture.substr(2048, 92));
  EXPECT_EQ(s.saved.substr(2048 + 92, 16), fixture.substr(92, 16));
  EXPECT_EQ(s.saved[2048 + 900], 'x');
  // From 3072 on lie VT100 and the closing "$", which saving entry 1 must leave alone.
  EXPECT_EQ(s.saved.substr(3072), fixture.substr(3072));
  EXPECT_EQ(s.filelist_writes, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(s.entry0), "filelist.cfg");
}

TEST(SetupDialogue, AbortWritesNothing) {
  // Function 5 leaves without saving. The second script defines a new terminal first, and its
  // answers must be dropped too.
  for (const char* keys : {"2\r5\r", "3\rNEWTERM\rG\r\r\r\r\r\r\r\r\r\r\r7\rL\r\r\r\r\r\r\rA\r\rY5\r"}) {
    SCRIPT_T s;
    s.keys = keys;
    EXPECT_EQ(run(s), 0) << keys;
    EXPECT_EQ(s.saves, 0) << keys;
    EXPECT_EQ(s.filelist_writes, 0) << keys;
  }
}

// An answer with a return inside is refused at first and then given again: 300 brings the question
// back and 5 is taken. Zeros are dropped, so "0 7 0" leaves one code.
TEST(SetupDialogue, CodeListAnswers) {
  struct Case {
    const char* answer;  // typed at "Clear screen:"
    std::vector<uint8_t> expect;
    const char* message;
  } cases[] = {
      {"27 91 72", {27, 91, 72}, nullptr},
      {"n", {}, nullptr},
      {"NONE", {}, nullptr},
      {"27 -91", {27, 91}, "Negative values are not allowed, the absolute value will be used."},
      {"27,91\r27 1", {27, 1}, "Please limit answers to numbers only."},
      {"300\r5", {5}, "Values greater than 255 are not allowed."},
      {"0 7 0", {7}, nullptr},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       "Code too long, extra ignored."},
  };
  for (const Case& c : cases) {
    SCRIPT_T s;
    // Entry 1, function 2, Generic kept, the clear-screen answer, every other question kept.
    s.keys = std::string("1\r2\r\r") + c.answer + "\r" + std::string(8, '\r') + "\r\r\r" +
             "\r\r\r\r\r\r" + "Y6\r";
    EXPECT_EQ(run(s), 0) << c.answer;
    ASSERT_EQ(s.saves, 1) << c.answer;
    const uint8_t* rec0 = reinterpret_cast<const uint8_t*>(s.saved.data());
    // The length byte at 168 stands before the codes. A wrong length ends the test here, before
    // the loop compares code by code.
    ASSERT_EQ(rec0[168], c.expect.size()) << c.answer;
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(rec0[169 + i], c.expect[i]) << c.answer;
    if (c.message) {
      EXPECT_NE(s.screen.find(c.message), std::string::npos) << c.answer;
    }
    // Of 13 codes 11 are kept, so the message has to come twice, once for each extra one. The
    // std::string is needed because two char pointers would compare by address.
    if (std::string(c.answer) == "1 2 3 4 5 6 7 8 9 10 11 12 13") {
      size_t count = 0;
      for (size_t at = s.screen.find("Code too long"); at != std::string::npos;
           at = s.screen.find("Code too long", at + 1))
        ++count;
      EXPECT_EQ(count, 2u);
    }
  }
}

TEST(SetupDialogue, SizesBiasesAndNulls) {
  SCRIPT_T s;
  // Keep the codes, width 132, a bad height then 43, 8 bit, column first, biases 32 and 31,
  // decimal coordinates, 10 NULs.
  s.keys = std::string("1\r2\r\r") + std::string(7, '\r') + "132\r" + "-5\r999\r43\r" + "8" +
           "C" + "\r33\r" + "\r32\r" + "\r" + "A" + "10\r" + "Y6\r";
  EXPECT_EQ(run(s), 0);
  ASSERT_EQ(s.saves, 1);
  const uint8_t* r = reinterpret_cast<const uint8_t*>(s.saved.data());
  EXPECT_EQ(r[200], 131);
  EXPECT_EQ(r[201], 42);
  EXPECT_EQ(r[232], 33);  // column bias
  EXPECT_EQ(r[233], 32);  // line bias
  EXPECT_EQ(r[234] & 0x07, CF_EIGHT_BIT | CF_DECIMAL);
  // The five bits above the flags hold the NUL count in a coarser unit: the 10 typed is kept as 3.
  EXPECT_EQ(r[234] >> 3, 3);
  EXPECT_NE(s.screen.find("Invalid entry, try again..."), std::string::npos);
}

TEST(SetupDialogue, MemoryMappedSkipsTheCodeQuestions) {
  SCRIPT_T s;
  s.keys = std::string("2\r2\rM") + "\r\r" + "\r" + "Y6\r";
  EXPECT_EQ(run(s), 0);
  ASSERT_EQ(s.saves, 1);
  const uint8_t* r = reinterpret_cast<const uint8_t*>(s.saved.data());
  EXPECT_EQ(r[235], SM_MEMORY);
  // Length 3, then 8 32 8. The script types none of these and the fixture has zeros here, so the
  // dialogue fills them in itself for a memory-mapped screen.
  EXPECT_EQ(r[128], 3);
  EXPECT_EQ(r[129], 8);
  EXPECT_EQ(r[130], 32);
  EXPECT_EQ(r[131], 8);
  EXPECT_EQ(s.screen.find("  Clear screen:"), std::string::npos);
}

TEST(SetupDialogue, PrintsTheSettingsToAFile) {
  SCRIPT_T s;
  // s_valid refuses the name with the asterisk, and the name alone is asked again, without another
  // F.
  s.keys = "1\r4\rFBAD*NAME\rout.txt\r5\r";
  EXPECT_EQ(run(s), 0);
  EXPECT_NE(s.screen.find("Error, invalid file name. Please try again."), std::string::npos);
  EXPECT_EQ(s.output_name, "OUT.TXT");  // keys are upper-cased
  ASSERT_GE(s.printed.size(), 6u);
  EXPECT_EQ(s.printed[0], "Tessarin terminal configuration for: ANSI");
  EXPECT_EQ(s.printed[1], " ");
  EXPECT_EQ(s.printed[2], "Screen control codes:");
  EXPECT_EQ(s.printed[3], "  Terminal type                        Generic");
  EXPECT_EQ(s.printed[4], "  Clear screen:                        27 91 50  ");
  // The fixture leaves this code's length at zero, which prints as NONE.
  EXPECT_EQ(s.printed[5], "  Clear to end of screen:              NONE   ");
  EXPECT_EQ(s.saves, 0);
}

TEST(SetupDialogue, AddedTerminalReplacesTheTemplateOnSave) {
  SCRIPT_T s;
  s.keys = std::string("3\rmyterm\r") + "\r" + "27 91 50\r" + std::string(6, '\r') + "\r\r" +
           "\r" + "\r\r\r\r\r\r" + "\r\r" + "Y" + "6\r";
  EXPECT_EQ(run(s), 0);
  ASSERT_EQ(s.saves, 1);
  // With m = 2 the new terminal is entry 3, at (3 + 1) x 1024 = 4096.
  EXPECT_STREQ(&s.saved[4 * 1024], "MYTERM");  // slot m + 1: the "$" entry replaced
  EXPECT_STREQ(&s.saved[3 * 1024], "VT100");
  EXPECT_EQ(std::string(&s.saved[0], 92), make_fixture().substr(0, 92));
}

TEST(SetupDialogue, CtrlCEndsTheProgram) {
  SCRIPT_T s;
  s.keys = "1\r\x03";
  // Runs in a child process. Status 40 comes from s_terminate(0), so a run_setup that simply
  // returned would fail the test.
  EXPECT_EXIT(run(s), ::testing::ExitedWithCode(40), "");
}
