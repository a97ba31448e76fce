// Key codes and the three replaceable key tables: the 64-entry logical key table, the
// character-key table and the extended-key table (by BIOS scan code), with their defaults;
// key_logical and key_physical between key codes and key numbers; and translate_key, which
// turns the driver characters of a read-key operation into key codes.
#pragma once
#include <cstdint>

namespace qx {

// Key codes: a character 0x20..0xFF stands for itself; a named key is KC_EXTKEY | its
// number, plus KC_ALT, KC_SHIFT and KC_CTRL; a Ctrl or Alt letter or sign is KC_CTRL or
// KC_ALT with the upper-case character.
enum : uint16_t {
  KC_ALT = 0x0200,
  KC_SHIFT = 0x0400,
  KC_CTRL = 0x0800,
  KC_EXTKEY = 0x1000,
  KC_ENTER = 0x1001,
  KC_TAB = 0x1002,
  KC_BACKSPACE = 0x1003,
  KC_ESC = 0x1004,
  KC_UP = 0x1005,
  KC_DOWN = 0x1006,
  KC_LEFT = 0x1007,
  KC_RIGHT = 0x1008,
  KC_HOME = 0x1009,
  KC_END = 0x100A,
  KC_PGUP = 0x100B,
  KC_PGDN = 0x100C,
  KC_INS = 0x100D,
  KC_DEL = 0x100E,
  KC_F1 = 0x1010,   // F1..F10 are KC_F1 + 0..9
  KC_F11 = 0x101A,
  KC_F12 = 0x101B,
};

// Key numbers: 256 + n names entry n of the logical key table.
enum : uint16_t {
  KN_BASE = 256,
  KN_ENTER = 257,
  KN_ESC = 259,
  KN_LEFT = 260,
  KN_RIGHT = 261,
  KN_SHIFT_TAB = 262,
  KN_UP = 272,
  KN_DOWN = 273,
  KN_F1 = 274,
  KN_INS = 276,
  KN_DEL = 277,
  KN_BACKSPACE = 278,
  KN_CTRL_ENTER = 279,
  KN_ALT_BACKSPACE = 280,
  KN_PGUP = 290,
  KN_PGDN = 291,
  KN_HOME = 294,
  KN_END = 295,
  KN_TAB = 296,
  KN_CTRL_BACKSPACE = 297,
  KN_MOUSE = 309,  // entry 53: a mouse event
};

constexpr int LOGICAL_KEYS = 64;

// The tables in use. Writable: QXINI.CFG sections 1, 3 and 11 (item 3) replace entries.
extern uint16_t logical_key_table[LOGICAL_KEYS];
extern uint16_t char_key_table[256];
extern uint16_t ext_key_table[256];

// Puts the built-in defaults back into all three tables.
void reset_key_tables();

// The driver character that, after the prefix 7, stands for the plain character c (a typed
// Ctrl+G is 7 followed by PREFIXED_CHAR + 7), so that 7 always announces a second value.
constexpr uint16_t PREFIXED_CHAR = 0x100;

// Reads one driver character for translate_key (the screen driver's read-key operation).
using DRIVER_KEY_READER = int (*)();

// Turns a driver character into a key code: 7 reads the next driver character through
// `reader` and gives the extended-key table's entry for it (a value PREFIXED_CHAR + c gives
// the character-key table's entry for c); a character up to 255 gives the character-key
// table's entry; a larger value comes back unchanged.
uint16_t translate_key(int c, DRIVER_KEY_READER reader);

// For key numbers 256..511 the logical key table's entry [number & 63], else the value.
uint16_t key_physical(uint16_t number);

// For key codes of 512 and more, 256 + the index of the first logical-key entry equal to
// the code; else (and when none is equal) the value unchanged.
uint16_t key_logical(uint16_t code);

}  // namespace qx
