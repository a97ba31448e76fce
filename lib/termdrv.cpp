// Screen driver 0: the terminal driven through the code strings of the terminal record
// (cursor addressing in all its forms, padding, attributes and the colour template), with
// text kept apart from the codes: codes go out as they are, text as UTF-8 with glyphs.
#include <cstring>

#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/console.h"

namespace qx {

namespace {

void codes(const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  if (screen.base == DRV_TERMINAL)
    plat::console_write_codes(bytes, n);
  else
    base_write(bytes, int(n));
}

void append_coordinate(uint8_t* out, size_t* n, int value, bool decimal) {
  if (!decimal) {
    out[(*n)++] = uint8_t(value);
    return;
  }
  char digits[8];
  int len = 0;
  do {
    digits[len++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (len > 0) out[(*n)++] = uint8_t(digits[--len]);
}

void append_counted(uint8_t* out, size_t* n, const uint8_t* counted, size_t width) {
  size_t len = counted[0];
  if (len > width - 1) len = width - 1;  // a count beyond its field is cut at the field
  std::memcpy(out + *n, counted + 1, len);
  *n += len;
}

// Control characters that a terminal takes as they are in text: bell, backspace, line feed
// and carriage return. Every other control byte is drawn as its glyph.
bool passes_as_control(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// A counted field's codes, cut at the field's width.
void send_field(const uint8_t* counted, size_t width) {
  size_t n = counted[0];
  if (n > width - 1) n = width - 1;
  codes(counted + 1, n);
}

}  // namespace

void terminal_padding() {
  static const uint8_t nuls[124] = {};
  codes(nuls, size_t(terminal_pad_count(terminal)));
}

void terminal_cursor(int row, int col) {
  uint8_t seq[64];
  size_t n = 0;
  bool decimal = terminal.cursor_flags & CF_DECIMAL;
  int r = row + terminal.line_bias, c = col + terminal.column_bias;
  if (!decimal) r &= 0xFF, c &= 0xFF;
  if (terminal.cursor_flags & CF_LINE_FIRST) {
    append_counted(seq, &n, terminal.line_codes, sizeof terminal.line_codes);
    append_coordinate(seq, &n, r, decimal);
    append_counted(seq, &n, terminal.column_codes, sizeof terminal.column_codes);
    append_coordinate(seq, &n, c, decimal);
  } else {
    append_counted(seq, &n, terminal.column_codes, sizeof terminal.column_codes);
    append_coordinate(seq, &n, c, decimal);
    append_counted(seq, &n, terminal.line_codes, sizeof terminal.line_codes);
    append_coordinate(seq, &n, r, decimal);
  }
  append_counted(seq, &n, terminal.cursor_end_codes, sizeof terminal.cursor_end_codes);
  codes(seq, n);
  terminal_padding();
}

void terminal_clear() {
  terminal_cursor(0, 0);
  send_field(terminal.clear_codes, sizeof terminal.clear_codes);
  terminal_padding();
}

void terminal_clear_to_end(int row, int col) {
  terminal_cursor(row, col);
  if (terminal.clear_eol_codes[0] != 0) {
    send_field(terminal.clear_eol_codes, sizeof terminal.clear_eol_codes);
    terminal_padding();
  } else {
    uint8_t blanks[256];
    std::memset(blanks, ' ', sizeof blanks);
    for (int r = row; r <= screen.last_row; ++r) {
      int from = r == row ? col : 0;
      int count = screen.last_col + 1 - from;
      if (count > 0) plat::console_write_text(blanks, size_t(count));
      if (r < screen.last_row) term_new_line();
    }
  }
  terminal_cursor(row, col);
}

void term_new_line() { plat::console_write_codes("\r\n", 2); }

void term_put_char(int c) {
  uint8_t b = uint8_t(c);
  if (passes_as_control(b))
    plat::console_write_codes(&b, 1);
  else
    plat::console_write_text(&b, 1);
}

void term_write(const uint8_t* buffer, int n) {
  int start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i == n || passes_as_control(buffer[i])) {
      if (i > start) plat::console_write_text(buffer + start, size_t(i - start));
      if (i < n) plat::console_write_codes(buffer + i, 1);
      start = i + 1;
    }
  }
}

void term_write_cells(const uint8_t* buffer, int n) {
  if (n > 0) plat::console_write_text(buffer, size_t(n));
}

void terminal_set_attribute(int n) {
  if (n == screen.sent_attribute) return;
  // Under the PC drivers the codes are ESC and an attribute byte: any byte is a colour here,
  // never the clear-screen or cursor command that ESC 255 and ESC 254 are in text.
  screen.attribute_escape = 1;
  bool normal_sent = false;
  if (screen.sent_attribute != ATTR_NORMAL && screen.sent_attribute != ATTR_ENTER) {
    send_field(terminal.normal_codes, sizeof terminal.normal_codes);
    normal_sent = true;
  }
  switch (n) {
    case ATTR_HIGHLIGHT:
      send_field(terminal.highlight_codes, sizeof terminal.highlight_codes);
      break;
    case ATTR_NORMAL:
      if (!normal_sent) send_field(terminal.normal_codes, sizeof terminal.normal_codes);
      break;
    case ATTR_ENTER:
      screen.attribute_escape = 0;
      console_prepare();
      send_field(terminal.init_codes, sizeof terminal.init_codes);
      if (screen.base == DRV_TERMINAL) {
        size_t len = terminal.exit_codes[0];
        if (len > sizeof terminal.exit_codes - 1) len = sizeof terminal.exit_codes - 1;
        plat::console_set_leave_codes(terminal.exit_codes + 1, len);
      }
      screen.clear_attribute = ATTR_NORMAL;
      break;
    case ATTR_LEAVE:
      screen.attribute_escape = 0;
      send_field(terminal.exit_codes, sizeof terminal.exit_codes);
      plat::console_set_leave_codes(nullptr, 0);
      console_restore();
      break;
    default: {
      // The highlight string is the template: its codes with the number in place of the last
      // one, or in place of its digits when coordinates are decimal.
      const uint8_t* t = terminal.highlight_codes;
      size_t len = t[0];
      if (len > sizeof terminal.highlight_codes - 1) len = sizeof terminal.highlight_codes - 1;
      uint8_t seq[32];
      size_t k = 0;
      if (!(terminal.cursor_flags & CF_DECIMAL)) {
        for (size_t i = 0; i + 1 < len; ++i) seq[k++] = t[1 + i];
        seq[k++] = uint8_t(n);
      } else {
        size_t i = 0;
        while (i + 1 < len && !(t[1 + i] >= '0' && t[1 + i] <= '9')) seq[k++] = t[1 + i++];
        append_coordinate(seq, &k, n & 0xFFFF, true);
        if (len > 0 && !(t[len] >= '0' && t[len] <= '9')) seq[k++] = t[len];
      }
      codes(seq, k);
      break;
    }
  }
  screen.attribute_escape = 0;
  screen.sent_attribute = n;
}

}  // namespace qx
