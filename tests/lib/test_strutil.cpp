// String helpers: positions, limits, trimming, padding, case and number texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "lib/chartab.h"
#include "lib/strutil.h"

namespace qx {
namespace {

// Runs the string helpers over tables of ordinary, edge and out-of-range arguments and compares
// the text, number or errno that comes back. Most helpers that edit in place get a freshly filled
// local buffer, while the concatenation and padding tests go on with the text of the call before,
// so their order matters. Insert, delete, mid and char_position count from 1; string_find gives a
// zero-based offset.
TEST(Strutil, InsertDeleteMid) {
  struct Del { const char* s; int pos, count; const char* want; } dels[] = {
      {"abcdef", 2, 3, "aef"}, {"abcdef", 0, 3, "def"},  {"abcdef", -4, 1, "bcdef"},
      {"abcdef", 5, 9, "abcd"}, {"abcdef", 7, 1, "abcdef"}, {"abcdef", 2, 0, "abcdef"},
      {"abcdef", 1, -1, "abcdef"}};
  for (const auto& d : dels) {
    char b[16];
    strcpy(b, d.s);
    // A position below 1 acts as 1, so -4 with count 1 removes the 'a'. A count past the end stops
    // there (5, 9 leaves "abcd"); a zero or negative count, or position 7 in six characters,
    // changes nothing.
    string_delete(b, d.pos, d.count);
    EXPECT_STREQ(b, d.want) << d.s << " " << d.pos << " " << d.count;
  }
  struct Ins { const char* text; const char* s; int pos; const char* want; } ins[] = {
      {"XY", "abc", 1, "XYabc"}, {"XY", "abc", 2, "aXYbc"}, {"XY", "abc", 0, "XYabc"},
      {"XY", "abc", 4, "abcXY"}, {"XY", "abc", 99, "abcXY"}, {"", "abc", 2, "abc"}};
  for (const auto& k : ins) {
    char b[16];
    strcpy(b, k.s);
    string_insert(k.text, b, k.pos, sizeof b);
    EXPECT_STREQ(b, k.want);
  }
  // The result is cut at the buffer and at 255 characters.
  char small[6] = "abc";
  // The full result "aXYZbc" needs seven bytes with its NUL, so in six the 'c' falls off.
  string_insert("XYZ", small, 2, sizeof small);
  EXPECT_STREQ(small, "aXYZb");
  std::string big(300, 'q');
  char b256[400];
  strcpy(b256, "ab");
  string_insert(big.c_str(), b256, 2, sizeof b256);
  EXPECT_EQ(strlen(b256), 255u);
  EXPECT_EQ(b256[0], 'a');

  struct Mid { const char* s; int start, len; const char* want; } mids[] = {
      {"abcdef", 0, 2, "ab"}, {"abcdef", 1, 2, "ab"}, {"abcdef", 3, 99, "cdef"},
      {"abcdef", 7, 1, ""},   {"abcdef", 2, -1, ""},  {"abcdef", -3, 1, "a"}};
  // Raising a start below 1 to 1 does not shorten the length: 0, 2 gives "ab", not "a".
  for (const auto& m : mids) EXPECT_STREQ(string_mid(m.s, m.start, m.len).c_str(), m.want);
}

TEST(Strutil, ResultsHeldByTheCallerStayPut) {
  // Two results in one expression are two values: the second does not overwrite the first.
  TEXT256_T first = string_concat("ab", "cd");
  TEXT256_T second = string_concat("xy", "z");
  EXPECT_STREQ(first.c_str(), "abcd");
  EXPECT_STREQ(second.c_str(), "xyz");
  EXPECT_NE(std::string(string_concat("1", "2").c_str()), std::string(string_concat("3", "4").c_str()));
  SHORT_TEXT_T a = long_to_text(5), b = int_to_text(int16_t(-7));
  EXPECT_STREQ(a.c_str(), "5");
  EXPECT_STREQ(b.c_str(), "-7");
  std::string long_text(200, 'x');
  EXPECT_EQ(strlen(string_concat(long_text.c_str(), long_text.c_str()).c_str()), 255u);
}

TEST(Strutil, FindAndPositions) {
  EXPECT_EQ(string_find("cd", "abcdcd"), 2);
  EXPECT_EQ(string_find("ab", "abc"), 0);
  EXPECT_EQ(string_find("x", "abc"), -1);
  EXPECT_EQ(string_find("", "abc"), 0);
  struct Pos { int c; const char* s; int start, want; } pos[] = {
      {'c', "abcabc", 1, 3}, {'c', "abcabc", 4, 6}, {'c', "abcabc", 0, 3}, {'c', "abcabc", -9, 3},
      {'c', "abcabc", 7, 0}, {'z', "abcabc", 1, 0}};
  // The start itself is searched and 0 means not found: from 4 the first 'c' of "abcabc" is passed
  // over and 6 comes back.
  for (const auto& p : pos) EXPECT_EQ(char_position(p.c, p.s, p.start), p.want);
}

TEST(Strutil, ConcatStringsAppendsToItsDestination) {
  char d[20] = "ab";
  // The old text stays because d is itself the first source; the null pointer ends the list before
  // "never".
  concat_strings(d, sizeof d, {d, "cd", "ef", nullptr, "never"});
  EXPECT_STREQ(d, "abcdef");
  // Here the destination is the second source, so its text must survive until "x" has been put in
  // front of it.
  concat_strings(d, sizeof d, {"x", d});
  EXPECT_STREQ(d, "xabcdef");
  concat_strings(d, 4, {"12345"});
  EXPECT_STREQ(d, "123");
  EXPECT_STREQ(concat_strings({"a", "b", "c"}).c_str(), "abc");
  char c2[3];
  EXPECT_STREQ(char_string(c2, 'Q'), "Q");
  char buf[20] = "ab";
  append_char(buf, 'c');
  EXPECT_STREQ(buf, "abc");
  char full[3] = "ab";
  append_char(full, 'c', sizeof full);
  EXPECT_STREQ(full, "ab");
}

TEST(Strutil, NumberTexts) {
  char b[12];
  EXPECT_STREQ(int_to_text(int16_t(-32768), b), "-32768");
  EXPECT_STREQ(long_to_text(INT32_MIN, b), "-2147483648");
  EXPECT_STREQ(long_to_text(INT32_MAX, b), "2147483647");
  EXPECT_STREQ(long_to_text(0, b), "0");

  // Leading characters that are neither sign nor digit are skipped, but a sign must have its digit
  // right behind it: "--5" and "-x5" give 0 instead of searching on to the 5. Out-of-range numbers
  // stop at the nearest int32_t limit.
  struct Case { const char* text; int32_t want; bool range; } cases[] = {
      {"123", 123, false},          {"  abc42xyz", 42, false},     {"=  -17", -17, false},
      {"key 10, 20", 10, false},    {"+5", 5, false},             {"--5", 0, false},
      {"-x5", 0, false},            {"", 0, false},               {"abc", 0, false},
      {"2147483647", INT32_MAX, false}, {"-2147483648", INT32_MIN, false},
      {"2147483648", INT32_MAX, true},  {"-2147483649", INT32_MIN, true},
      {"99999999999999999999", INT32_MAX, true}, {"0065536", 65536, false}};
  for (const auto& k : cases) {
    // Successful library calls do not reset errno, so an ERANGE from the row before would
    // otherwise be taken for this one's.
    errno = 0;
    EXPECT_EQ(text_to_long(k.text), k.want) << k.text;
    EXPECT_EQ(errno == ERANGE, k.range) << k.text;
  }
  EXPECT_EQ(text_to_long(nullptr), 0);
}

TEST(Strutil, TrimPadAndCase) {
  struct Trim { const char* s; const char* right; const char* left; } trims[] = {
      {"  ab c \t\n", "  ab c", "ab c \t\n"}, {"", "", ""}, {" \t ", "", ""}, {"x", "x", "x"}};
  for (const auto& t : trims) {
    char r[32], l[32];
    strcpy(r, t.s);
    strcpy(l, t.s);
    EXPECT_STREQ(trim_right(r), t.right);
    EXPECT_STREQ(trim_left(l), t.left);
  }
  char k[16] = "ab   ";
  EXPECT_EQ(trim_right_len(k, 5), 2);
  EXPECT_STREQ(k, "ab");
  char fixed[4] = {'a', 'b', 'c', 'd'};  // a field of known length, no NUL
  // With nothing to trim, the length comes back as 4 and no NUL may be written, since the field
  // has no byte for it.
  EXPECT_EQ(trim_right_len(fixed, 4), 4);
  EXPECT_EQ(fixed[3], 'd');

  // trim_*_n cut at n - 1 characters; n = 0 writes nothing at all, before or in the buffer.
  char guard[8] = {'G', 'a', 'b', ' ', ' ', 'c', 0, 'G'};
  char* s = guard + 1;
  // The cut comes before the trim: n = 4 keeps "ab ", which then loses its blank, and the 'c' is
  // gone.
  trim_right_n(s, 4);
  EXPECT_STREQ(s, "ab");
  EXPECT_EQ(guard[0], 'G');
  char zone[5] = {'G', ' ', 'y', ' ', 0};
  trim_right_n(zone + 1, 0);
  trim_left_n(zone + 1, 0);
  EXPECT_EQ(std::string(zone, 5), std::string("G y \0", 5));
  char lt[8] = "  abc";
  // Cut to four characters, "  ab", and then trimmed on the left.
  EXPECT_STREQ(trim_left_n(lt, 5), "ab");

  char p[300] = "abc";
  // The return value is the length before the call: 3 here, then 6 when the padded text is cut to
  // 2.
  EXPECT_EQ(pad_with_blanks(p, 6), 3);
  EXPECT_STREQ(p, "abc   ");
  EXPECT_EQ(pad_with_blanks(p, 2), 6);
  EXPECT_STREQ(p, "ab");
  strcpy(p, "q");
  pad_with_blanks(p, 258);  // 258 counts as 2
  EXPECT_STREQ(p, "q ");

  char c[16] = "ab\x81z\xc6";  // u-umlaut, a-tilde (left unmapped)
  EXPECT_STREQ(str_upper(c), "AB\x9aZ\xc6");
  EXPECT_STREQ(str_lower(c), "ab\x81z\xc6");
  EXPECT_EQ(str_upper(nullptr), nullptr);
  EXPECT_EQ(max_int(-3, 2), 2);
  EXPECT_EQ(min_int(-3, 2), -3);
}

}  // namespace
}  // namespace qx
