// National settings: the separators, date order and currency text that numbers, dates and
// reals are written and read with. One plain record with the built-in defaults; the QXINI.CFG
// reader (section 10 and 13) and the terminal record loader (byte 98) write into it.
#pragma once
#include <cstddef>

namespace qx {

constexpr size_t CURRENCY_TEXT_SIZE = 21;  // 20 characters and a NUL

struct NATIONAL_SETTINGS_T {
  // Decimal separator of number and real texts: "." (QXINI.CFG 10/3 = 0) or "," (10/3 = 1).
  char decimal_separator = '.';
  // Thousands separator that goes with it: "," or ".".
  char thousands_separator = ',';
  // Date separator: "/" by default; QXINI.CFG 10/2 sets "/", "/" or "." with the date order,
  // 13/0 sets any character.
  char date_separator = '/';
  // Date order, bits 0-1 of terminal record byte 98: 0 month-day-year, 1 day-month-year,
  // 2 year-month-day. Readers mask it with 3 (value 3 reads as year-month-day).
  unsigned char date_order = 0;
  // Currency text (QXINI.CFG 10/6), cut to 20 characters, NUL-terminated.
  char currency[CURRENCY_TEXT_SIZE] = "$";
};

// The settings in force. Writers change fields in place; readers take them at each call.
NATIONAL_SETTINGS_T& natset();

// Puts every field back to its built-in default (start-up runs it before reading the files).
void natset_defaults();

}  // namespace qx
