// The conversion table of the accumulator: 8 x 8 entries keyed by from x 8 + to, each a
// small routine between the registers.
#include "runtime/convert.h"

#include <cmath>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/realfmt.h"
#include "lib/strutil.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"

namespace qx {

namespace {

using CONVERSION = void (*)();

void nothing() {}

// string -> number, integer, real: a plain constant directly, anything else compiled.
void string_to_number() { text_to_value(valstr, VT_NUMBER); }
void string_to_integer() { text_to_value(valstr, VT_INTEGER); }
void string_to_real() { text_to_value(valstr, VT_REAL); }
void string_to_date() { text_to_date(valstr, acc.number); }

void number_to_string() {
  char text[NUMBER_TEXT_SIZE + 1];
  set_valstr_text(number_value_text(acc.number, text));
}
void number_to_integer() { acc.integer = number_to_long(acc.number); }
void number_to_real() { acc.real = number_to_double(acc.number); }

void date_to_string() {
  char text[DATE_TEXT_SIZE];
  set_valstr_text(date_to_text(acc.number, text, sizeof text));
}

void integer_to_string() {
  char text[12];
  set_valstr_text(long_to_text(acc.integer, text));
}
void integer_to_number() { number_from_long(acc.integer, acc.number); }
void integer_to_real() { acc.real = double(acc.integer); }

void real_to_string() {
  char text[REAL_GENERAL_TEXT_SIZE];
  real_to_general_text(acc.real, text);
  char decimal = natset().decimal_separator;
  if (decimal != '.')
    if (char* dot = std::strchr(text, '.')) *dot = decimal;
  set_valstr_text(text);
}
// Through a text of 8 decimals, which holds no more than 14 integer digits: larger values,
// NaN and the infinities are error 17 and 0 rather than a number cut to its low digits.
void real_to_number() {
  if (!std::isfinite(acc.real) || std::fabs(acc.real) >= 1e14) {
    set_error(17);
    number_clear(acc.number);
    return;
  }
  number_from_double(acc.real, acc.number);
}
void real_to_integer() { acc.integer = real_to_long(acc.real); }

constexpr CONVERSION N = nothing;

// Rows: from; columns: to (0 string, 1 number, 2 date, 3 integer, 4 -, 5 real, 6 indicator, 7 -).
const CONVERSION conversions[64] = {
    N, string_to_number, string_to_date, string_to_integer, N, string_to_real, N, N,   // string
    number_to_string, N, N, number_to_integer, N, number_to_real, N, N,              // number
    date_to_string, N, N, number_to_integer, N, number_to_real, N, N,                // date
    integer_to_string, integer_to_number, integer_to_number, N, N, integer_to_real, N, N,  // integer
    N, N, N, N, N, N, N, N,                                                          // -
    real_to_string, real_to_number, real_to_number, real_to_integer, N, N, N, N,     // real
    N, N, N, N, N, N, N, N,                                                          // indicator
    N, N, N, N, N, N, N, N,                                                          // -
};

}  // namespace

char* number_value_text(const unsigned char* number, char* out) {
  number_to_text(number, out, -1, 8);
  size_t n = std::strlen(out);
  char decimal = natset().decimal_separator;
  if (std::strchr(out, decimal)) {
    while (n > 0 && out[n - 1] == '0') --n;
    if (n > 0 && out[n - 1] == decimal) --n;
  }
  out[n] = '\0';
  if (n > 1 && out[0] == ' ') std::memmove(out, out + 1, n);
  return out;
}

void convert_value(int from, int to) {
  if (from < 0 || from > 7 || to < 0 || to > 7) return;
  conversions[from * 8 + to]();
  acc.type = int16_t(to);
}

}  // namespace qx
