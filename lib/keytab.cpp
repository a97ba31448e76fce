// The key tables with their built-in defaults, and the conversions between driver
// characters, key codes and key numbers.
#include "lib/keytab.h"

#include <cstring>

namespace qx {

// Holds three writable lookup tables and converts through them in two stages. translate_key turns
// driver characters into key codes by the character table or, after a prefix 7, the extended
// table. key_logical and key_physical then map between key codes and key numbers by the logical
// table. Replacing an entry changes later conversions at once, because nothing is cached.
uint16_t logical_key_table[LOGICAL_KEYS];
uint16_t char_key_table[256];
uint16_t ext_key_table[256];

namespace {

constexpr uint16_t F(int n) { return uint16_t(KC_F1 + n - 1); }  // F1..F10
constexpr uint16_t S(uint16_t k) { return uint16_t(k | KC_SHIFT); }
constexpr uint16_t C(uint16_t k) { return uint16_t(k | KC_CTRL); }
constexpr uint16_t A(uint16_t k) { return uint16_t(k | KC_ALT); }

// The position is the key number less 256, so the order must match the KN_ constants: entry 16 is
// KC_UP and KN_UP is 272. Entry 53 holds its own number, 309, so a mouse event passes through
// key_physical unchanged.
const uint16_t default_logical[LOGICAL_KEYS] = {
    0,            KC_ENTER,      S(F(4)),       KC_ESC,          // 0-3
    KC_LEFT,      KC_RIGHT,      S(KC_TAB),     F(9),            // 4-7
    S(F(9)),      F(2),          S(F(2)),       A(F(5)),         // 8-11
    A(F(1)),      F(5),          F(7),          F(8),            // 12-15
    KC_UP,        KC_DOWN,       F(1),          A(F(2)),         // 16-19
    KC_INS,       KC_DEL,        KC_BACKSPACE,  C(KC_ENTER),     // 20-23
    A(KC_BACKSPACE), F(3),       A(F(4)),       F(4),            // 24-27
    S(F(5)),      F(6),          S(F(6)),       S(F(7)),         // 28-31
    S(F(8)),      F(10),         KC_PGUP,       KC_PGDN,         // 32-35
    C(KC_PGUP),   C(KC_PGDN),    KC_HOME,       KC_END,          // 36-39
    KC_TAB,       C(KC_BACKSPACE), C(KC_UP),    C(KC_DOWN),      // 40-43
    C(KC_HOME),   C(KC_END),     C(KC_LEFT),    C(KC_RIGHT),     // 44-47
    S(F(10)),     A('+'),        C('-'),        A('-'),          // 48-51
    C(F(5)),      KN_MOUSE,      C('\\'),       A(F(9)),         // 52-55
    C(F(4)),      0,             0,             0,               // 56-59
    0,            0,             0,             0,               // 60-63
};

void fill_char_keys(uint16_t* t) {
  for (int c = 0; c < 256; ++c) t[c] = uint16_t(c);
  // Control characters become Ctrl plus the character 64 higher: 1 gives KC_CTRL | 'A', 0x0841.
  // The named keys below must be set after this loop, as 8, 9, 10, 13 and 27 lie inside its range.
  for (int c = 1; c <= 30; ++c) t[c] = uint16_t(KC_CTRL | (c + 64));
  t[8] = KC_BACKSPACE;
  t[9] = KC_TAB;
  t[10] = C(KC_ENTER);
  t[13] = KC_ENTER;
  t[27] = KC_ESC;
  t[31] = C('-');
  t[127] = C(KC_BACKSPACE);
}

void fill_ext_keys(uint16_t* t) {
  std::memset(t, 0, 256 * sizeof *t);
  // Fills consecutive scan codes from `scan`, one per letter, so a string must follow the keyboard
  // row: 16 is Alt+Q and 25 is Alt+P.
  auto alt_row = [t](int scan, const char* letters) {
    for (int i = 0; letters[i]; ++i) t[scan + i] = A(uint16_t(letters[i]));
  };
  t[12] = 225;
  t[14] = A(KC_BACKSPACE);
  t[15] = S(KC_TAB);
  alt_row(16, "QWERTYUIOP");
  alt_row(30, "ASDFGHJKL");
  t[43] = A('\\');
  alt_row(44, "ZXCVBNM");
  t[53] = A('/');
  // Four runs of ten scan codes: F1 is 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt.
  for (int i = 0; i < 10; ++i) {
    t[59 + i] = F(i + 1);
    t[84 + i] = S(F(i + 1));
    t[94 + i] = C(F(i + 1));
    t[104 + i] = A(F(i + 1));
  }
  t[71] = KC_HOME;
  t[72] = KC_UP;
  t[73] = KC_PGUP;
  t[74] = A('-');
  t[75] = KC_LEFT;
  t[77] = KC_RIGHT;
  t[78] = A('+');
  t[79] = KC_END;
  t[80] = KC_DOWN;
  t[81] = KC_PGDN;
  t[82] = KC_INS;
  t[83] = KC_DEL;
  t[115] = C(KC_LEFT);
  t[116] = C(KC_RIGHT);
  t[117] = C(KC_END);
  t[118] = C(KC_PGDN);
  t[119] = C(KC_HOME);
  alt_row(120, "1234567890");
  // Continues the digit row that ended at 129. Codes 131 and 78 share one key code, so both give
  // the same key number.
  t[130] = A('-');
  t[131] = A('+');
  t[132] = C(KC_PGUP);
  t[133] = KC_F11;
  t[134] = KC_F12;
  t[135] = S(KC_F11);
  t[136] = S(KC_F12);
  t[137] = C(KC_F11);
  t[138] = C(KC_F12);
  t[139] = A(KC_F11);
  t[140] = A(KC_F12);
  t[141] = C(KC_UP);
  t[142] = C('-');
  t[145] = C(KC_DOWN);
  t[146] = C(KC_INS);
  t[147] = C(KC_DEL);
}

// The tables start out with their defaults.
struct DefaultsAtStart {
  // Runs during static initialisation, so the tables are filled before main. An initialiser in
  // another source file may run earlier and still see zeros.
  DefaultsAtStart() { reset_key_tables(); }
} defaults_at_start;

}  // namespace

void reset_key_tables() {
  std::memcpy(logical_key_table, default_logical, sizeof logical_key_table);
  fill_char_keys(char_key_table);
  fill_ext_keys(ext_key_table);
}

// After 7, a second value of 72 gives the extended entry for KC_UP, while 263 gives character
// entry 7, Ctrl+G. Without a reader the second value counts as 0.
uint16_t translate_key(int c, DRIVER_KEY_READER reader) {
  if (c == 7) {
    int next = reader ? reader() : 0;
    if (next >= int(PREFIXED_CHAR) && next < int(PREFIXED_CHAR) + 256)
      return char_key_table[next - PREFIXED_CHAR];
    // Keeps the index inside the table; such a value yields 0, no key.
    if (next < 0 || next > 255) return 0;
    return ext_key_table[next];
  }
  if (c >= 0 && c <= 255) return char_key_table[c];
  return uint16_t(c);
}

uint16_t key_physical(uint16_t number) {
  // 256 is a multiple of 64, so the mask gives the entry directly: 274 & 63 is 18, KC_F1. Numbers
  // from 320 on wrap round to the same 64 entries.
  if (number >= 256 && number <= 511) return logical_key_table[number & 63];
  return number;
}

uint16_t key_logical(uint16_t code) {
  // Characters and existing key numbers pass through, which also keeps code 0 from matching the
  // unused zero entries. If two entries hold the same code, the lower number wins.
  if (code < 512) return code;
  for (int n = 0; n < LOGICAL_KEYS; ++n)
    if (logical_key_table[n] == code) return uint16_t(256 + n);
  return code;
}

}  // namespace qx
