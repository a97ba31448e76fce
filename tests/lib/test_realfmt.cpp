// REAL texts in fixed and exponent form, reading reals from text, conversion to longs, and
// independence of the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/realfmt.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

// A width of 0 or less asks for the default of 18 columns, and the rows with decimals of 128 and
// more expect the exponent form.
struct TextCase { double x; int width, decimals; const char* want; int error; };

void check_texts(const TextCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto& k = cases[i];
    clear_error();
    char b[300];
    // The filler shows how far real_to_text writes: the text takes b[0] to b[width - 1], its zero
    // b[width], and b[width + 1] must still be '#'.
    memset(b, '#', sizeof b);
    real_to_text(k.x, b, k.width, k.decimals);
    EXPECT_STREQ(b, k.want) << k.x << " w" << k.width << " d" << k.decimals;
    int width = k.width <= 0 ? 18 : k.width;
    EXPECT_EQ(b[width + 1], '#') << "wrote past the width for " << k.x;
    EXPECT_EQ(error_number(), k.error) << k.x;
  }
  clear_error();
}

// Fixed form drops the zero before the point (".50") but keeps a lone "0" when there are no
// decimals. A text that does not fit becomes all "e" with error 17: 12.5 with two decimals needs
// five columns and has four. Exponent form keeps three columns for sign, digit and point and five
// for the exponent, so width 12 leaves 12 - 8 = 4 decimals, width 8 drops the point, and width 7
// is an error.
const TextCase text_cases[] = {
    {12.3, 5, 0, "   12", 0},
    {-12.3, 5, 0, "  -12", 0},
    {0.5, 6, 2, "   .50", 0},
    {-0.5, 6, 2, "  -.50", 0},
    {0.004, 6, 2, "   .00", 0},
    {0.3, 3, 0, "  0", 0},
    {0.7, 3, 0, "  1", 0},
    {1234.5678, 0, 2, "           1234.57", 0},
    {2.5, 4, 0, "   2", 0},
    {1.0 / 3, 8, 5, "  .33333", 0},
    {123456, 5, 0, "eeeee", 17},
    {-1234, 4, 0, "eeee", 17},
    {12.5, 4, 2, "eeee", 17},
    {1e300, 20, 2, "eeeeeeeeeeeeeeeeeeee", 17},
    {NAN, 6, 2, "eeeeee", 17},
    {INFINITY, 6, 2, "eeeeee", 17},
    {-INFINITY, 8, 200, "eeeeeeee", 17},
    {12345.678, 12, 200, " 1.2346e4   ", 0},
    {-0.00012, 8, 128, "-1e-4   ", 0},
    {1.0 / 3, 30, 200, " 3.3333333333333331000000e-1  ", 0},
    {0.0, 10, 200, " 0.00e0   ", 0},
    {-1e-300, 12, 130, "-1.0000e-300", 0},
    {5.0, 7, 200, "eeeeeee", 17},
};

TEST(Realfmt, RealToText) { check_texts(text_cases, std::size(text_cases)); }

TEST(Realfmt, RealToLong) {
  // The fraction is cut toward zero before the range counts, so 2147483647.9 still fits and
  // -2147483648.9 gives INT32_MIN. A failure returns 0, which is also the proper result for -0.9;
  // only error 4136 tells the two apart.
  struct Case { double x; int32_t want; bool error; } cases[] = {
      {2147483647.9, 2147483647, false}, {2147483648.0, 0, true}, {-2147483648.9, INT32_MIN, false},
      {-2147483649.0, 0, true}, {-0.9, 0, false}, {12.99, 12, false}, {NAN, 0, true},
      {INFINITY, 0, true}, {-INFINITY, 0, true}, {1e300, 0, true}};
  for (const auto& k : cases) {
    clear_error();
    EXPECT_EQ(real_to_long(k.x), k.want) << k.x;
    EXPECT_EQ(error_number(), k.error ? 4136 : 0) << k.x;
  }
  clear_error();
}

TEST(Realfmt, TextToReal) {
  // The longest leading number counts and the rest is ignored, so "  -1e3xyz" is -1000 and text
  // without a number is 0 with no error. Overflow, infinities and NaN give 0 with error 17, while
  // underflow gives a quiet 0.
  struct Case { const char* text; double want; int error; } cases[] = {
      {"3.25", 3.25, 0}, {"  -1e3xyz", -1000, 0}, {"abc", 0, 0}, {"", 0, 0}, {"+.5", 0.5, 0},
      {"inf", 0, 17}, {"-infinity", 0, 17}, {"nan", 0, 17}, {"1e999", 0, 17}, {"1e-999", 0, 0}};
  for (const auto& k : cases) {
    clear_error();
    EXPECT_EQ(text_to_real(k.text), k.want) << k.text;
    EXPECT_EQ(error_number(), k.error) << k.text;
  }
  clear_error();
  EXPECT_EQ(text_to_real(nullptr), 0);
}

TEST(Realfmt, NationalSeparator) {
  // This setting is shared by the whole program, so natset_defaults() has to put it back before
  // the next test.
  natset().decimal_separator = ',';
  char b[32];
  EXPECT_STREQ(real_to_text(3.25, b, 4, 2), "3,25");
  // An exact tie rounds to even, as the C library does.
  EXPECT_STREQ(real_to_text(1234.5, b, 11, 200), " 1,234e3   ");
  EXPECT_EQ(text_to_real("3,25"), 3.25);
  EXPECT_EQ(text_to_real("3.25"), 3.25);
  natset_defaults();
}

// "%lg": six significant digits, the exponent form outside 1e-4 .. 1e6, trailing zeros cut.
void check_general_texts() {
  const struct { double x; const char* want; } cases[] = {
      {2.5, "2.5"},          {100, "100"},         {0.0001, "0.0001"},   {0.00001, "1e-05"},
      {123456, "123456"},    {1234567, "1.23457e+06"}, {-1.0 / 3, "-0.333333"},
      {1e300, "1e+300"},     {0, "0"},             {HUGE_VAL, "inf"},    {-HUGE_VAL, "-inf"},
  };
  for (const auto& k : cases) {
    char b[REAL_GENERAL_TEXT_SIZE];
    EXPECT_STREQ(real_to_general_text(k.x, b), k.want) << k.x;
    char c[64];
    // snprintf follows the C locale, so this comparison holds only while the decimal point is ".";
    // the locale test below therefore checks its general text against a literal.
    snprintf(c, sizeof c, "%lg", k.x);
    EXPECT_STREQ(b, c) << "differs from the C library's %lg for " << k.x;
  }
}

TEST(Realfmt, GeneralText) { check_general_texts(); }

// The same results under a user locale whose decimal point is ",".
TEST(Realfmt, IndependentOfTheCLocale) {
  test::TempDir dir;
  std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.path() + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  // The C library looks for locales in LOCPATH, so it must be set before setlocale can find the
  // one just built.
  setenv("LOCPATH", dir.path().c_str(), 1);
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5");  // the locale is really in force

  check_texts(text_cases, std::size(text_cases));
  char g[REAL_GENERAL_TEXT_SIZE];
  EXPECT_STREQ(real_to_general_text(2.5, g), "2.5");
  EXPECT_EQ(text_to_real("3.25"), 3.25);
  // The separator comes from natset, not from the locale: with its defaults in force the reading
  // stops at the comma and leaves 3.
  EXPECT_EQ(text_to_real("3,25"), 3.0);
  uint8_t n[12];
  number_from_double(-3.25, n);
  EXPECT_EQ(number_to_double(n), -3.25);

  setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace qx
