// The number-constant scanner and the direct conversions of text_to_value; texts that are
// more than one constant go to the expression compiler's hook.
#include "runtime/numconst.h"

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "lib/realfmt.h"
#include "lib/strutil.h"
#include "runtime/convert.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"

namespace qx {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
// The terminating zero is not blank, so the loops that skip blanks stop at the end of the text.
bool blank(char c) { return c >= 1 && c <= 32; }

size_t skip_digits(const char* t, size_t i) {
  while (digit(t[i])) ++i;
  return i;
}

// The end of an exponent ("e" or "E", an optional sign, at least one digit) at t[i], or 0.
size_t exponent_end(const char* t, size_t i) {
  if (t[i] != 'e' && t[i] != 'E') return 0;
  size_t k = i + 1;
  if (t[k] == '-' || t[k] == '+') ++k;
  size_t end = skip_digits(t, k);
  // 0 can mean "no exponent" because the scanner calls this only after at least one digit. For
  // "12e" it returns 0, and the "e" is left over as the rest of the text.
  return end > k ? end : 0;
}

// The accumulator's neutral value of a type.
void neutral_value(int type) {
  acc.type = int16_t(type);
  acc.integer = 0;
  acc.real = 0;
  number_clear(acc.number);
  if (type == VT_STRING) set_valstr("", 0);
}

}  // namespace

CONSTANT_KIND scan_number_constant(const char* t, size_t* length) {
  *length = 0;
  const char decimal = natset().decimal_separator, separator = natset().date_separator;
  // The sign counts towards the length but not towards the digit limits below.
  size_t i = t[0] == '-' ? 1 : 0;
  size_t first = i;
  i = skip_digits(t, i);
  size_t digits = i - first;
  if (digits == 0) return CONST_NONE;
  if (size_t e = exponent_end(t, i)) {
    *length = e;
    return CONST_REAL;
  }
  if (t[i] == decimal) {
    size_t j = skip_digits(t, i + 1);
    size_t decimals = j - i - 1;
    // With "." as the decimal character, "1.2.2024" has one decimal before the second ".", so it
    // is a date of length 8.
    if (t[j] == decimal && (decimals == 1 || decimals == 2)) {
      size_t k = skip_digits(t, j + 1);
      *length = k;
      size_t last = k - j - 1;
      if (last < 1 || last > 4) {
        set_error(51);
        return CONST_INVALID;
      }
      return CONST_DATE;
    }
    if (size_t e = exponent_end(t, j)) {
      *length = e;
      return CONST_REAL;
    }
    *length = j;
    return decimals > 8 || digits >= 15 ? CONST_REAL : CONST_NUMBER;
  }
  // A failed date match is no error here: with "/" as separator, "10/5" gives the integer 10 with
  // length 2, and text_to_value finds "/5" left over.
  if (t[i] == separator && digits <= 4) {
    size_t k = skip_digits(t, i + 1);
    size_t middle = k - i - 1;
    if ((middle == 1 || middle == 2) && t[k] == separator) {
      size_t m = skip_digits(t, k + 1);
      size_t last = m - k - 1;
      if (last >= 1 && last <= 4) {
        *length = m;
        return CONST_DATE;
      }
    }
    *length = i;
    return CONST_INTEGER;
  }
  *length = i;
  if (digits <= 8) return CONST_INTEGER;
  return digits <= 14 ? CONST_NUMBER : CONST_REAL;
}

void text_to_value(const char* text, int type) {
  if (!text) text = "";
  const char* p = text;
  while (blank(*p)) ++p;
  size_t length = 0;
  CONSTANT_KIND kind = *p ? scan_number_constant(p, &length) : CONST_NONE;
  int want = type;
  // The kinds have the same numbers as the value types, so a valid kind serves directly as the
  // wanted type.
  if (want < 0) want = kind == CONST_NONE || kind == CONST_INVALID ? int(VT_INTEGER) : int(kind);
  if (kind == CONST_INVALID) {
    neutral_value(want);
    return;
  }
  const char* rest = p + length;
  while (blank(*rest)) ++rest;
  // A text that starts with no constant has length 0, so all of it counts as rest; a blank text
  // has no rest and converts below as an empty constant. The hook gets the whole text and the type
  // as requested, even when negative.
  if (*rest) {
    if (runtime_hooks.compile_and_run) {
      runtime_hooks.compile_and_run(text, type);
      return;
    }
    set_error(54);
    // The detail must be taken before neutral_value, which for a string empties valstr, and `text`
    // may be valstr.
    set_error_detail(text, 40);
    neutral_value(want);
    return;
  }
  if (want == VT_STRING) {
    set_valstr_text(text);
    acc.type = VT_STRING;
    return;
  }
  char constant[256];
  if (length > sizeof constant - 1) length = sizeof constant - 1;
  std::memcpy(constant, p, length);
  constant[length] = '\0';
  if (kind == CONST_REAL) {
    acc.real = text_to_real(constant);
    acc.type = VT_REAL;
    convert_value(VT_REAL, want);
    return;
  }
  // A date is parsed into acc.number, so it converts from there as a number.
  if (kind == CONST_DATE) {
    text_to_date(constant, acc.number);
    acc.type = VT_NUMBER;
    convert_value(VT_NUMBER, want);
    return;
  }
  // Integers and numbers are parsed straight into the wanted type, with no detour through a
  // double.
  switch (want) {
    case VT_NUMBER:
    case VT_DATE: number_from_text(constant, acc.number); break;
    case VT_REAL: acc.real = text_to_real(constant); break;
    default: acc.integer = text_to_long(constant); break;
  }
  acc.type = int16_t(want);
}

}  // namespace qx
