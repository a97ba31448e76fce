// Text forms of REAL values, written with std::to_chars and read with strtod_l in the "C"
// locale, so that the user's locale never changes a result.
#include "lib/realfmt.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "lib/errstat.h"
#include "lib/natset.h"

namespace qx {

namespace {

char* fill_e(char* buffer, int width) {
  memset(buffer, 'e', size_t(width));
  buffer[width] = 0;
  set_error(17);
  return buffer;
}

void national_separator(char* buffer) {
  char sep = natset().decimal_separator;
  if (sep == '.') return;
  if (char* dot = strchr(buffer, '.')) *dot = sep;
}

char* exponent_form(double x, char* buffer, int width) {
  if (width < 8) return fill_e(buffer, width);
  int digits = width - 7 > 17 ? 17 : width - 7;
  int zeros = width - 7 - digits;
  char t[64];
  auto r = std::to_chars(t, t + sizeof t, std::fabs(x), std::chars_format::scientific, digits - 1);
  *r.ptr = 0;
  // t is "d.ddde+XX" (or "de+XX" for one digit).
  char* e = strchr(t, 'e');
  int exponent = atoi(e + 1);
  int k = 0;
  buffer[k++] = std::signbit(x) && x != 0 ? '-' : ' ';
  for (char* p = t; p < e; ++p) buffer[k++] = *p;
  for (int i = 0; i < zeros; ++i) buffer[k++] = '0';
  buffer[k++] = 'e';
  char et[8];
  auto er = std::to_chars(et, et + sizeof et, exponent);
  int elen = int(er.ptr - et);
  for (int i = 0; i < elen; ++i) buffer[k++] = et[i];
  for (int i = elen; i < 4; ++i) buffer[k++] = ' ';
  while (k < width) buffer[k++] = ' ';
  buffer[width] = 0;
  national_separator(buffer);
  return buffer;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

}  // namespace

char* real_to_text(double x, char* buffer, int width, int decimals) {
  if (width <= 0) width = REAL_DEFAULT_WIDTH;
  if (width > REAL_MAX_WIDTH) width = REAL_MAX_WIDTH;
  if (!std::isfinite(x)) return fill_e(buffer, width);
  if (decimals >= REAL_EXPONENT_FORM) return exponent_form(x, buffer, width);
  if (decimals < 0) decimals = 0;

  // The longest fixed text: 309 integer digits, the point and 127 decimals.
  char t[320 + REAL_EXPONENT_FORM];
  auto r = std::to_chars(t, t + sizeof t, std::fabs(x), std::chars_format::fixed, decimals);
  size_t len = size_t(r.ptr - t);
  const char* text = t;
  // No integer digit for a value below 1, except when nothing else would be written.
  if (t[0] == '0' && len > 1) {
    ++text;
    --len;
  }
  size_t sign = x < 0 ? 1 : 0;
  if (len + sign > size_t(width)) return fill_e(buffer, width);
  size_t pad = size_t(width) - len - sign;
  memset(buffer, ' ', pad);
  if (sign) buffer[pad] = '-';
  memcpy(buffer + pad + sign, text, len);
  buffer[width] = 0;
  national_separator(buffer);
  return buffer;
}

char* real_to_general_text(double x, char* buffer) {
  // to_chars in the general format with a precision is printf's "%g" in the "C" locale.
  auto r = std::to_chars(buffer, buffer + REAL_GENERAL_TEXT_SIZE - 1, x, std::chars_format::general, 6);
  *r.ptr = 0;
  return buffer;
}

int32_t real_to_long(double x) {
  double t = std::trunc(x);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) {
    set_error(4136);
    return 0;
  }
  return int32_t(t);
}

double text_to_real(const char* text) {
  if (!text) return 0;
  char work[256];
  size_t n = strnlen(text, sizeof work - 1);
  memcpy(work, text, n);
  work[n] = 0;
  char sep = natset().decimal_separator;
  if (sep != '.')
    if (char* p = strchr(work, sep)) *p = '.';
  double v = strtod_l(work, nullptr, c_locale());
  if (!std::isfinite(v)) {
    set_error(17);
    return 0;
  }
  return v;
}

}  // namespace qx
