// Character tables of code page 850 (class bits, upper case, lower case) and 256-bit character
// sets. The tables are writable: QXINI.CFG section 11 replaces single entries. The set
// operations return their result by value, so a second call never changes a first result.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

namespace qx {

// Class bits of char_class_table.
enum : uint16_t {
  CC_PRINT = 0x0001,   // printable
  CC_ALPHA = 0x0002,   // letter
  CC_DIGIT = 0x0004,   // digit
  CC_LOWER = 0x0008,   // lower-case letter
  CC_PUNCT = 0x0010,   // punctuation
  CC_BLANK = 0x0020,   // blank (space, tab, line and page breaks)
  CC_UPPER = 0x0040,   // upper-case letter
  CC_XDIGIT = 0x0080,  // hexadecimal digit
  CC_NAME1 = 0x0100,   // character of names
  CC_NAME2 = 0x0200,   // character of names
  CC_LETTER = 0x0400,  // letter
};

// The tables in use (writable; index with an unsigned char).
extern std::array<uint16_t, 256> char_class_table;
extern std::array<uint8_t, 256> upper_case_table;
extern std::array<uint8_t, 256> lower_case_table;

// The built-in contents, as the tables start.
extern const std::array<uint16_t, 256> builtin_char_class_table;
extern const std::array<uint8_t, 256> builtin_upper_case_table;
extern const std::array<uint8_t, 256> builtin_lower_case_table;

inline uint16_t char_class(unsigned char c) { return char_class_table[c]; }
inline bool is_blank_char(unsigned char c) { return (char_class_table[c] & CC_BLANK) != 0; }
inline bool is_digit_char(unsigned char c) { return (char_class_table[c] & CC_DIGIT) != 0; }
inline unsigned char to_upper_char(unsigned char c) { return upper_case_table[c]; }
inline unsigned char to_lower_char(unsigned char c) { return lower_case_table[c]; }

// A character set: bit (c & 7) of byte c / 8 is character c.
struct CHARSET_T {
  uint8_t bits[32] = {};
};

inline bool charset_has(const CHARSET_T& set, unsigned char c) {
  return (set.bits[c >> 3] >> (c & 7)) & 1;
}
inline void charset_put(CHARSET_T& set, unsigned char c) { set.bits[c >> 3] |= uint8_t(1u << (c & 7)); }

// Marks of the code list of make_charset.
constexpr int CHARSET_END = -1;    // ends the list
constexpr int CHARSET_RANGE = -2;  // between two codes: the range from the first to the second

// The set of the codes of `codes`, a list ended by CHARSET_END; a code, CHARSET_RANGE and a
// second code stand for every code from the first to the second. Codes outside 0..255 and a
// range whose end comes before its start add nothing. REQUIRES: the list holds CHARSET_END.
CHARSET_T make_charset(const int* codes);
// The same with the list written in place, for example make_charset({'0', -2, '9', '-', -1});
// the list also ends at its last element when it holds no CHARSET_END.
CHARSET_T make_charset(std::initializer_list<int> codes);

// Members of a or b.
CHARSET_T charset_union(const CHARSET_T& a, const CHARSET_T& b);
// Members of a that are not in b.
CHARSET_T charset_difference(const CHARSET_T& a, const CHARSET_T& b);
// Members of both.
CHARSET_T charset_intersection(const CHARSET_T& a, const CHARSET_T& b);
// Adds b's members to a in place.
void charset_add(CHARSET_T& a, const CHARSET_T& b);

}  // namespace qx
