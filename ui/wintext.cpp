// Text in the windows of an image: formatting by the window's value type, centring, filling
// and colour, the in-place edit through the field editor, the cursor in a window and reading
// a window's text.
#include "ui/wintext.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "lib/termlist.h"
#include "ui/defmsg.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/pagehook.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

namespace wn = winrec;
constexpr uint8_t OPT_BLANK_ZERO = 0x10;
constexpr size_t TEXT_ROOM = 512;  // a window is at most 255 characters long

// The window record index of the window shown or selected last (for the cursor).
int last_window = 0;

// A text that grows up to its room and drops what does not fit.
struct Bounded {
  char* out;
  size_t room, n = 0;
  void put(char c) {
    if (n + 1 < room) out[n++] = c;
  }
  void end() { out[n] = 0; }
};

// A number or real text as the window shows it (type 0..127: that many decimals; above 128:
// a real, copied as it is after its integer digits).
void format_number(const char* text, int type, uint8_t options, char* out, size_t room) {
  char point = natset().decimal_separator;
  Bounded b{out, room};
  if (options & OPT_BLANK_ZERO) {
    bool all_zero = true;
    for (const char* p = text; *p && all_zero; ++p)
      all_zero = *p == ' ' || *p == '0' || *p == point;
    if (all_zero) {
      b.end();
      return;
    }
  }
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '-') b.put(*p++);
  if (*p == point) b.put('0');
  while (*p && *p != point && *p != ' ') b.put(*p++);
  if (type > 128) {
    while (*p && *p != ' ') b.put(*p++);
  } else if (type > 0) {
    b.put(point);
    if (*p == point) ++p;
    for (int d = 0; d < type; ++d) b.put(*p >= '0' && *p <= '9' ? *p++ : '0');
  }
  b.end();
}

// The date form of a date text; a text that is no date stays as it is, and whatever error was
// pending before the conversion stays the only one.
void format_date(const char* text, char* out, size_t room) {
  ERROR_STATE_T before = err_state;
  clear_error();
  uint8_t number[12] = {};
  text_to_date(text, number);
  bool bad = error_pending();
  err_state.pending = before.pending;
  err_state.number = before.number;
  err_state.line = before.line;
  std::memcpy(err_state.detail, before.detail, sizeof err_state.detail);
  if (bad) copy_cut(out, room, text);
  else date_to_text(number, out, room);
}

// Right-justified in `length` columns with leading blanks (a longer text stays as it is).
void right_justify(char* text, size_t room, int length) {
  int n = int(std::strlen(text));
  int pad = length - n;
  if (pad <= 0 || size_t(length) >= room) return;
  std::memmove(text + pad, text, size_t(n) + 1);
  std::memset(text, ' ', size_t(pad));
}

void centre(char* text, size_t room, int length) {
  int n = int(std::strlen(text));
  int pad = (length - n) / 2;
  if (pad <= 0 || size_t(n + pad) >= room) return;
  std::memmove(text + pad, text, size_t(n) + 1);
  std::memset(text, ' ', size_t(pad));
}

// The accumulator's text := text, cut at the accumulator's room.
void to_valstr(const char* text) {
  int max = ui_hooks.max_string_length();
  size_t n = std::strlen(text);
  if (n > size_t(max)) n = size_t(max);
  std::memcpy(ui_hooks.acc.valstr, text, n);
  ui_hooks.acc.valstr[n] = 0;
  *ui_hooks.acc.valstr_length = uint16_t(n);
}

// The colour of the page's windows: its own (page byte 13), else the default window colour.
int page_window_colour(int image) {
  const uint8_t* pg = ui_pages.page_record(image_index(image));
  int c = pg ? pg[pagerec::WINDOW_COLOUR] : winrec::OWN_COLOUR_NONE;
  return c != winrec::OWN_COLOUR_NONE ? c : ui_pages.default_window_colour();
}

}  // namespace

void show_text_in_window(int image, int n, const char* text, int colour, int force,
                         const ENTRY_ITEM_T* entry_item) {
  int w = image_window_index(image, n < 0 ? -n : n);
  uint8_t* wr = w ? ui_pages.window_record(w) : nullptr;
  if (!wr) return;
  last_window = w;
  ui_pages.select_window(w);
  uint8_t kept_options = wr[wn::OPTIONS];
  if (entry_item) wr[wn::OPTIONS] = uint8_t(kept_options | (entry_item->entry_flags & ~7u));
  int type = wr[wn::TYPE], length = wr[wn::LENGTH];
  char shown[TEXT_ROOM];
  if (!text) text = "";
  if (type == wn::TYPE_TEXT) copy_cut(shown, sizeof shown, text);
  else if (type == wn::TYPE_DATE) format_date(text, shown, sizeof shown);
  else format_number(text, type, wr[wn::OPTIONS], shown, sizeof shown);
  if (type != wn::TYPE_TEXT && type != wn::TYPE_DATE && shown[0]) right_justify(shown, sizeof shown, length);
  if (shown[0] && (wr[wn::CENTRE] & 1)) centre(shown, sizeof shown, length);
  if (!shown[0] && n < 0) {
    int fill = terminal.fill_char ? terminal.fill_char : ' ';
    int k = length < int(sizeof shown) - 1 ? length : int(sizeof shown) - 1;
    std::memset(shown, fill, size_t(k));
    shown[k] = 0;
  }
  to_valstr(shown);
  int put = 0;
  if (force || wr[wn::COLOUR] == wn::OWN_COLOUR_NONE) put = colour ? colour : page_window_colour(image);
  ui_pages.put_window_text(put);
  wr[wn::OPTIONS] = kept_options;
}

int edit_text_in_window(int image, int n, char* buffer, size_t size, int edit_colour,
                        int display_colour, int* changed) {
  *changed = 0;
  const uint8_t* wr = image_window_record(image, n);
  if (!wr || size == 0) return 0;
  show_text_in_window(image, n, buffer, edit_colour, 1, nullptr);
  int length = wr[wn::LENGTH], type = wr[wn::TYPE];
  char before[TEXT_ROOM], text[TEXT_ROOM];
  copy_cut(before, sizeof before, buffer);
  trim_right(before);
  copy_cut(text, size_t(length) + 1 < sizeof text ? size_t(length) + 1 : sizeof text, buffer);
  editor.field_type = type == wn::TYPE_DATE ? FT_DATE
                      : type == wn::TYPE_TEXT ? FT_TEXT
                      : type > 128 ? FT_REAL : FT_NUMBER;
  editor.caller_options = get_le16(wr + wn::OPTIONS);
  int key = 0;
  edit_field(wr[wn::ROW], wr[wn::COLUMN], text, length, &key);
  // Trailing blanks and fill characters are not part of the text.
  uint8_t fill = terminal.fill_char ? terminal.fill_char : ' ';
  size_t k = std::strlen(text);
  while (k > 0 && (text[k - 1] == ' ' || uint8_t(text[k - 1]) == fill)) text[--k] = 0;
  *changed = std::strcmp(before, text) != 0;
  copy_cut(buffer, size, text);
  show_text_in_window(image, n, buffer, display_colour, 0, nullptr);
  return key;
}

void cursor_to_window_offset(int offset) {
  const uint8_t* wr = last_window ? ui_pages.window_record(last_window) : nullptr;
  if (wr) screen_goto(wr[wn::ROW], wr[wn::COLUMN] + offset);
}

void window_text(int image, int n, char* buffer, size_t size) {
  if (size == 0) return;
  buffer[0] = 0;
  int w = image_window_index(image, n);
  if (!w || !ui_pages.window_record(w)) return;
  last_window = w;
  ui_pages.select_window(w);
  ui_pages.get_window_text();
  copy_cut(buffer, size, ui_hooks.acc.valstr);
}

}  // namespace qx
