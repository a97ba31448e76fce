// The screen drivers over the fake console: golden bytes of the terminal driver (cursor
// addressing in every form, padding, attributes, the colour template, clear to end), the PC
// cell model (escapes, scrolling, the BIOS driver's size), keys, loading and print_screen.
#include "lib/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/keyboard.h"
#include "lib/heap.h"
#include "lib/keytab.h"
#include "lib/seqdev.h"
#include "lib/mouse.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keydec.h"
#include "platform/mouse.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

void set_codes(uint8_t* field, size_t width, const std::string& codes) {
  ASSERT_LT(codes.size(), width);
  field[0] = uint8_t(codes.size());
  std::memcpy(field + 1, codes.data(), codes.size());
}
#define CODES(field, text) set_codes(terminal.field, sizeof terminal.field, std::string(text, sizeof(text) - 1))

struct ScreenTest : testing::Test {
  plat::FakeConsole con{25, 80};
  plat::FakeMouse mouse{false};
  void SetUp() override {
    con.install();
    mouse.install();
    screen_reset();
    textwin_reset();
    keyboard_reset();
    mouse_reset();
    plat::input_reset();
    reset_key_tables();
    terminal = TERMINAL_T{};
    terminal.last_row = 24;
    terminal.last_column = 79;
    set_screen_size(24, 79);
    char_mask = 255;
  }
  void TearDown() override {
    textwin_reset();
    screen_reset();
  }
  // What the terminal driver sent, all at once.
  std::string sent() {
    plat::console_flush();
    return con.take_output();
  }
  std::string cells_row(int row) {
    const uint8_t* v = plat::console_video_peek();
    int cols = plat::console_video_cols();
    std::string s;
    for (int c = 0; c < cols; ++c) s.push_back(char(v[(row * cols + c) * 2]));
    return s;
  }
  uint8_t attr_at(int row, int col) {
    return plat::console_video_peek()[(row * plat::console_video_cols() + col) * 2 + 1];
  }
};

TEST_F(ScreenTest, TerminalCursorAddressingInEveryForm) {
  struct Case {
    uint8_t flags, line_bias, col_bias;
    const char *line, *column, *end;
    int row, col;
    std::string want;
  } cases[] = {
      // ANSI: line first, decimal, biases 1.
      {0x03, 1, 1, "\x1b[", ";", "H", 5, 10, "\x1b[6;11H"},
      // Column first, decimal, biases 32: the column's digits come first.
      {0x02, 32, 32, "L", "C", "E", 5, 10, "C42L37E"},
      // Binary coordinates, line first, bias 32: line 0 is the single byte 32.
      {0x01, 32, 32, "\x1bY", "", "", 0, 0, std::string("\x1bY  ", 4)},
      {0x01, 32, 32, "\x1bY", "", "", 3, 65, std::string("\x1bY#a", 4)},
      // Binary without bias: a 0 byte is sent as it is.
      {0x00, 0, 0, "", "\x1b=", "", 0, 2, std::string("\x1b=\x02\x00", 4)},
  };
  for (const Case& c : cases) {
    terminal.cursor_flags = c.flags;
    terminal.line_bias = c.line_bias;
    terminal.column_bias = c.col_bias;
    set_codes(terminal.line_codes, 8, c.line);
    set_codes(terminal.column_codes, 8, c.column);
    set_codes(terminal.cursor_end_codes, 8, c.end);
    con.take_output();
    terminal_cursor(c.row, c.col);
    EXPECT_EQ(sent(), c.want) << c.row << "," << c.col;
  }
}

TEST_F(ScreenTest, PaddingFollowsClearAndCursor) {
  CODES(line_codes, "\x1b[");
  CODES(column_codes, ";");
  CODES(cursor_end_codes, "H");
  CODES(clear_codes, "\x1b[2J");
  terminal.line_bias = terminal.column_bias = 1;
  terminal.cursor_flags = 0x03 | (2 << 3);
  terminal_cursor(0, 0);
  EXPECT_EQ(sent(), "\x1b[1;1H" + std::string(8, '\0'));
  terminal_clear();
  EXPECT_EQ(sent(), "\x1b[1;1H" + std::string(8, '\0') + "\x1b[2J" + std::string(8, '\0'));
  terminal.cursor_flags = 0x03 | (31 << 3);
  terminal_padding();
  EXPECT_EQ(sent(), std::string(124, '\0'));
}

TEST_F(ScreenTest, TerminalAttributesAndTemplate) {
  CODES(normal_codes, "\x1b[0m");
  CODES(highlight_codes, "\x1b[1m");
  terminal.cursor_flags = 0x02;  // decimal
  screen.sent_attribute = ATTR_NORMAL;
  terminal_set_attribute(1);
  terminal_set_attribute(1);
  EXPECT_EQ(sent(), "\x1b[1m");  // once
  terminal_set_attribute(2);
  EXPECT_EQ(sent(), "\x1b[0m");
  terminal_set_attribute(37);  // the template with the number's digits
  EXPECT_EQ(sent(), "\x1b[37m");
  terminal_set_attribute(44);  // normal first: the last one sent was not normal
  EXPECT_EQ(sent(), "\x1b[0m\x1b[44m");
  // Without decimal coordinates the number replaces the template's last code.
  terminal.cursor_flags = 0;
  CODES(highlight_codes, "\x1b" "A" "x");
  screen.sent_attribute = ATTR_NORMAL;
  terminal_set_attribute(5);
  EXPECT_EQ(sent(), "\x1b" "A" "\x05");
}

TEST_F(ScreenTest, ClearToEndWithCodesOrBlanks) {
  terminal.last_row = 2;
  terminal.last_column = 3;
  set_screen_size(2, 3);
  CODES(line_codes, "\x1b[");
  CODES(column_codes, ";");
  CODES(cursor_end_codes, "H");
  terminal.line_bias = terminal.column_bias = 1;
  terminal.cursor_flags = 0x03;
  terminal_clear_to_end(1, 2);
  EXPECT_EQ(sent(), "\x1b[2;3H  \r\n    \x1b[2;3H");
  CODES(clear_eol_codes, "\x1b[J");
  terminal_clear_to_end(1, 2);
  EXPECT_EQ(sent(), "\x1b[2;3H\x1b[J\x1b[2;3H");
}

TEST_F(ScreenTest, TerminalTextIsKeptApartFromCodes) {
  select_screen_driver(DRV_TERMINAL);
  const uint8_t text[] = {'a', 0x1B, '[', '2', 'J', 0x0D, 0x0A, 0x07, 0xC9, 0x01};
  screen_write(text, sizeof text);
  EXPECT_EQ(sent(), "a\u2190[2J\r\n\a\u2554\u263A");
  screen_write_raw(text, 2);  // cells: every control byte is a glyph
  EXPECT_EQ(sent(), "a\u2190");
}

TEST_F(ScreenTest, PcCellModel) {
  terminal.normal_codes[0] = 2, terminal.normal_codes[1] = 27, terminal.normal_codes[2] = 0x07;
  terminal.highlight_codes[0] = 2, terminal.highlight_codes[1] = 27, terminal.highlight_codes[2] = 0x1F;
  select_screen_driver(DRV_VIDEO);
  screen_set_attribute(1);
  screen_goto(0, 0);
  screen_write_string("Hi");
  EXPECT_EQ(cells_row(0).substr(0, 3), "Hi ");
  EXPECT_EQ(attr_at(0, 0), 0x1F);
  const uint8_t esc_colour[] = {27, 0x4E, 'x'};
  screen_write(esc_colour, 3);
  EXPECT_EQ(attr_at(0, 2), 0x4E);
  // BS, CR and LF move the logical cursor; a control byte other than those is a cell.
  const uint8_t moves[] = {8, 'y', 13, 'z', 10, 3};
  screen_write(moves, sizeof moves);
  EXPECT_EQ(cells_row(0).substr(0, 3), "ziy");
  EXPECT_EQ(cells_row(1)[0], 3);
  // ESC 254 places the hardware cursor at the logical one; ESC 255 clears the screen.
  const uint8_t place[] = {27, 254};
  screen_write(place, 2);
  const uint8_t clear[] = {27, 255};
  screen_write(clear, 2);
  EXPECT_EQ(cells_row(0), std::string(80, ' '));
  // The last cell scrolls the screen and leaves the cursor at the last row's start.
  screen_goto(0, 0);
  screen_write_string("top");
  screen_goto(24, 79);
  screen_put_char('!');
  EXPECT_EQ(cells_row(23)[79], '!');
  EXPECT_EQ(screen.cursor, 24 * 80);
  EXPECT_EQ(cells_row(24), std::string(80, ' '));
  EXPECT_NE(cells_row(0).substr(0, 3), "top");
  // LF on the last row scrolls too.
  screen_goto(24, 0);
  screen_write_string("end");
  screen_put_char(10);
  EXPECT_EQ(cells_row(23).substr(0, 3), "end");
}

TEST_F(ScreenTest, ColoursTwoFiftyFourAndFiveDoNotActAsCommands) {
  terminal.normal_codes[0] = 2, terminal.normal_codes[1] = 27, terminal.normal_codes[2] = 0x07;
  terminal.highlight_codes[0] = 2, terminal.highlight_codes[1] = 27, terminal.highlight_codes[2] = 0x1F;
  select_screen_driver(DRV_VIDEO);
  screen_goto(3, 0);
  screen_write_string("keep");
  screen_set_attribute(255);
  EXPECT_EQ(cells_row(3).substr(0, 4), "keep");
  EXPECT_EQ(screen.colour, 255);
  screen_set_attribute(254);
  EXPECT_EQ(screen.colour, 254);
  screen_write_string("!");
  EXPECT_EQ(attr_at(3, 4), 254);
}

TEST_F(ScreenTest, BiosDriverWrapsAndScrollsAtTheRecordsSize) {
  terminal.last_row = 9;
  terminal.last_column = 19;
  set_screen_size(9, 19);
  select_screen_driver(DRV_BIOS);
  EXPECT_EQ(plat::console_video_rows(), 10);
  EXPECT_EQ(plat::console_video_cols(), 20);
  screen_goto(0, 0);
  screen_write_string("first");
  screen_goto(9, 18);
  screen_write_string("ab");  // b in the last cell: the screen scrolls
  EXPECT_EQ(cells_row(8).substr(18, 2), "ab");
  EXPECT_EQ(screen.bios_row, 9);
  EXPECT_EQ(screen.bios_col, 0);
  EXPECT_NE(cells_row(0).substr(0, 5), "first");
  screen_goto(2, 19);
  screen_put_char('x');  // the row's end wraps to the next row's start
  EXPECT_EQ(screen.bios_row, 3);
  EXPECT_EQ(screen.bios_col, 0);
}

TEST_F(ScreenTest, KeysUnderThePcDrivers) {
  select_screen_driver(DRV_VIDEO);
  char_mask = 127;
  con.input = "\x07" "a" "\x1b[23~" "\x1b[1;5B" "\xc3\x93";
  EXPECT_EQ(read_key_code(), 0x0847);  // Ctrl+G, and it does not swallow the next key
  EXPECT_EQ(read_key_code(), 'a');
  EXPECT_EQ(read_key_code(), KC_F11);   // scan code 133 is never masked to 7 bits
  EXPECT_EQ(read_key_code(), KC_DOWN | KC_CTRL);
  EXPECT_EQ(read_key_code(), 0xE0 & 127);  // a character: masked on a 7-bit terminal
  char_mask = 255;
  con.input = "\xc3\x93";
  EXPECT_EQ(read_key_code(), 0xE0);
  EXPECT_EQ(poll_key_code(), 0);
}

TEST_F(ScreenTest, KeysUnderTheTerminalDriver) {
  select_screen_driver(DRV_TERMINAL);
  con.input = std::string("\x07" "b" "\0" "c" "\x1b[A" "\xc3\xa9", 10);
  EXPECT_EQ(read_key_code(), 0x0847);
  EXPECT_EQ(read_key_code(), 'b');
  EXPECT_EQ(read_key_code(), 0);    // Ctrl+@: no key of the tables, and the next one is kept
  EXPECT_EQ(read_key_code(), 'c');
  EXPECT_EQ(screen_read_key(), 27);  // bytes as the terminal sent them
  EXPECT_EQ(screen_read_key(), '[');
  EXPECT_EQ(screen_read_key(), 'A');
  EXPECT_EQ(screen_read_key(), 0x82);  // UTF-8 as CP850
}

// The keyboard follows the base driver: the BIOS decoder only under the PC video drivers; the
// terminal driver and the graphics text driver (also under a text window in front of it) take
// the terminal's bytes raw, and so does the console taken back under graphics.
TEST_F(ScreenTest, InputModeFollowsTheBaseDriver) {
  const struct { int driver; int mode; } cases[] = {
      {DRV_VIDEO, plat::KD_BIOS},        {DRV_GRAPHICS, plat::KD_RAW}, {DRV_WINDOW, plat::KD_RAW},
      {DRV_VIDEO_SYNCED, plat::KD_BIOS}, {DRV_WINDOW, plat::KD_BIOS},  {DRV_TERMINAL, plat::KD_RAW},
      {DRV_VIDEO, plat::KD_BIOS},        {DRV_GRAPHICS, plat::KD_RAW}};
  for (const auto& c : cases) {
    select_screen_driver(c.driver);
    EXPECT_EQ(plat::input_mode(), c.mode) << "driver " << c.driver;
  }
  EXPECT_EQ(screen.base, DRV_GRAPHICS);
  console_prepare();
  EXPECT_EQ(plat::input_mode(), plat::KD_RAW);
  console_restore();
}

TEST_F(ScreenTest, PrepareAndRestoreTheConsole) {
  mouse.present = true;
  select_screen_driver(DRV_VIDEO);
  console_prepare();
  EXPECT_EQ(con.prepared, 1);
  EXPECT_EQ(mouse.reporting, 1);
  EXPECT_EQ(screen.hardware_cursor_shown, 0);
  screen_goto(2, 3);
  console_restore();
  EXPECT_EQ(mouse.reporting, 0);
  EXPECT_EQ(con.restored, 1);
  EXPECT_EQ(screen.hardware_cursor_shown, 1);
  console_restore();  // twice is harmless
  EXPECT_EQ(con.restored, 1);
}

std::vector<std::string> printed;
void* capture_open(const char* name) { return std::strcmp(name, "LST:") == 0 ? &printed : nullptr; }
void capture_line(void*, const char* text) { printed.push_back(text); }
void capture_close(void*) {}

TEST_F(ScreenTest, PrintScreenWritesEveryRowButTheLast) {
  terminal.last_row = 2;
  terminal.last_column = 4;
  set_screen_size(2, 4);
  select_screen_driver(DRV_VIDEO);
  screen_goto(0, 0);
  screen_write_string("abcde");
  screen_write_string("fg");
  screen_goto(2, 0);
  screen_write_string("zz");
  PRINT_CHANNEL_HOOKS_T saved = print_screen_channel;
  print_screen_channel = {capture_open, capture_line, capture_close};
  printed.clear();
  print_screen(nullptr);
  EXPECT_EQ(printed, (std::vector<std::string>{"abcde", "fg   "}));
  clear_error();
  print_screen("NOWHERE");
  EXPECT_EQ(error_number(), 32);
  clear_error();
  print_screen_channel = saved;
  // Through the channel layer into a file.
  qx::test::TempDir dir;
  ASSERT_EQ(heap_init(), 1);
  register_standard_devices();
  print_screen(dir.file("screen.txt").c_str());
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(dir.read("screen.txt"), "abcde\r\nfg   \r\n");
  clear_devices();
}

TEST_F(ScreenTest, LoadTerminal) {
  plat::FakeFiles files;
  files.install();
  std::string file(4 * TERM_SLOT_SIZE, '\0');
  auto entry = [&](int n, const char* name, uint8_t mode, uint8_t rows, uint8_t cols) {
    size_t off = termlist_entry_offset(n);
    std::memcpy(&file[off], name, std::strlen(name));
    file[off + TO_SCREEN_MODE] = char(mode);
    file[off + TO_LAST_ROW] = char(rows);
    file[off + TO_LAST_COLUMN] = char(cols);
    file[off + TO_DATE_FLAGS] = 1;
  };
  entry(0, "RESERVED-BLOCK", SM_MEMORY, 24, 79);
  entry(1, "VT100", SM_GENERIC, 23, 79);
  entry(2, "$", 0, 0, 0);
  files.put("termlist.cfg", file);
  ::unsetenv("HOME");
  ASSERT_EQ(load_terminal(nullptr, 0), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(terminal.reserved), "RESERVED-BLOCK");
  EXPECT_EQ(base_screen_driver(), DRV_VIDEO);
  EXPECT_EQ(plat::console_video_rows(), 25);
  // Entry 1 keeps the reserved block in memory, takes the rest and its driver.
  ASSERT_EQ(load_terminal("termlist.cfg", 1), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(terminal.reserved), "RESERVED-BLOCK");
  EXPECT_EQ(terminal.last_row, 23);
  EXPECT_EQ(screen.last_row, 23);
  EXPECT_EQ(base_screen_driver(), DRV_TERMINAL);
  // Window mode stays on over a change of driver.
  switch_window_driver(0, 1);
  ASSERT_EQ(load_terminal("termlist.cfg", 0), 0);
  EXPECT_EQ(screen.current, DRV_WINDOW);
  EXPECT_EQ(screen.base, DRV_VIDEO);
  switch_window_driver(0, 0);
  // Failures leave the record as it is.
  EXPECT_EQ(load_terminal("termlist.cfg", 3), 255);   // past the end
  EXPECT_EQ(load_terminal("missing.cfg", 0), 255);
  EXPECT_EQ(load_terminal(std::string(82, 'x').c_str(), 0), 255);  // longer than its buffer
  file[TO_SCREEN_MODE] = 9;
  files.put("bad.cfg", file);
  EXPECT_EQ(load_terminal("bad.cfg", 0), 255);
  EXPECT_EQ(terminal.screen_mode, SM_MEMORY);
  // HOME first for record 0; a HOME too long for the buffer is passed over.
  std::string home_file = file;
  home_file[TO_SCREEN_MODE] = SM_BIOS;
  files.put("/home/u/termlist.cfg", home_file);
  ::setenv("HOME", "/home/u", 1);
  ASSERT_EQ(load_terminal(nullptr, 0), 0);
  EXPECT_EQ(terminal.screen_mode, SM_BIOS);
  ::setenv("HOME", ("/" + std::string(90, 'h')).c_str(), 1);
  file[TO_SCREEN_MODE] = SM_MEMORY;
  files.put("termlist.cfg", file);
  ASSERT_EQ(load_terminal(nullptr, 0), 0);
  EXPECT_EQ(terminal.screen_mode, SM_MEMORY);
  ::unsetenv("HOME");
}

}  // namespace
}  // namespace qx
