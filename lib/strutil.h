// String helpers of the 4GL and the tools: insertion, deletion and substrings with 1-based
// positions, search, trimming and padding through the character-class table, case changes
// through the case tables, and conversions between numbers and decimal text. Results that
// the system kept in one module buffer come back by value (TEXT256_T), so a second call never
// changes a result that a caller still holds. Texts are cut at 255 characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace qx {

constexpr size_t TEXT_LIMIT = 256;  // buffer size of the string helpers: 255 characters + NUL

// A text of at most 255 characters, owned by whoever holds the value.
struct TEXT256_T {
  char text[TEXT_LIMIT];
  const char* c_str() const { return text; }
};

// A short text: one character, or the decimal form of a 16- or 32-bit number.
struct SHORT_TEXT_T {
  char text[12];
  const char* c_str() const { return text; }
};

// Inserts `text` into `string` before the 1-based `position` (below 1 counts as 1, past the
// end as the end). The result is cut at size - 1 characters (at most 255).
// REQUIRES: `string` is NUL-terminated within a buffer of `size` bytes (size >= 1).
void string_insert(const char* text, char* string, int position, size_t size = TEXT_LIMIT);

// Removes `count` characters of `string` from the 1-based `position` (below 1 counts as 1,
// past the end as the end; a count past the end removes to the end; count <= 0 removes none).
void string_delete(char* string, int position, int count);

// `length` characters of `string` from the 1-based `start` (0 or below counts as 1); fewer
// when the string ends first; empty for a negative length or a start past the end.
TEXT256_T string_mid(const char* string, int start, int length);

// a followed by b, cut at 255 characters.
TEXT256_T string_concat(const char* a, const char* b);

// 0-based index of the first occurrence of `needle` in `haystack`, -1 when absent (an empty
// needle is found at 0).
int string_find(const char* needle, const char* haystack);

// 1-based position of the first `c` in `string` at or after `start` (below 1 counts as 1);
// 0 when absent.
int char_position(int c, const char* string, int start);

// Appends character `c` to `string` unless that would pass size - 1 characters; returns string.
// REQUIRES: `string` is NUL-terminated within a buffer of `size` bytes.
char* append_char(char* string, int c, size_t size = TEXT_LIMIT);

// The one-character string of `c` into `buffer` (at least 2 bytes); returns buffer.
char* char_string(char* buffer, int c);
SHORT_TEXT_T char_string(int c);

// Decimal text of a 16-bit value into `buffer` (at least 7 bytes); returns buffer.
char* int_to_text(int16_t value, char* buffer);
SHORT_TEXT_T int_to_text(int16_t value);

// Decimal text of a 32-bit value into `buffer` (at least 12 bytes); returns buffer.
char* long_to_text(int32_t value, char* buffer);
SHORT_TEXT_T long_to_text(int32_t value);

// Skips the characters that are neither digits nor "-", then reads the rest as the C library's
// strtol in base 10 does on a 32-bit machine: an optional "-", then digits; no digit gives 0.
// A value beyond the 32-bit range gives INT32_MAX or INT32_MIN with errno = ERANGE (errno is
// left alone otherwise). A null text gives 0.
int32_t text_to_long(const char* text);

// Joins the strings of `parts` into `destination` (size bytes), cut at size - 1 characters
// and at 255;
// the list ends at its first null. When destination is the first part, the others are
// appended to it. Returns destination. REQUIRES: size >= 1.
char* concat_strings(char* destination, size_t size, std::initializer_list<const char*> parts);
// The same into a new value, cut at 255 characters.
TEXT256_T concat_strings(std::initializer_list<const char*> parts);

// Removes the trailing characters of class blank; returns string (null gives null).
char* trim_right(char* string);
// The same on the first `length` bytes of a string of known length; returns the new length
// and writes a NUL there when something was removed.
int trim_right_len(char* string, int length);
// Cuts the string at n - 1 characters (its buffer holds n bytes), then trim_right. n <= 0
// writes nothing. Returns string.
char* trim_right_n(char* string, int n);
// Removes the leading characters of class blank; returns string (null gives null).
char* trim_left(char* string);
// Cuts the string at n - 1 characters, then trim_left. n <= 0 writes nothing. Returns string.
char* trim_left_n(char* string, int n);

// Pads `string` with blanks up to `width` (taken modulo 256) and terminates it there; a longer
// string is cut at the width. Returns the old length.
// REQUIRES: the buffer holds (width % 256) + 1 bytes.
int pad_with_blanks(char* string, int width);

// Upper- and lower-cases `string` in place through the case tables; null gives null.
char* str_upper(char* string);
char* str_lower(char* string);

inline int16_t max_int(int16_t a, int16_t b) { return a > b ? a : b; }
inline int16_t min_int(int16_t a, int16_t b) { return a < b ? a : b; }

}  // namespace qx
