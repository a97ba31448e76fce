// Report-window formatting of number and text values in the window's length.
#include "runtime/winfmt.h"

#include <cstring>
#include <string>

#include "lib/natset.h"
#include "lib/strutil.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"

namespace qx {

WINDOW_FORMAT_T winfmt;

void begin_window_format() {
  const uint8_t* r = current_window_record();
  winfmt.options = r ? r[WN_OPTIONS] : 0;
  winfmt.pad = r ? prog.pads[r[WN_STATE] & WS_PAD_MASK] : ' ';
  if (winfmt.pad == '\0') winfmt.pad = ' ';
  winfmt.length = winreg.length;
}

void blank_window_text() {
  int n = winreg.length;
  std::memset(valstr, ' ', size_t(n));
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
}

namespace {

// Steps 1 to 5: the text of length L is taken apart into the number body and a trailing
// sign, decorated where the leading blanks leave room, and put together right-justified.
void decorate_number(std::string& s) {
  const size_t L = s.size();
  size_t i = 0;
  while (i < L && s[i] == ' ') ++i;
  if (i == L) return;  // an empty text is left alone
  bool negative = s[i] == '-';
  size_t digits = negative ? i + 1 : i;
  std::string body = s.substr(digits), tail;
  const uint8_t o = winfmt.options;
  if ((o & WO_SIGN_AFTER) && digits >= 1) {
    tail = negative ? "-" : " ";
    negative = false;
  }
  // Cells before the body: the blanks and the cell of a leading "-".
  auto room = [&] { return L - body.size() - tail.size(); };
  const size_t sign = negative ? 1 : 0;
  if (o & WO_THOUSANDS) {
    const char decimal = natset().decimal_separator;
    size_t end = body.find(decimal);
    if (end == std::string::npos) end = body.size();
    size_t separators = end > 0 ? (end - 1) / 3 : 0;
    if (separators + sign <= room()) {
      for (size_t k = 1; k <= separators; ++k) body.insert(end - 3 * k, 1, natset().thousands_separator);
    }
  }
  if (o & WO_CURRENCY) {
    std::string currency = natset().currency;
    if (currency.size() + sign <= room()) body = currency + body;
  }
  std::string out(room(), ' ');
  out += body;
  out += tail;
  if (negative) {
    size_t first = room();
    out[first > 0 ? first - 1 : 0] = '-';
  }
  s = out;
}

}  // namespace

void format_report_number() {
  std::string s(valstr, valstr_length);
  const uint8_t o = winfmt.options;
  if (o & (WO_THOUSANDS | WO_CURRENCY | WO_SIGN_AFTER)) decorate_number(s);
  // 6: leading blanks become pad characters; a "-" after them moves to the front.
  if (winfmt.pad != ' ') {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') s[i++] = winfmt.pad;
    if (i > 0 && i < s.size() && s[i] == '-') {
      s[i] = winfmt.pad;
      s[0] = '-';
    }
  }
  // 7: the national decimal character for a text written with ".".
  const char decimal = natset().decimal_separator;
  if (decimal != '.' && !(o & WO_THOUSANDS)) {
    size_t dot = s.find('.');
    if (dot != std::string::npos) s[dot] = decimal;
  }
  set_valstr(s.data(), s.size());
}

void format_report_text() {
  int n = winfmt.length;
  if (valstr_length > n) {
    valstr[n] = '\0';
    valstr_length = uint16_t(n);
  }
  if (winfmt.pad != ' ') {
    valstr_length = uint16_t(trim_right_len(valstr, valstr_length));
    std::memset(valstr + valstr_length, winfmt.pad, size_t(n - valstr_length));
    valstr[n] = '\0';
    valstr_length = uint16_t(n);
  } else {
    pad_with_blanks(valstr, n);
    valstr_length = uint16_t(n);
  }
  if (winfmt.options & WO_UPPER) str_upper(valstr);
}

}  // namespace qx
