// The accumulator's conversion table and the number constants of text_to_value: every row,
// the national decimal character, and the edges (out-of-range integers, NaN, infinities and
// reals too large for a number).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "runtime/convert.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/rthooks.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::valstr_text;

// The tests share the global accumulator acc, valstr, natset() and the error state, so each test
// starts from a reset, and a loop that changes one of them sets it anew for each row.
class Convert : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
};

// Loads acc the way a finished calculation would leave it: the call is handed only the number
// field, so the type has to be set here as well.
void set_number(const char* text) {
  number_from_text(text, acc.number);
  acc.type = VT_NUMBER;
}

// Reads a number without going through convert_value, so a fault in the string conversion cannot
// hide one in the number. The std::string owns its text, and nothing refers to the local buffer
// after the return.
std::string number_text(const uint8_t* n) {
  char b[NUMBER_TEXT_SIZE + 1];
  return number_value_text(n, b);
}

TEST_F(Convert, NumbersToStrings) {
  // The longest row has 14 digits before the decimal character and 8 after it, and all 22 must
  // survive. "100" must keep its trailing zeros.
  const struct { const char* number; char decimal; const char* want; } cases[] = {
      {"100", '.', "100"},       {"0", '.', "0"},           {"1.5", '.', "1.5"},
      {"1,5", ',', "1,5"},       {"-0.25", '.', "-0.25"},   {"12345678901234.12345678", '.', "12345678901234.12345678"},
      {"-7", '.', "-7"},
  };
  for (const auto& k : cases) {
    // Set before set_number, so that "1,5" is both read and written with the comma as decimal
    // character.
    natset().decimal_separator = k.decimal;
    set_number(k.number);
    convert_value(VT_NUMBER, VT_STRING);
    EXPECT_EQ(valstr_text(), k.want) << k.number;
    EXPECT_EQ(acc.type, VT_STRING);
    EXPECT_EQ(valstr_length, std::strlen(k.want));
  }
  EXPECT_FALSE(error_pending());
}

TEST_F(Convert, RealsToStrings) {
  // Only the decimal character is national: -0.001 becomes "-0,001". Large values take exponent
  // form, and NaN and infinity become words, not errors.
  const struct { double x; char decimal; const char* want; } cases[] = {
      {2.5, '.', "2.5"}, {2.5, ',', "2,5"}, {1e20, '.', "1e+20"}, {-0.001, ',', "-0,001"},
      {NAN, '.', "nan"}, {HUGE_VAL, '.', "inf"},
  };
  for (const auto& k : cases) {
    natset().decimal_separator = k.decimal;
    acc.real = k.x;
    // The source type is the first argument, not acc.type: from the second row on, acc.type is
    // still VT_STRING from the row before.
    convert_value(VT_REAL, VT_STRING);
    EXPECT_EQ(valstr_text(), k.want) << k.x;
  }
}

// A real becomes a number through a text of 8 decimals: what that text cannot hold is error
// 17 and 0, never a number cut to its low digits.
TEST_F(Convert, RealsToNumbers) {
  // The limit is 14 digits before the decimal point: 99999999999999 just fits, while 1e14 needs a
  // fifteenth digit and gives 0 with error 17, as its negative does.
  const struct { double x; const char* want; int error; } cases[] = {
      {2.5, "2.5", 0},          {-1234.125, "-1234.125", 0},   {99999999999999.0, "99999999999999", 0},
      {1e14, "0", 17},          {-1e14, "0", 17},              {1e300, "0", 17},
      {NAN, "0", 17},           {HUGE_VAL, "0", 17},           {-HUGE_VAL, "0", 17},
  };
  for (const auto& k : cases) {
    // Without this, error 17 from one row would still be pending when a later row expects 0.
    clear_error();
    acc.real = k.x;
    convert_value(VT_REAL, VT_NUMBER);
    EXPECT_EQ(number_text(acc.number), k.want) << k.x;
    EXPECT_EQ(error_number(), k.error) << k.x;
    EXPECT_EQ(acc.type, VT_NUMBER);
  }
}

TEST_F(Convert, ToAndFromIntegers) {
  // The fraction is cut, not rounded: 2147483647.99 still fits 32 bits, whereas 2147483648 is one
  // too many and leaves 0 with error 4135.
  set_number("2147483647.99");
  convert_value(VT_NUMBER, VT_INTEGER);
  EXPECT_EQ(acc.integer, 2147483647);
  set_number("2147483648");
  convert_value(VT_NUMBER, VT_INTEGER);
  EXPECT_EQ(acc.integer, 0);
  EXPECT_EQ(error_number(), 4135);
  clear_error();

  // Cutting toward zero comes before the range matters: -2147483648.5 becomes the lowest 32-bit
  // integer without leaving the range. From a real, overflow is error 4136 instead of 4135.
  acc.real = -2147483648.5;
  convert_value(VT_REAL, VT_INTEGER);
  EXPECT_EQ(acc.integer, -2147483647 - 1);
  acc.real = 2147483648.0;
  convert_value(VT_REAL, VT_INTEGER);
  EXPECT_EQ(error_number(), 4136);
  clear_error();

  acc.integer = -5;
  convert_value(VT_INTEGER, VT_STRING);
  EXPECT_EQ(valstr_text(), "-5");
  acc.integer = 123456789;
  convert_value(VT_INTEGER, VT_REAL);
  EXPECT_EQ(acc.real, 123456789.0);
  // Relies on acc.integer outliving the conversion to real just above. The date result is its day
  // number, so it is read from acc.number.
  convert_value(VT_INTEGER, VT_DATE);
  EXPECT_EQ(number_text(acc.number), "123456789");
}

// A date keeps its day number as a number; number and date, and everything with an
// indicator, change nothing.
TEST_F(Convert, SameRepresentations) {
  text_to_date("02/29/92", acc.number);
  // A copy of the 12 bytes, because acc.number is itself the operand of the conversions that
  // follow.
  uint8_t day[12];
  std::memcpy(day, acc.number, 12);
  convert_value(VT_DATE, VT_NUMBER);
  EXPECT_EQ(std::memcmp(acc.number, day, 12), 0);
  convert_value(VT_DATE, VT_INTEGER);
  EXPECT_EQ(acc.integer, int32_t(std::lround(number_to_double(day))));

  set_valstr_text("kept");
  acc.integer = 7;
  convert_value(VT_INDICATOR, VT_STRING);
  EXPECT_EQ(valstr_text(), "kept");
  // The value stays, but acc.type still changes to the requested type.
  convert_value(VT_INTEGER, VT_INDICATOR);
  EXPECT_EQ(acc.integer, 7);
  EXPECT_EQ(acc.type, VT_INDICATOR);
  convert_value(VT_STRING, 4);
  EXPECT_EQ(valstr_text(), "kept");
}

TEST_F(Convert, DatesToStrings) {
  text_to_date("12/24/1990", acc.number);
  convert_value(VT_DATE, VT_STRING);
  EXPECT_EQ(valstr_text(), "12/24/1990");
  // Single-digit parts come back padded to two digits, so a date's text need not survive the round
  // trip unchanged.
  set_valstr_text("1/2/1990");
  convert_value(VT_STRING, VT_DATE);
  convert_value(VT_DATE, VT_STRING);
  EXPECT_EQ(valstr_text(), "01/02/1990");
}

// Strings: plain constants convert directly; anything else needs the compiler, which is a
// hook: without it the text is error 54 and 0.
TEST_F(Convert, StringsToValues) {
  // Only the column of the row's target type is compared; the other zeros are fillers. Empty and
  // blank texts are 0 without an error. "1.5e3" reaches an integer as 1500. Malformed constants
  // such as "1.2." give error 51, not the 54 of texts that need the compiler.
  const struct { const char* text; int to; const char* number; int32_t integer; double real; int error; } cases[] = {
      {"12", VT_NUMBER, "12", 0, 0, 0},        {"  -3.5 ", VT_NUMBER, "-3.5", 0, 0, 0},
      {"", VT_NUMBER, "0", 0, 0, 0},           {"   ", VT_INTEGER, "0", 0, 0, 0},
      {"42", VT_INTEGER, "0", 42, 0, 0},       {"42", VT_REAL, "0", 0, 42, 0},
      {"1.5e3", VT_INTEGER, "0", 1500, 0, 0},  {"2.25", VT_REAL, "0", 0, 2.25, 0},
      {"1+2", VT_NUMBER, "0", 0, 0, 54},       {"abc", VT_INTEGER, "0", 0, 0, 54},
      {"1.2.", VT_NUMBER, "0", 0, 0, 51},      {"12.34.56789", VT_NUMBER, "0", 0, 0, 51},
  };
  for (const auto& k : cases) {
    clear_error();
    set_valstr_text(k.text);
    // Starting from -1 shows that a 0 after an error was really stored.
    acc.integer = -1;
    acc.real = -1;
    convert_value(VT_STRING, k.to);
    EXPECT_EQ(error_number(), k.error) << k.text;
    EXPECT_EQ(acc.type, k.to) << k.text;
    if (k.to == VT_NUMBER) {
      EXPECT_EQ(number_text(acc.number), k.number) << k.text;
    } else if (k.to == VT_INTEGER) {
      EXPECT_EQ(acc.integer, k.integer) << k.text;
    } else {
      EXPECT_EQ(acc.real, k.real) << k.text;
    }
  }
  clear_error();
  set_valstr_text("1+2");
  convert_value(VT_STRING, VT_NUMBER);
  // The error detail carries the text that could not be converted.
  EXPECT_STREQ(err_state.detail, "1+2");
}

TEST_F(Convert, CompilerHookTakesOtherTexts) {
  // The lambda captures nothing, so what it was called with is kept in statics. It hands back its
  // result through acc, not as a return value.
  static std::string seen;
  static int seen_type;
  runtime_hooks.compile_and_run = [](const char* text, int type) {
    seen = text;
    seen_type = type;
    number_from_long(3, acc.number);
    acc.type = VT_NUMBER;
  };
  set_valstr_text("1+2");
  convert_value(VT_STRING, VT_NUMBER);
  EXPECT_EQ(seen, "1+2");
  EXPECT_EQ(seen_type, VT_NUMBER);
  EXPECT_EQ(number_text(acc.number), "3");
  // Emptied so that a second call of the hook would show up in seen.
  seen.clear();
  set_valstr_text(" 12 ");
  convert_value(VT_STRING, VT_NUMBER);
  EXPECT_EQ(seen, "");  // a plain constant is not compiled
  EXPECT_EQ(number_text(acc.number), "12");
}

// The scanner's kinds, with the national decimal character and date separator.
TEST_F(Convert, NumberConstants) {
  // Up to 8 digits make an integer, 9 to 14 a number, 15 a real; 9 decimals also make a real. The
  // length counts the characters used: "2e" has no exponent digits, so only "2" is taken, and
  // "1/2/19901" with its five-digit year falls back to the integer 1. Points separate date parts
  // even when the date separator is a slash.
  const struct { const char* text; char decimal, separator; CONSTANT_KIND kind; size_t length; } cases[] = {
      {"12345678", '.', '/', CONST_INTEGER, 8},   {"123456789", '.', '/', CONST_NUMBER, 9},
      {"12345678901234", '.', '/', CONST_NUMBER, 14}, {"123456789012345", '.', '/', CONST_REAL, 15},
      {"-12", '.', '/', CONST_INTEGER, 3},        {"+12", '.', '/', CONST_NONE, 0},
      {"-", '.', '/', CONST_NONE, 0},             {"x1", '.', '/', CONST_NONE, 0},
      {"1.5", '.', '/', CONST_NUMBER, 3},         {"1,5", ',', '/', CONST_NUMBER, 3},
      {"1,5", '.', '/', CONST_INTEGER, 1},        {"1.123456789", '.', '/', CONST_REAL, 11},
      {"123456789012345.5", '.', '/', CONST_REAL, 17}, {"2e10", '.', '/', CONST_REAL, 4},
      {"2.5E-3+1", '.', '/', CONST_REAL, 6},      {"2e", '.', '/', CONST_INTEGER, 1},
      {"1/2/1990", '.', '/', CONST_DATE, 8},      {"1990/12/31", '.', '/', CONST_DATE, 10},
      {"1/2", '.', '/', CONST_INTEGER, 1},        {"12345/1/2", '.', '/', CONST_INTEGER, 5},
      {"1/2/19901", '.', '/', CONST_INTEGER, 1},     {"1-2-90", '.', '-', CONST_DATE, 6},
      {"1.2.1990", '.', '/', CONST_DATE, 8},      {"24.12.90", '.', '/', CONST_DATE, 8},
      {"1.234.5", '.', '/', CONST_NUMBER, 5},     {"1.2.", '.', '/', CONST_INVALID, 4},
  };
  for (const auto& k : cases) {
    clear_error();
    natset().decimal_separator = k.decimal;
    natset().date_separator = k.separator;
    // Preset to 99 so that a length of 0 must have been written by the scanner.
    size_t length = 99;
    EXPECT_EQ(scan_number_constant(k.text, &length), k.kind) << k.text;
    EXPECT_EQ(length, k.length) << k.text;
    // Finding no constant, or stopping before the end of the text, is not an error; only
    // CONST_INVALID raises one.
    EXPECT_EQ(error_number(), k.kind == CONST_INVALID ? 51 : 0) << k.text;
  }
}

// A negative type keeps the constant's own type; a string request keeps the text.
TEST_F(Convert, TextToValueTypes) {
  text_to_value("7", -1);
  EXPECT_EQ(acc.type, VT_INTEGER);
  EXPECT_EQ(acc.integer, 7);
  text_to_value("7.25", -1);
  EXPECT_EQ(acc.type, VT_NUMBER);
  text_to_value("1e2", -1);
  EXPECT_EQ(acc.type, VT_REAL);
  EXPECT_EQ(acc.real, 100.0);
  text_to_value("12/24/1990", -1);
  EXPECT_EQ(acc.type, VT_DATE);
  // The blanks stay, unlike in a conversion to a number, where " 12 " gives 12.
  text_to_value(" 7 ", VT_STRING);
  EXPECT_EQ(valstr_text(), " 7 ");
  text_to_value("12/24/1990", VT_INTEGER);
  uint8_t day[12];
  // The expected day number is worked out from the same date text, so the test does not depend on
  // the day from which the count starts.
  text_to_date("12/24/1990", day);
  EXPECT_EQ(acc.integer, number_to_long(day));
}

}  // namespace
}  // namespace qx
