// Window input: the field editor on the current window with its options, the expression
// line, the typed text turned into the window's value and validated, and every error handled
// before the window is edited again; the checks themselves and the checked store of the
// entry forms.
#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "lib/textwin.h"
#include "runtime/entry.h"
#include "runtime/errtrap.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/rthooks.h"
#include "runtime/winfmt.h"

namespace qx {

namespace {

constexpr int KEY_EXPRESSION_LINE = 267;
constexpr uint16_t NO_EXPRESSION_LINE = 0x0800;
constexpr uint16_t INPUT_NUMERIC = 0x0002;
constexpr int EXPRESSION_LINE_LENGTH = 70;
constexpr int EXPRESSION_LINE_COLUMN = 6;
constexpr int EDITOR_LEAVE_BACK_MARK = 1024;  // the editor's "previous field loses its last"

std::string padded(const char* text, size_t n, int length) {
  std::string s(text, n < size_t(length) ? n : size_t(length));
  s.resize(size_t(length), ' ');
  return s;
}

// The keys of variable 80 leave a window without validation: bit n for key index n < 32.
bool leaves_unvalidated(int key) {
  int index = key >= 256 && key < 512 ? key - 256 : 0;
  return index < 32 && ((uint32_t(intvar[IV_NO_VALIDATE_KEYS]) >> index) & 1);
}

// The window operand's type as entry uses it: a string operand of a window that is not a
// text window reads as a number.
int entry_type(int operand_type) {
  return winreg.type != WINDOW_TYPE_TEXT && operand_type == VT_STRING ? VT_NUMBER : operand_type;
}

bool entry_number_mode(const uint8_t* record, int type) {
  if (record && (get_le16(record + WN_INPUT) & INPUT_NUMERIC)) return true;
  return type != VT_STRING;
}

// The typed text as a value of `type`: a date window through the date parser, anything else
// cut at a second decimal character, cleaned and converted (an expression is computed).
void text_to_entry_value(const char* text, int type) {
  if (winreg.type == WINDOW_TYPE_DATE) {
    text_to_date(text, acc.number);
    acc.type = VT_DATE;
    return;
  }
  std::string t(text);
  const char decimal = natset().decimal_separator;
  size_t first = t.find(decimal);
  if (first != std::string::npos) {
    size_t second = t.find(decimal, first + 1);
    if (second != std::string::npos) t.resize(second);
  }
  clean_number_text(t.data());
  text_to_value(t.c_str(), type);
}

// Step a: the error of the previous pass handled (shown, or sent to the error object) with
// the display and window registers as they were.
void handle_window_error() {
  err_state.display_mode = 1;
  intvar[IV_ERROR_NUMBER] = err_state.number;
  intvar[IV_ERROR_LINE] = cmdregs.current;
  intvar[IV_CRITICAL_CODE] = err_state.critical_code;
  intvar[IV_DOS_ERROR] = err_state.dos_ext_error;
  const WINDOW_REGS_T window = winreg;
  const int32_t window_variable = intvar[7], page_variable = intvar[9];
  const DISPLAY_STATE_T shown = display;
  const PAGE_REGS_T page = pagereg;
  const int attribute = screen.attribute;
  const uint8_t trapped = indicator[IND_ERROR_TRAPPED];
  handle_pending_error();
  indicator[IND_ERROR_TRAPPED] = trapped;
  winreg = window;
  intvar[7] = window_variable;
  intvar[9] = page_variable;
  display = shown;
  pagereg = page;
  if (runtime_hooks.restore_screen_image) runtime_hooks.restore_screen_image();
  if (screen.attribute != attribute) screen_set_attribute_fwd(attribute);
}

// Key 267: an expression typed on the bottom row, computed in its own type and shown in the
// window; the bottom row is then marked so that the next screen write clears it.
void expression_line() {
  clear_error_line();
  char line[EXPRESSION_LINE_LENGTH + 1] = "";
  TEXT_WINDOW_T* window = current_text_window();
  if (textwin.base) select_text_window(textwin.base);
  const uint8_t type = editor.field_type;
  const uint16_t options = editor.caller_options;
  editor.field_type = FT_TEXT;
  editor.caller_options = uint16_t(interp.option_word & 0xFFFC);
  edit_field(screen.last_row, EXPRESSION_LINE_COLUMN, line, EXPRESSION_LINE_LENGTH, nullptr);
  editor.field_type = type;
  editor.caller_options = options;
  if (textwin.base) select_text_window(window);
  text_to_value(line, -1);
  put_window_value();
  err_state.line_marked = 1;
}

// The editor's field type for an input in `type` (text outside number mode).
uint8_t editor_field_type(bool number_mode, int type) {
  if (!number_mode) return FT_TEXT;
  switch (type) {
    case VT_DATE: return FT_DATE;
    case VT_INTEGER: return FT_INTEGER;
    case VT_REAL: return FT_REAL;
    default: return FT_NUMBER;
  }
}

// Variable 82 as the editor's start: 0..the window's length, or the editor's own mark for a
// field left backwards.
uint16_t editor_start(int length) {
  int32_t v = intvar[82];
  if (v == EDITOR_LEAVE_BACK_MARK) return uint16_t(v);
  if (v < 0) v = 0;
  if (v > length) v = length;
  return uint16_t(v);
}

}  // namespace

int validate_window(uint8_t options, bool number_mode, const char* text) {
  const uint8_t* r = current_window_record();
  const int64_t at = r ? int64_t(get_le16(r + WN_DATA)) - 1 : -1;
  const uint32_t area = data_area_bytes();
  auto in_area = [&](int64_t first, int64_t n) {
    if (first >= 0 && first + n <= int64_t(area)) return true;
    set_error(35);
    return false;
  };
  const int kind = options & WO_CHECK_KIND;
  if (kind == 2 && in_area(at, 1) && in_area(at + 1, prog.data[at])) {
    // The check list is a data-area string: its length at the offset - 1, its bytes after.
    std::string list(reinterpret_cast<const char*>(prog.data + at + 1), prog.data[at]);
    list.resize(strnlen(list.c_str(), list.size()));
    if (string_find(text, list.c_str()) < 0) set_error(15);
  }
  if (options & WO_REQUIRED) {
    bool blank = true;
    for (const char* p = text; *p; ++p) blank = blank && *p == ' ';
    if (text[0] == '\0' || blank) set_error(13);
  }
  if (kind == 3 && number_mode && !error_pending()) {
    if (acc.type == VT_NUMBER || acc.type == VT_DATE) {
      if (in_area(at, 2 * int64_t(NUMBER_SIZE))) {
        const uint8_t* low = prog.data + at;
        if (number_compare(acc.number, low) == 0 || number_compare(acc.number, low + NUMBER_SIZE) == 4)
          set_error(17);
      }
    } else if (acc.type == VT_REAL) {
      if (in_area(at, 16)) {
        double low, high;
        uint64_t bits = get_le64(prog.data + at);
        std::memcpy(&low, &bits, 8);
        bits = get_le64(prog.data + at + 8);
        std::memcpy(&high, &bits, 8);
        if (acc.real < low || acc.real > high) set_error(17);
      }
    }
  }
  return error_pending() ? 1 : 0;
}

void edit_window(int operand_type) {
  if (winreg.page) show_page(winreg.page);
  const int type = entry_type(operand_type);
  bool last_pass = false;
  int key = 0;
  do {
    if (error_pending()) {
      handle_window_error();
      if (error_pending()) last_pass = true;
    }
    const uint8_t* r = current_window_record();
    const int length = winreg.length;
    const bool number_mode = entry_number_mode(r, type);
    const uint8_t state_before = r ? r[WN_STATE] : 0;

    // b: the text and a copy of it as it was.
    get_window_text();
    const std::string before = padded(valstr, valstr_length, length);
    std::memcpy(altstr, before.data(), before.size() + 1);
    altstr_length = uint16_t(before.size());

    // c: the field editor at the window's place.
    const uint16_t word4 = r ? get_le16(r + WN_OPTIONS) : 0;
    const uint16_t word6 = r ? get_le16(r + WN_INPUT) : 0;
    editor.caller_options = uint16_t((interp.option_word & 0xFFFC) | word4);
    editor.extra_options = uint16_t(word6 | (interp.option_word >> 16));
    editor.upper_case = (editor.caller_options & 0x0008) ? 1 : 0;
    editor.field_type = editor_field_type(number_mode, type);
    editor.start_position = editor_start(length);
    const int row = display.origin_row + (r ? r[WN_ROW] : 0);
    const int col = display.origin_col + (r ? r[WN_COLUMN] : 0);
    key = edit_field(row, col, valstr, length, nullptr);
    valstr_length = uint16_t(strnlen(valstr, acc_string_size - 1));
    intvar[IV_LAST_KEY] = key;
    intvar[83] = editor.position;
    intvar[82] = editor.start_position;

    // d: the expression line.
    if (key == KEY_EXPRESSION_LINE && !(editor.caller_options & NO_EXPRESSION_LINE)) expression_line();

    // e: the text into the slot.
    const std::string text = padded(valstr, valstr_length, length);
    if (uint8_t* slot = current_window_slot()) std::memcpy(slot, text.data(), size_t(length));

    // f: the value checked and shown, unless the key leaves without validation.
    if (!leaves_unvalidated(key)) {
      if (number_mode) text_to_entry_value(text.c_str(), type);
      validate_window(uint8_t(word4 & 0xFF), number_mode, text.c_str());
      if (number_mode && !error_pending()) {
        put_window_value();
      } else {
        set_valstr(text.data(), text.size());
        put_window_text();
      }
    }

    // g: changed and shown when the text differs, else the bits as they were.
    if (uint8_t* w = current_window_record()) {
      uint8_t high = text != before ? uint8_t(WS_CHANGED | WS_SHOWN) : uint8_t(state_before & 0xC0);
      w[WN_STATE] = uint8_t((w[WN_STATE] & WS_KEEP) | high);
    }
  } while (error_pending() && !interp.stop && !last_pass);
  key_label_jump(key);
}

int store_window_text_checked(const char* text) {
  select_window(decoded.value);
  const uint8_t* r = current_window_record();
  const std::string t = padded(text, std::strlen(text), winreg.length);
  int type = VT_NUMBER;
  if (winreg.type == WINDOW_TYPE_DATE) type = VT_DATE;
  else if (winreg.type == WINDOW_TYPE_TEXT) type = VT_STRING;
  else if (r && (get_le16(r + WN_INPUT) & WINDOW_INPUT_REAL)) type = VT_REAL;
  set_valstr(t.data(), t.size());
  acc.type = VT_STRING;
  if (type != VT_STRING) text_to_entry_value(t.c_str(), type);
  const bool number_mode = entry_number_mode(r, type);
  if (!validate_window(r ? r[WN_OPTIONS] : 0, number_mode, t.c_str())) return 0;
  trap_error(intvar[IV_ERROR_LABEL]);
  return 1;
}

}  // namespace qx
