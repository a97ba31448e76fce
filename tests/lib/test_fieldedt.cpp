// The field editor driven by key scripts: options, terminating keys, the state kept between
// fields, the redraw with the fill character; the line input; the direct key reader.
#include "lib/fieldedt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/keyboard.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "platform/keydec.h"

namespace qx {
namespace {

std::deque<int> script;
// Stands in for the keyboard through edit_key_reader. The Esc for an empty script keeps an edit
// that expects more keys from waiting forever; the test then fails on the wrong ending key.
int scripted_key() {
  if (script.empty()) return KN_ESC;  // a script that runs out ends the edit
  int k = script.front();
  script.pop_front();
  return k;
}

// Gives each test a 5 by 20 fake screen and a fresh editor. The terminal record is filled before
// init_screen_input runs, because the editor takes options from it. The reader is global, so
// TearDown puts the direct one back.
struct EditorTest : testing::Test {
  plat::FakeConsole con{5, 20};
  void SetUp() override {
    con.install();
    screen_reset();
    textwin_reset();
    plat::input_reset();
    terminal = TERMINAL_T{};
    terminal.last_row = 4;
    terminal.last_column = 19;
    terminal.fill_char = '_';
    set_screen_size(4, 19);
    select_screen_driver(DRV_VIDEO);
    editor = EDITOR_STATE_T{};
    init_screen_input();
    natset_defaults();
    char_mask = 255;
    edit_key_reader = scripted_key;
    script.clear();
  }
  void TearDown() override { edit_key_reader = read_key_number_direct; }
  std::string row(int r) {
    const uint8_t* v = plat::console_video_peek();
    std::string s;
    // A screen cell takes two bytes, the character first, so column c of row r lies at (r * 20 +
    // c) * 2.
    for (int c = 0; c < 20; ++c) s.push_back(char(v[(r * 20 + c) * 2]));
    return s;
  }
};

struct Case {
  const char* name;
  const char* start;        // the buffer's text before the edit
  int max;
  uint16_t options;
  uint8_t type;
  std::vector<int> keys;
  const char* want_text;
  int want_key;
};

TEST_F(EditorTest, KeyScripts) {
  // Some cases traced: with max 3 and no leave-when-full, c fills the last position and d
  // overwrites it, giving "abd". From "a", the first Right goes just past the text, the second
  // adds a blank, and x makes "a x". Inserting x before "abc" would give "xabc", which max 3 cuts
  // to "xab". Alt+Backspace from position 3 of "abcdef" steps to 2 and cuts there, leaving "a".
  const Case cases[] = {
      {"typing the last position of a full field leaves as Enter", "", 3, EO_LEAVE_FULL, 0,
       {'a', 'b', 'c'}, "abc", KN_ENTER},
      {"without leave-when-full the cursor stays on the last position", "", 3, 0, 0,
       {'a', 'b', 'c', 'd', KN_ENTER}, "abd", KN_ENTER},
      {"Right on the last position leaves as Enter", "ab", 2, EO_LEAVE_FULL, 0,
       {KN_RIGHT, KN_RIGHT}, "ab", KN_ENTER},
      {"Right past the text appends a blank", "a", 5, 0, 0, {KN_RIGHT, KN_RIGHT, 'x', KN_ENTER},
       "a x", KN_ENTER},
      {"Backspace in the middle cuts the text there", "abcdef", 9, 0, 0,
       {KN_RIGHT, KN_RIGHT, KN_RIGHT, KN_BACKSPACE, KN_ENTER}, "ab", KN_ENTER},
      {"Backspace deletes before the cursor with option 0x4000", "abcdef", 9,
       EO_BACKSPACE_DELETES, 0, {KN_RIGHT, KN_RIGHT, KN_RIGHT, KN_BACKSPACE, KN_ENTER}, "abdef",
       KN_ENTER},
      {"insert mode pushes the last character out of a full field", "abc", 3, EO_INSERT_ALLOWED,
       0, {KN_INS, 'x', KN_ENTER}, "xab", KN_ENTER},
      {"Ins without insert mode inserts one blank", "abc", 5, 0, 0, {KN_RIGHT, KN_INS, KN_ENTER},
       "a bc", KN_ENTER},
      {"Del removes the character at the cursor", "abc", 5, 0, 0, {KN_DEL, KN_ENTER}, "bc",
       KN_ENTER},
      {"the first typed character clears the field", "old", 5, EO_CLEAR_FIRST, 0,
       {'n', 'e', KN_ENTER}, "ne", KN_ENTER},
      {"Ctrl+Enter cuts at the cursor and ends as Enter", "abcdef", 9, 0, 0,
       {KN_RIGHT, KN_RIGHT, KN_CTRL_ENTER}, "ab", KN_ENTER},
      {"Ctrl+Backspace cuts at the cursor", "abcdef", 9, 0, 0,
       {KN_RIGHT, KN_CTRL_BACKSPACE, 'z', KN_ENTER}, "az", KN_ENTER},
      {"Alt+Backspace moves left, then cuts", "abcdef", 9, 0, 0,
       {KN_RIGHT, KN_RIGHT, KN_ALT_BACKSPACE, KN_ENTER}, "a", KN_ENTER},
      {"upper case", "", 5, EO_UPPER, 0, {'a', 0x82, KN_ENTER}, "A\x90", KN_ENTER},
      {"a number refuses letters and takes the decimal separator and a blank", "", 6, 0,
       FT_NUMBER, {'1', 'x', ',', '5', ' ', '-', KN_ENTER}, "1,5 -", KN_ENTER},
      {"an integer refuses the decimal separator", "", 6, 0, FT_INTEGER,
       {'1', ',', '-', KN_ENTER}, "1-", KN_ENTER},
      {"a real takes e and +", "", 6, 0, FT_REAL, {'1', 'e', '+', '2', 'q', KN_ENTER}, "1e+2",
       KN_ENTER},
      {"a date takes the date separator", "", 8, 0, FT_DATE, {'1', '/', '2', '-', KN_ENTER},
       "1/2", KN_ENTER},
      {"Esc ends the edit", "keep", 5, 0, 0, {'x', KN_ESC}, "xeep", KN_ESC},
      {"an unmapped code above 511 never ends the edit as the key sharing its low byte",
       "a", 5, 0, 0, {KC_F1 | KC_SHIFT, 'b', KN_ENTER}, "b", KN_ENTER},
  };
  // The number case expects the comma to be taken, so the separator is fixed here instead of
  // relying on the defaults.
  natset().decimal_separator = ',';
  // Up must be a terminating key for the last case to mean anything: a lookup by the low byte
  // alone would end that edit before b is read.
  editor_set_terminating_key(KN_UP, 1);  // 0x1410 & 255 = 16 = Up's low byte
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.start);
    editor.caller_options = c.options;
    editor.field_type = c.type;
    // These fields live on from one edit to the next, so each case sets them again. Otherwise Ins
    // or a backward exit in one case would change the next.
    editor.upper_case = 0;
    editor.insert_mode = 0;
    editor.start_position = 1;
    script.assign(c.keys.begin(), c.keys.end());
    int key = 0;
    int result = edit_field(1, 2, buffer, c.max, &key);
    EXPECT_STREQ(buffer, c.want_text) << c.name;
    EXPECT_EQ(result, c.want_key) << c.name;
    EXPECT_EQ(key, c.want_key) << c.name;
    // Keys left over would mean that the edit ended too early, even if the text happens to match.
    EXPECT_TRUE(script.empty()) << c.name;
  }
}

TEST_F(EditorTest, LeavingBackwardsCarriesToTheNextField) {
  // Leaving backwards needs both the option and this key in the terminating set; the end of the
  // test takes the key out again to show it.
  editor_set_terminating_key(KN_SHIFT_TAB, 1);
  editor.caller_options = EO_LEAVE_BACK;
  char second[8] = "xy";
  script = {KN_BACKSPACE};
  EXPECT_EQ(edit_field(0, 10, second, 4, nullptr), KN_SHIFT_TAB);
  // Backspace on position 1 leaves this value as a message to the next edit: start at the end and
  // remove the last character. Left leaves 255 instead, which removes nothing.
  EXPECT_EQ(editor.start_position, 1024);
  // The previous field is full: it starts at its end with its last character removed.
  char first[8] = "abcd";
  script = {'Z', KN_ENTER};
  // "abcd" becomes "abc" on entry, and Z is typed into position 4. The start position is used up
  // by this edit and returns to 1.
  EXPECT_EQ(edit_field(0, 0, first, 4, nullptr), KN_ENTER);
  EXPECT_STREQ(first, "abcZ");
  EXPECT_EQ(editor.start_position, 1);
  // Left leaves with 262 and the next field starts at its end.
  script = {KN_LEFT};
  EXPECT_EQ(edit_field(0, 10, second, 4, nullptr), KN_SHIFT_TAB);
  EXPECT_EQ(editor.start_position, 255);
  char third[8] = "ab";
  script = {'Q', KN_ENTER};
  // 255 is limited to the field's 4 positions. The text ends at 2, so position 3 becomes a blank
  // and Q lands on 4.
  edit_field(0, 0, third, 4, nullptr);
  EXPECT_STREQ(third, "ab Q");  // padded with blanks up to the start position
  // Without 262 in the set, Backspace on position 1 stays.
  editor_set_terminating_key(KN_SHIFT_TAB, 0);
  script = {KN_BACKSPACE, 'k', KN_ENTER};
  char fourth[8] = "";
  // Backspace neither ends the edit nor changes the empty field, so k is still read.
  EXPECT_EQ(edit_field(0, 0, fourth, 4, nullptr), KN_ENTER);
  EXPECT_STREQ(fourth, "k");
}

TEST_F(EditorTest, RedrawWithTheFillCharacterAndSevenBitMask) {
  char buffer[8] = "ab";
  script = {KN_DEL, KN_ENTER};
  edit_field(2, 1, buffer, 5, nullptr);
  // The field begins in column 1 and is 5 wide: Del leaves "b" and four fill characters. The
  // blanks in columns 0 and 6 show that the redraw stays within the field.
  EXPECT_EQ(row(2).substr(0, 7), " b____ ");
  char_mask = 127;
  // The mask of 127 shuts out codes above it, while plain letters still pass.
  EXPECT_EQ(entry_char_allowed(0x82, FT_TEXT), 0);
  EXPECT_EQ(entry_char_allowed('a', FT_TEXT), 1);
  EXPECT_EQ(entry_char_allowed(1, FT_TEXT), 0);  // not printable
  EXPECT_EQ(entry_char_allowed(' ', 7), 1);
  EXPECT_EQ(entry_char_allowed('1', 7), 0);
}

TEST_F(EditorTest, AnyKeyEndsWithTheExtraOption) {
  terminal.leave_when_full = 0x80;
  // The option is read when the editor is initialised, so a change to terminal takes effect only
  // after this second init_screen_input.
  editor = EDITOR_STATE_T{};
  init_screen_input();
  char buffer[8] = "";
  script = {KN_F1};
  EXPECT_EQ(edit_field(0, 0, buffer, 4, nullptr), KN_F1);
}

TEST_F(EditorTest, LineInput) {
  // Entry 0 is the count of the codes that follow. The three codes step back, print a blank and
  // step back again, which wipes the character from the screen.
  terminal.backspace_codes[0] = 3;
  terminal.backspace_codes[1] = 8, terminal.backspace_codes[2] = 32, terminal.backspace_codes[3] = 8;
  screen_goto(3, 0);
  script = {'a', 'b', 5, KN_BACKSPACE, 'c', 'd', 'e', KN_RIGHT, KN_ENTER};
  char buffer[8];
  int key = 0;
  // Traced with a limit of 3: a and b are stored, 5 rings, Backspace removes b, c and d fill the
  // line, e rings. Right neither rings nor stores, since just two bells are counted.
  EXPECT_EQ(enter_string(buffer, 3, &key), 3);
  EXPECT_STREQ(buffer, "acd");  // control characters and the fourth character: a bell
  EXPECT_EQ(std::count(con.output.begin(), con.output.end(), '\a'), 2);
  EXPECT_EQ(key, KN_ENTER);
  EXPECT_EQ(row(3).substr(0, 4), "acd ");
  editor.field_type = FT_NUMBER;
  script = {'1', 'x', '/', KN_ESC};
  // The letter is refused for a number field. Esc ends the input but keeps what was typed, so the
  // length is still 2.
  EXPECT_EQ(enter_string(buffer, 5, &key), 2);
  EXPECT_STREQ(buffer, "1/");
}

TEST_F(EditorTest, DirectReaderTranslatesTerminalSequences) {
  edit_key_reader = read_key_number_direct;
  select_screen_driver(DRV_TERMINAL);
  // The table works as a chain. Byte 27 leads to state 0x200, '[' in that state leads to 0x300,
  // and 'A' there gives Up. Byte 127 gives its key in one step, and bytes not set as a start, such
  // as q, come back unchanged.
  terminal_set_key_start(&terminal, 27, 1);
  terminal_set_key_start(&terminal, 127, 1);
  terminal_add_key(&terminal, 27, 0x200);
  terminal_add_key(&terminal, 0x200 + '[', 0x300);
  terminal_add_key(&terminal, 0x300 + 'A', KN_UP);
  terminal_add_key(&terminal, 127, KN_BACKSPACE);
  con.input = "\x1b[A\x7fq\r\x1b";
  EXPECT_EQ(read_key_number_direct(), KN_UP);
  EXPECT_EQ(read_key_number_direct(), KN_BACKSPACE);
  EXPECT_EQ(read_key_number_direct(), 'q');
  EXPECT_EQ(read_key_number_direct(), KN_ENTER);
  EXPECT_EQ(read_key_number_direct(), KN_ESC);  // a lone Esc after its pause
  // Under the PC drivers the decoder gives the BIOS keys.
  select_screen_driver(DRV_VIDEO);
  // No sequences were added for these two keys, so their translation has to come from the decoder
  // and not from the terminal's table.
  con.input = "\x1b[B\x1bOP";
  EXPECT_EQ(read_key_number_direct(), KN_DOWN);
  EXPECT_EQ(read_key_number_direct(), KN_F1);
}

}  // namespace
}  // namespace qx
