// The console of the word-processor tools: it stands for the PC's BIOS keyboard and screen
// and for DOS console input and output. The terminal runs raw while a tool runs (Ctrl-C,
// Ctrl-S and Ctrl-Q arrive as keys) and is given back on every exit path.
#pragma once
#include <cstdint>

namespace qx::zep {

// BIOS key codes: scan code in the high byte, character in the low byte.
enum : uint16_t {
  KEY_ENTER = 0x1C0D,
  KEY_ESC = 0x011B,
  KEY_BACKSPACE = 0x0E08,
  KEY_TAB = 0x0F09,
  KEY_UP = 0x4800,
  KEY_DOWN = 0x5000,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_HOME = 0x4700,
  KEY_END = 0x4F00,
  KEY_PGUP = 0x4900,
  KEY_PGDN = 0x5100,
  KEY_INS = 0x5200,
  KEY_DEL = 0x5300,
  KEY_F1 = 0x3B00,  // F1..F10 are 0x3B00..0x4400
  KEY_CTRL_C = 0x2E03,
  // Not a BIOS key: standard input has ended. Each tool treats it as its way out without
  // saving.
  KEY_INPUT_ENDED = 0xFFFF,
};

// The scan code and the character of a key.
inline uint8_t key_scan(uint16_t key) { return uint8_t(key >> 8); }
inline uint8_t key_char(uint16_t key) { return uint8_t(key & 0xFF); }

// Takes the console: a terminal on standard input is switched to raw mode, and is put back
// by con_close(), at exit, and on SIGTERM, SIGHUP and SIGINT (which wait for the end of a
// critical section, platform/exits.h). Input that is not a terminal is read as it comes;
// output that is not a terminal gets no escape sequences (a move to another row becomes a
// line end). Never fails.
void con_open();

// Gives the console back: colours reset, cursor shown, terminal modes restored. Safe to call
// more than once.
void con_close();

// Waits for the next key and returns it (KEY_INPUT_ENDED at the end of the input). Output
// written so far is sent first.
uint16_t con_read_key();

// Puts `key` back: it is the next key read.
void con_push_key(uint16_t key);

// A key is waiting (it is not taken). Never waits, except for the short pause that tells a
// lone Esc from the start of a key sequence.
bool con_key_waiting();

// BIOS screen: 80 x 25 cells of a character and an attribute.
// Clears the screen to blanks in attribute 7 and puts the cursor at row 0, column 0.
void con_clear();
// Moves the cursor. REQUIRES: row 0..24, col 0..79.
void con_goto(int row, int col);
// The cursor's row and column.
int con_row();
int con_col();
// Writes `ch` at the cursor in attribute `attr` and moves the cursor one cell on (it stays in
// the last column of a row). Control bytes are drawn as their PC glyphs.
void con_put(uint8_t ch, uint8_t attr);
// Writes `text` with con_put in attribute `attr`.
void con_write(const char* text, uint8_t attr);

// Teletype output as the BIOS and DOS do it: CR, LF, Backspace and Bell act, every other byte
// is drawn in attribute 7 and moves the cursor on, wrapping at the end of a row; a line feed
// on the last row scrolls the screen.
void con_tty(uint8_t ch);
// Teletype output of a text.
void con_tty_text(const char* text);

// Sends what has been written to the terminal.
void con_flush();

}  // namespace qx::zep
