// String helpers: 1-based positions, 255-character limit, classes and case through the
// character tables of chartab.
#include "lib/strutil.h"

#include <cerrno>
#include <cstring>

#include "lib/chartab.h"

namespace qx {

namespace {

// Copies at most `limit` characters of `from` to `to` and terminates; returns the count.
size_t copy_cut(char* to, const char* from, size_t limit) {
  size_t n = 0;
  if (from) {
    while (n < limit && from[n]) {
      to[n] = from[n];
      ++n;
    }
  }
  to[n] = 0;
  return n;
}

}  // namespace

// The result is built in a work buffer and copied back at the end, so text may point into string
// itself. When the room runs out, the tail of string is lost first: "XY" at position 3 of "abcd"
// gives "abXYcd", but with size 6 the limit is 5 and the result is "abXYc".
void string_insert(const char* text, char* string, int position, size_t size) {
  if (!string || size == 0) return;
  size_t limit = (size < TEXT_LIMIT ? size : TEXT_LIMIT) - 1;
  char work[TEXT_LIMIT];
  size_t len = strnlen(string, limit);
  // Positions below 1 are tested before the subtraction, because a negative value turned into
  // size_t would become huge and land at the end instead of the start.
  size_t at = position < 1 ? 0 : size_t(position - 1);
  if (at > len) at = len;
  size_t n = 0;
  for (size_t i = 0; i < at; ++i) work[n++] = string[i];
  for (const char* p = text ? text : ""; *p && n < limit; ++p) work[n++] = *p;
  for (size_t i = at; i < len && n < limit; ++i) work[n++] = string[i];
  memcpy(string, work, n);
  string[n] = 0;
}

// The tail slides down over the removed part together with its NUL. For "abcdef", position 3 and
// count 2, at is 2 and n is 2, so the 3 bytes "ef" and NUL move and "abef" remains.
void string_delete(char* string, int position, int count) {
  if (!string || count <= 0) return;
  size_t len = strlen(string);
  size_t at = position < 1 ? 0 : size_t(position - 1);
  if (at >= len) return;
  size_t n = size_t(count);
  // Comparing with the remainder, not at + n with len, keeps a very large count from overflowing;
  // at < len holds here, so the subtraction cannot wrap.
  if (n > len - at) n = len - at;
  memmove(string + at, string + at + n, len - at - n + 1);
}

// A start below 1 moves to the first character without shortening the length: start -2 with length
// 3 on "abcd" gives "abc".
TEXT256_T string_mid(const char* string, int start, int length) {
  TEXT256_T r;
  r.text[0] = 0;
  if (!string || length <= 0) return r;
  size_t from = start < 1 ? 0 : size_t(start - 1);
  size_t len = strlen(string);
  if (from >= len) return r;
  size_t want = size_t(length) < TEXT_LIMIT - 1 ? size_t(length) : TEXT_LIMIT - 1;
  copy_cut(r.text, string + from, want);
  return r;
}

// A null a becomes an empty string because the list ends at its first null and b would be dropped;
// a null b can simply end the list.
TEXT256_T string_concat(const char* a, const char* b) { return concat_strings({a ? a : "", b}); }

// The index counts from 0 and absence is -1, unlike char_position, which counts from 1 and uses 0
// for absence; the two results cannot be tested alike.
int string_find(const char* needle, const char* haystack) {
  if (!needle || !haystack) return -1;
  const char* p = strstr(haystack, needle);
  return p ? int(p - haystack) : -1;
}

// Both sides are compared as char, so a code such as 200 matches whether char is signed or not.
// The scan stops before the NUL, so searching for 0 gives 0.
int char_position(int c, const char* string, int start) {
  if (!string) return 0;
  size_t from = start < 1 ? 0 : size_t(start - 1);
  size_t len = strlen(string);
  for (size_t i = from; i < len; ++i)
    if (string[i] == char(c)) return int(i + 1);
  return 0;
}

char* append_char(char* string, int c, size_t size) {
  if (!string || size == 0) return string;
  size_t len = strnlen(string, size - 1);
  // One byte must stay free for the NUL: with size 4, "ab" can take a character but "abc" is left
  // as it is. TEXT_LIMIT caps the text at 255 even in a larger buffer.
  if (len + 1 < size && len < TEXT_LIMIT - 1) {
    string[len] = char(c);
    string[len + 1] = 0;
  }
  return string;
}

char* char_string(char* buffer, int c) {
  if (!buffer) return buffer;
  buffer[0] = char(c);
  buffer[1] = 0;
  return buffer;
}

SHORT_TEXT_T char_string(int c) {
  SHORT_TEXT_T r;
  char_string(r.text, c);
  return r;
}

// Digits come out lowest first and are then copied in reverse: -120 collects 0, 2, 1 and is
// written as "-120". The magnitude has at most ten digits, so the sign and the NUL still fit in 12
// bytes.
char* long_to_text(int32_t value, char* buffer) {
  if (!buffer) return buffer;
  char digits[12];
  int n = 0;
  // Work on the magnitude as unsigned so that INT32_MIN has one too.
  uint32_t m = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  // The test comes after the first digit so that zero gives "0" and not an empty text.
  do {
    digits[n++] = char('0' + m % 10);
    m /= 10;
  } while (m);
  char* p = buffer;
  if (value < 0) *p++ = '-';
  while (n) *p++ = digits[--n];
  *p = 0;
  return buffer;
}

SHORT_TEXT_T long_to_text(int32_t value) {
  SHORT_TEXT_T r;
  long_to_text(value, r.text);
  return r;
}

char* int_to_text(int16_t value, char* buffer) { return long_to_text(value, buffer); }

SHORT_TEXT_T int_to_text(int16_t value) { return long_to_text(int32_t(value)); }

// Leading text is skipped up to the first digit or minus, so "ab-12x" gives -12. Only one minus is
// taken: "--5" finds no digit after it and gives 0.
int32_t text_to_long(const char* text) {
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p && *p != '-' && !(*p >= '0' && *p <= '9')) ++p;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // Accumulate as a negative number so that the full negative range is reachable.
  constexpr int64_t low = -2147483648LL;
  int64_t v = 0;
  bool over = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once out of range, further digits are passed over without arithmetic, so v stays within 64
    // bits however long the number is.
    if (over) continue;
    v = v * 10 - (*p - '0');
    if (v < low) over = true;
  }
  if (over) {
    errno = ERANGE;
    return negative ? INT32_MIN : INT32_MAX;
  }
  if (negative) return int32_t(v);
  // The magnitude 2147483648 exists only as a negative number: "-2147483648" has already been
  // returned above, while "2147483648" ends here as INT32_MAX.
  if (v < -2147483647LL) {
    errno = ERANGE;
    return INT32_MAX;
  }
  return int32_t(-v);
}

char* concat_strings(char* destination, size_t size, std::initializer_list<const char*> parts) {
  if (!destination || size == 0) return destination;
  // Built in a work buffer first, so that any part may be the destination itself (when it is
  // the first part, the others are appended to it).
  char work[TEXT_LIMIT];
  // The smaller of the two limits counts: with size 5, the parts "abc" and "def" give "abcd", and
  // the last byte stays free for the NUL.
  size_t cap = size - 1 < TEXT_LIMIT - 1 ? size - 1 : TEXT_LIMIT - 1;
  size_t n = 0;
  for (const char* s : parts) {
    if (!s) break;
    while (*s && n < cap) work[n++] = *s++;
  }
  memcpy(destination, work, n);
  destination[n] = 0;
  return destination;
}

TEXT256_T concat_strings(std::initializer_list<const char*> parts) {
  TEXT256_T r;
  concat_strings(r.text, TEXT_LIMIT, parts);
  return r;
}

// Scanning back from the end leaves inner blanks alone; a text of blanks only becomes empty. The
// cast to uint8_t keeps characters above 127 from becoming negative.
char* trim_right(char* string) {
  if (!string) return string;
  size_t n = strlen(string);
  while (n > 0 && is_blank_char(uint8_t(string[n - 1]))) --n;
  string[n] = 0;
  return string;
}

int trim_right_len(char* string, int length) {
  if (!string || length <= 0) return 0;
  int n = length;
  while (n > 0 && is_blank_char(uint8_t(string[n - 1]))) --n;
  // When nothing was trimmed no NUL is written, since the byte at length may lie outside the
  // caller's field.
  if (n < length) string[n] = 0;
  return n;
}

char* trim_right_n(char* string, int n) {
  if (!string || n <= 0) return string;
  // The NUL in the buffer's last byte gives trim_right an end to find even when the field was
  // filled completely.
  string[n - 1] = 0;
  return trim_right(string);
}

char* trim_left(char* string) {
  if (!string) return string;
  size_t skip = 0;
  while (string[skip] && is_blank_char(uint8_t(string[skip]))) ++skip;
  // Source and target overlap, hence memmove; the extra 1 carries the NUL along.
  if (skip) memmove(string, string + skip, strlen(string + skip) + 1);
  return string;
}

char* trim_left_n(char* string, int n) {
  if (!string || n <= 0) return string;
  string[n - 1] = 0;
  return trim_left(string);
}

int pad_with_blanks(char* string, int width) {
  if (!string) return 0;
  // Going through unsigned makes a negative width wrap instead of giving a negative remainder: 260
  // becomes 4, -1 becomes 255, and 256 becomes 0, which empties the string.
  size_t w = size_t(unsigned(width) % 256u);
  size_t len = strnlen(string, w);
  // The old length must be taken before the loop, which overwrites the NUL that marks it.
  size_t old = strlen(string);
  for (size_t i = len; i < w; ++i) string[i] = ' ';
  string[w] = 0;
  return int(old);
}

char* str_upper(char* string) {
  if (!string) return string;
  // The table is indexed by the byte value 0 to 255; a signed char above 127 would otherwise index
  // before its start.
  for (char* p = string; *p; ++p) *p = char(upper_case_table[uint8_t(*p)]);
  return string;
}

char* str_lower(char* string) {
  if (!string) return string;
  for (char* p = string; *p; ++p) *p = char(lower_case_table[uint8_t(*p)]);
  return string;
}

}  // namespace qx
