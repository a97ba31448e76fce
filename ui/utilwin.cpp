// The tools' window access: selecting a window of the UI program, its colour, its slot text in
// and out, drawing a page, and editing a window with the field editor under its options (the
// tools' reduced build of data entry: no help key, no error-trap recall, no formatting).
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int SELECT_ERROR = 12;
constexpr int AREA_ERROR = 35;
constexpr int CHECK_LIST_ERROR = 15;
constexpr int REQUIRED_ERROR = 13;
constexpr uint8_t WO_CHECK_KIND = 0x03, WO_REQUIRED = 0x04, WO_UPPER = 0x08;
constexpr uint8_t CHECK_LIST = 2;
constexpr uint16_t INPUT_NUMERIC = 0x0002;
constexpr uint8_t STATE_KEEP = 0x3F, STATE_CHANGED = 0xC0;
constexpr int IV_NO_VALIDATE_KEYS = 80;

// The current window's slot in the image buffer, null while none is selected.
uint8_t* current_slot() {
  if (!ui_program.current_window || !ui_program.image) return nullptr;
  return ui_program.image + ui_program.window_slot;
}

int window_length() { return ui_program.current_window ? ui_program.window_record[WN_LENGTH] : 0; }

// A window's text goes into the text window that shows its page, which the object system
// opened at the page's origin and selected: the window's own place is relative to it, with
// the origin taken as 0,0 (as the page itself is drawn).
void show_current_window(int colour) {
  const uint8_t* r = ui_program.window_record;
  if (!ui_program.current_window || r[WN_PAGE] != ui_program.current_page) return;
  screen_set_attribute(colour ? colour : ui_window_colour());
  screen_goto(r[WN_ROW], r[WN_COLUMN]);
  screen_write(current_slot(), r[WN_LENGTH]);
  screen_set_attribute(ATTR_NORMAL);
}

// Keys that leave the edit without taking its text: Esc, and those of variable 80.
bool abandons(int key) {
  if (key == KN_ESC) return true;
  int index = key >= 256 && key < 512 ? key - 256 : 32;
  return index < 32 && ((uint32_t(ui_intvar[IV_NO_VALIDATE_KEYS]) >> index) & 1);
}

// A numeric text: cut before a second decimal separator, then at the first blank after its
// leading blanks.
void cut_numeric(std::string& text) {
  char separator = natset().decimal_separator;
  size_t first = text.find(separator);
  if (first != std::string::npos) {
    size_t second = text.find(separator, first + 1);
    if (second != std::string::npos) text.resize(second);
  }
  size_t lead = text.find_first_not_of(' ');
  if (lead == std::string::npos) return;
  size_t blank = text.find(' ', lead);
  if (blank != std::string::npos) text.resize(blank);
}

// The window's check list and required option; errors 15 and 13.
void validate(const uint8_t* r, const std::string& text) {
  uint8_t options = r[WN_OPTIONS];
  if ((options & WO_CHECK_KIND) == CHECK_LIST) {
    int64_t at = int64_t(get_le16(r + WN_DATA)) - 1;
    if (at < 0 || at + 1 > int64_t(ui_program.data_size) + 1 ||
        at + 1 + ui_program.data[at] > int64_t(ui_program.data_size) + 1) {
      set_error(AREA_ERROR);
      return;
    }
    std::string list(reinterpret_cast<const char*>(ui_program.data + at + 1), ui_program.data[at]);
    if (text.empty() || list.find(text) == std::string::npos) set_error(CHECK_LIST_ERROR);
  }
  if ((options & WO_REQUIRED) && text.find_first_not_of(' ') == std::string::npos) set_error(REQUIRED_ERROR);
}

}  // namespace

void ui_select_window(int n) {
  uint8_t* r = ui_window_record(n);
  if (!r) {
    set_error(SELECT_ERROR);
    return;
  }
  if (size_t(get_le16(r + WN_SLOT)) + r[WN_LENGTH] > ui_program.image_size) {
    set_error(AREA_ERROR);
    return;
  }
  ui_program.current_window = n;
  std::memcpy(ui_program.window_record, r, WINDOW_RECORD_SIZE);
  ui_program.window_slot = get_le16(r + WN_SLOT);
}

int ui_window_colour() {
  if (!ui_program.current_window) return ui_program.window_colour;
  uint8_t* r = ui_window_record(ui_program.current_window);
  int colour;
  if (ui_program.forced_colour) {
    colour = ui_program.forced_colour;
    r[WN_COLOUR] = ui_program.window_record[WN_COLOUR] = uint8_t(colour);
  } else {
    colour = r[WN_COLOUR];
  }
  if (colour == 255) {
    const uint8_t* page = ui_page_record(r[WN_PAGE]);
    colour = page ? page[PG_WINDOW_COLOUR] : 255;
  }
  if (colour == 255) colour = ui_program.window_colour;
  if (r[WN_PAGE] == ui_program.current_page) screen_set_attribute(colour);
  return colour;
}

void ui_get_window_text() {
  std::string text;
  if (const uint8_t* slot = current_slot()) text.assign(reinterpret_cast<const char*>(slot), size_t(window_length()));
  while (!text.empty() && (text.back() == ' ' || uint8_t(text.back()) == terminal.fill_char)) text.pop_back();
  if (!ui_value_buffer) return;
  std::memcpy(ui_value_buffer, text.c_str(), text.size() + 1);
}

void ui_put_window_text(int colour) {
  uint8_t* slot = current_slot();
  if (!slot || !ui_value_buffer) return;
  size_t length = size_t(window_length()), n = strnlen(ui_value_buffer, UI_VALUE_BUFFER_SIZE - 1);
  std::memset(slot, ' ', length);
  std::memcpy(slot, ui_value_buffer, n < length ? n : length);
  show_current_window(colour);
}

void ui_draw_page(int p) {
  const uint8_t* r = ui_page_record(p);
  if (!r) return;
  ui_program.current_page = p;
  TEXT_WINDOW_T* w = current_text_window();
  if (!w) return;
  uint32_t length = get_le16(r + PG_LENGTH);
  std::vector<uint8_t> text;
  if (r[PG_FLAGS] & PAGE_RESIDENT) {
    uint32_t at = get_le16(r + PG_TEXT);
    if (at + length <= ui_program.image_size) text.assign(ui_program.image + at, ui_program.image + at + length);
  } else if (length) {
    text.resize(length);
    uint8_t status = 0;
    if (file_read_at(&ui_program.file, text.data(), &status, length,
                     int64_t(get_le16(r + PG_TEXT)) * PROGRAM_BLOCK) != length || status)
      text.clear();
  }
  int16_t kept = w->current_attr;
  w->current_attr = int16_t(r[PG_COLOUR] == 255 ? ui_program.page_colour : r[PG_COLOUR]);
  int line = 0;
  for (size_t i = 0; i < text.size(); ++line) {
    size_t end = i;
    while (end < text.size() && text[end] != '\n') ++end;
    textwin_set_cursor(w, line, 0);
    if (end > i) textwin_write(w, text.data() + i, int(end - i));
    i = end + 1;
  }
  int window_colour = r[PG_WINDOW_COLOUR] == 255 ? ui_program.window_colour : r[PG_WINDOW_COLOUR];
  for (int n = get_le16(r + PG_FIRST_WINDOW); n >= 1 && n <= get_le16(r + PG_LAST_WINDOW); ++n) {
    const uint8_t* wr = ui_window_record(n);
    if (!wr || size_t(get_le16(wr + WN_SLOT)) + wr[WN_LENGTH] > ui_program.image_size) break;
    w->current_attr = int16_t(wr[WN_COLOUR] == 255 ? window_colour : wr[WN_COLOUR]);
    textwin_set_cursor(w, wr[WN_ROW], wr[WN_COLUMN]);
    textwin_write(w, ui_program.image + get_le16(wr + WN_SLOT), wr[WN_LENGTH]);
  }
  w->current_attr = kept;
}

int ui_edit_window() {
  if (!ui_program.current_window || !ui_value_buffer) return 0;
  int key = 0;
  do {
    if (error_pending()) show_pending_error();
    uint8_t* r = ui_window_record(ui_program.current_window);
    int length = r[WN_LENGTH];
    ui_get_window_text();
    std::string before = ui_value_buffer;
    before.resize(size_t(length), ' ');
    bool numeric = r[WN_TYPE] != WINDOW_TYPE_TEXT || (get_le16(r + WN_INPUT) & INPUT_NUMERIC);
    editor.caller_options = get_le16(r + WN_OPTIONS);
    editor.upper_case = (r[WN_OPTIONS] & WO_UPPER) ? 1 : 0;
    editor.field_type = numeric ? FT_NUMBER : FT_TEXT;
    editor.start_position = 1;
    key = edit_field(r[WN_ROW], r[WN_COLUMN], ui_value_buffer, length, nullptr);
    if (abandons(key)) break;
    std::string text(ui_value_buffer, strnlen(ui_value_buffer, size_t(length)));
    if (numeric) cut_numeric(text);
    text.resize(size_t(length), ' ');
    std::memcpy(ui_value_buffer, text.c_str(), text.size() + 1);
    ui_put_window_text(0);
    if (text != before) r[WN_STATE] = uint8_t((r[WN_STATE] & STATE_KEEP) | STATE_CHANGED);
    std::string trimmed = text.substr(0, text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
    validate(r, trimmed);
  } while (error_pending());
  return key;
}

}  // namespace qx
