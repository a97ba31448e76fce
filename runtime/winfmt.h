// The output formatting of report windows: thousands separators, the currency text, a sign
// after the number and the pad character, applied to a window's text in valstr.
#pragma once
#include <cstdint>

namespace qx {

// Display options of a window record's byte 4 that the formatting reads.
enum : uint8_t {
  WO_CHECK_KIND = 0x03,   // 1 total variable, 2 check list, 3 range
  WO_REQUIRED = 0x04,
  WO_UPPER = 0x08,
  WO_BLANK_ZERO = 0x10,
  WO_THOUSANDS = 0x20,
  WO_CURRENCY = 0x40,
  WO_SIGN_AFTER = 0x80,
};

// The format registers: the current window's display options, pad character and length.
struct WINDOW_FORMAT_T {
  uint8_t options = 0;
  char pad = ' ';
  int length = 0;
};
extern WINDOW_FORMAT_T winfmt;

// Takes the current window's display options, its pad character (bits 0-2 of its state pick
// one of the program header's eight) and its length.
void begin_window_format();
// valstr = as many blanks as the window is long.
void blank_window_text();
// Decorates the number text in valstr (as long as the window): a sign after the number,
// thousands separators and the currency text where the leading blanks leave room for them,
// the minus sign in front again, the pad character, and the national decimal character.
void format_report_number();
// Cuts valstr to the window's length and pads it (with the pad character, trailing blanks
// removed first, or with blanks); upper case with option 0x08.
void format_report_text();

}  // namespace qx
