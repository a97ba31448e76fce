// The field editor with its options and terminating keys, the state kept between fields,
// the redraw with the fill character, the line input and the check of typed characters.
#include "lib/fieldedt.h"

#include <algorithm>
#include <cstring>

#include "lib/chartab.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/keyboard.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/keydec.h"

namespace qx {

// Edits one text field in place and reads echoed lines, both loops taking their keys from the same
// hook. Values below 256 are typed characters, higher ones are editing commands or terminating
// keys. edit_field loads the shared editor state, changes the caller's buffer directly and redraws
// from the first changed position. init_screen_input has to run first, since it fills the options
// and the terminating keys. The start position and insert mode live on between fields, which is
// how leaving one field backwards decides where the next edit starts.
EDITOR_STATE_T editor;

namespace {

void bell() { screen_put_char_fwd(7); }

// The next raw character for a prefix state of the terminal's key table: waits briefly, as a
// lone Esc does, and gives -1 when nothing follows. It is read by the console's own read-key
// operation, never a replacement that waits for mouse events and timers too.
int next_raw_char(void*) {
  if (!plat::input_key_waiting() && !plat::input_pump(plat::ESC_WAIT_MS)) return -1;
  return console_wait_key();
}

char* text() { return editor.buffer; }

void put_text(int from, int to) {  // 1-based positions, inclusive
  for (int p = from; p <= to; ++p) screen_put_char_fwd(uint8_t(text()[p - 1]));
}

// Ends an edit: the text cut at its length, the key returned.
int finish(int k, int* key) {
  // The buffer is not kept terminated while keys are handled, so each return of edit_field passes
  // through here. With a full field this writes the byte after max_length.
  text()[editor.length] = '\0';
  if (key) *key = k;
  return k;
}

// Only ever shortens the text: with length 10, cut_at(4) leaves 3 characters, while a length of 2
// stays 2.
void cut_at(int pos) { editor.length = uint16_t(std::min<int>(editor.length, std::max(0, pos - 1))); }

}  // namespace

int key_number_of(int c, DRIVER_KEY_READER reader) {
  int base = base_screen_driver();
  if ((base == DRV_TERMINAL || base == DRV_BIOS) && c != 7 && c >= 0 && c <= 255 &&
      terminal_key_starts(terminal, unsigned(c))) {
    // The answer has three ranges: 256 to 511 is already a key number, below 256 is a character
    // still to be looked up in char_key_table, and anything higher means no complete sequence.
    unsigned r = terminal_translate_key(terminal, unsigned(c), next_raw_char, nullptr);
    if (r >= 256 && r < 512) return int(r);  // a key number
    if (r < 256) return key_logical(char_key_table[r]);
    return c == 27 ? KN_ESC : 0;  // an unfinished sequence: a lone Esc, or no key
  }
  return key_logical(translate_key(c, reader));
}

int read_key_number_direct() { return key_number_of(screen_read_key(), screen_read_key); }

int (*edit_key_reader)() = read_key_number_direct;

void init_screen_input() {
  // The byte moves into the high half of the option word, so its bit 0 becomes EO_LEAVE_FULL, bit
  // 1 EO_LEAVE_BACK and bit 6 EO_BACKSPACE_DELETES.
  editor.default_options |= uint16_t(terminal.leave_when_full << 8);
  editor.extra_options = (terminal.leave_when_full & 0x80) ? 0xFFFF : 0;
  clear_error();
  screen_set_attribute(ATTR_ENTER);
  screen_set_attribute(ATTR_NORMAL);
  std::memset(editor.terminating_keys, 0, sizeof editor.terminating_keys);
  editor_set_terminating_key(KN_ENTER, 1);
  editor_set_terminating_key(KN_ESC, 1);
  static const uint8_t editing[5] = {22, 4, 5, 20, 21};
  std::memcpy(editor.editing_keys, editing, sizeof editing);
}

// Key number 300 gives 300 & 255 = 44, hence byte 5, and 300 & 7 = 4, hence bit 4.
void editor_set_terminating_key(int number, int on) {
  if (number < 256 || number > 511) return;
  uint8_t bit = uint8_t(1u << (number & 7));
  if (on)
    editor.terminating_keys[(number & 255) >> 3] |= bit;
  else
    editor.terminating_keys[(number & 255) >> 3] &= uint8_t(~bit);
}

int editor_is_terminating_key(int number) {
  if (number < 256 || number > 511) return 0;  // never a code that shares a key's low byte
  return (editor.terminating_keys[(number & 255) >> 3] >> (number & 7)) & 1;
}

int entry_char_allowed(int c, int field_type) {
  if (c < 0 || c > 255) return 0;
  if (!(char_class(uint8_t(c)) & CC_PRINT) || c > int(char_mask)) return 0;
  // A blank passes before the type is looked at, so even a type unknown to the switch accepts it.
  if (c == ' ') return 1;
  bool digit = c >= '0' && c <= '9';
  char dec = natset().decimal_separator;
  switch (field_type) {
    case FT_TEXT: return 1;
    case FT_NUMBER: return digit || c == dec || c == '-';
    case FT_DATE: return digit || c == dec || c == natset().date_separator;
    case FT_INTEGER: return digit || c == '-';
    case FT_REAL: return digit || c == 'e' || c == 'E' || c == dec || c == '-' || c == '+';
    default: return 0;
  }
}

void editor_place_cursor() { screen_goto_fwd(editor.row, editor.col + editor.position - 1); }

// With length 3, maximum 6 and from 2, positions 2 and 3 are written as text and 4 to 6 as fill. A
// start beyond the text writes fill only, which wipes characters just cut off.
void editor_redraw(int from) {
  if (from < 1) from = 1;
  screen_goto_fwd(editor.row, editor.col + from - 1);
  put_text(from, editor.length);
  uint8_t fill = terminal.fill_char ? terminal.fill_char : ' ';
  for (int p = std::max<int>(from, editor.length + 1); p <= editor.max_length; ++p)
    screen_put_char_fwd(fill);
  editor_place_cursor();
}

int edit_field(int row, int col, char* buffer, int max_length, int* key) {
  editor.row = uint8_t(row);
  editor.col = uint8_t(col);
  editor.buffer = buffer;
  editor.max_length = uint8_t(std::clamp(max_length, 0, 255));
  const int max = editor.max_length;
  int pos = editor.start_position;
  // Used up at once, so the place left behind by the previous field affects this edit alone.
  editor.start_position = 1;
  const uint16_t options = uint16_t(editor.default_options | editor.caller_options | editor.extra_options);
  if (options & EO_UPPER) editor.upper_case = 1;
  editor.length = uint16_t(std::min<size_t>(std::strlen(buffer), size_t(max)));

  // A start of 255 or 1024 ends up on the last position. With maximum 8 and the text ABC the
  // cursor goes to 8, and the loop below pads the text with blanks to length 7.
  if (max < pos) {
    if (pos == 1024 && editor.length == max && max > 0) {
      editor.length = uint16_t(max - 1);  // the previous field's last character goes
      editor.position = uint16_t(max);
      editor_redraw(max);
    }
    pos = max;
  }
  if (pos < 1) pos = 1;
  // Establishes that position is at most length + 1, so the text has no gap of unset characters.
  // The key handling below keeps this true and relies on it.
  if (editor.length < pos - 1) {
    while (editor.length < pos - 1) text()[editor.length++] = ' ';
    editor.position = 1;
    editor_redraw(1);
  }
  editor.position = uint16_t(pos);
  editor_place_cursor();

  bool first = true;
  for (;;) {
    int k = edit_key_reader();
    // Any key uses up the first turn, even a cursor key or a refused character, so EO_CLEAR_FIRST
    // acts only when the very first key is an accepted character.
    bool was_first = first;
    first = false;
    pos = editor.position;
    if (k >= 0 && k < 256) {
      if (!entry_char_allowed(k, editor.field_type)) {
        bell();
        continue;
      }
      // With maximum 0 the cursor still stands on position 1, so typed characters are dropped
      // before they reach the buffer.
      if (pos > max) continue;
      uint8_t c = uint8_t(k);
      if (editor.upper_case) c = to_upper_char(c);
      if (was_first && (options & EO_CLEAR_FIRST)) {
        editor.length = 0;
        editor.position = 1;
        pos = 1;
        editor_redraw(1);
      }
      if (editor.insert_mode && (options & EO_INSERT_ALLOWED)) {
        // In a full field the last character falls off: X typed at position 2 of ABCD with maximum
        // 4 gives AXBC.
        int len = std::min<int>(editor.length + 1, max);
        for (int p = len; p > pos; --p) text()[p - 1] = text()[p - 2];
        text()[pos - 1] = char(c);
        editor.length = uint16_t(std::max(len, pos));
        editor_redraw(pos);
      } else {
        editor_place_cursor();
        screen_put_char_fwd(c);
        text()[pos - 1] = char(c);
        editor.length = uint16_t(std::max<int>(editor.length, pos));
      }
      // On the last position without EO_LEAVE_FULL the cursor stays, so the next character
      // replaces this one.
      if (pos < max) {
        editor.position = uint16_t(pos + 1);
      } else if (options & EO_LEAVE_FULL) {
        return finish(KN_ENTER, key);
      }
      editor_place_cursor();
      continue;
    }
    switch (k) {
      case KN_LEFT:
        // Leaving backwards needs both the option and Shift-Tab in the terminating set; otherwise
        // the cursor simply stays on 1.
        if (pos == 1 && (options & EO_LEAVE_BACK) && editor_is_terminating_key(KN_SHIFT_TAB)) {
          editor.start_position = 255;
          return finish(KN_SHIFT_TAB, key);
        }
        editor.position = uint16_t(std::max(1, pos - 1));
        break;
      case KN_RIGHT:
        if (pos >= max) {
          if (options & EO_LEAVE_FULL) return finish(KN_ENTER, key);
          break;
        }
        // Stepping past the end makes the skipped place a real blank, and the redraw puts it over
        // the fill character.
        if (pos > editor.length) {
          text()[editor.length++] = ' ';
          editor_redraw(editor.length);
        }
        editor.position = uint16_t(pos + 1);
        break;
      case KN_INS:
        if (options & EO_INSERT_ALLOWED) {
          editor.insert_mode = !editor.insert_mode;
        } else if (pos <= editor.length) {
          int len = std::min<int>(editor.length + 1, max);
          for (int p = len; p > pos; --p) text()[p - 1] = text()[p - 2];
          text()[pos - 1] = ' ';
          editor.length = uint16_t(len);
          editor_redraw(pos);
        }
        break;
      case KN_DEL:
        if (pos <= editor.length) {
          std::memmove(text() + pos - 1, text() + pos, size_t(editor.length - pos));
          --editor.length;
          editor_redraw(pos);
        }
        break;
      case KN_BACKSPACE:
        if (pos == 1 && (options & EO_LEAVE_BACK) && editor_is_terminating_key(KN_SHIFT_TAB)) {
          editor.start_position = 1024;
          return finish(KN_SHIFT_TAB, key);
        }
        // At position 4 of ABCDE the cutting form leaves AB, the deleting form ABDE; both put the
        // cursor on 3. Behind the last character the two come to the same.
        if (!(options & EO_BACKSPACE_DELETES) || pos > editor.length) {
          editor.position = uint16_t(std::max(1, pos - 1));
          cut_at(editor.position);
        } else if (pos > 1) {
          std::memmove(text() + pos - 2, text() + pos - 1, size_t(editor.length - pos + 1));
          --editor.length;
          editor.position = uint16_t(pos - 1);
        }
        editor_redraw(editor.position);
        break;
      case KN_CTRL_ENTER:
        // The rest of the text from the cursor on is dropped, and Enter is reported whether or not
        // it is in the terminating set.
        cut_at(pos);
        editor_redraw(pos);
        return finish(KN_ENTER, key);
      case KN_ALT_BACKSPACE:
        editor.position = uint16_t(std::max(1, pos - 1));
        cut_at(editor.position);
        editor_redraw(editor.position);
        break;
      case KN_CTRL_BACKSPACE:
        cut_at(pos);
        editor_redraw(pos);
        break;
      default:
        // Keys with a case above never get here, so putting Left or Del into the terminating set
        // does not make them end the edit.
        if ((editor.extra_options & 0x0004) || editor_is_terminating_key(k)) return finish(k, key);
        bell();
        break;
    }
    editor_place_cursor();
  }
}

int enter_string(char* buffer, int length, int* key) {
  int n = 0;
  for (;;) {
    int k = edit_key_reader();
    if (k >= 256 && editor_is_terminating_key(k)) {
      if (key) *key = k;
      break;
    }
    // Character 8 counts as Backspace too. The terminal's codes take the echoed character back,
    // and are sent only when there is one to remove.
    if (k == KN_BACKSPACE || k == KN_LEFT || k == 8) {
      if (n > 0) {
        --n;
        send_counted_codes(terminal.backspace_codes, sizeof terminal.backspace_codes);
      }
      continue;
    }
    if (k >= 256) continue;
    if (k < 32 || k > int(char_mask) || n >= length) {
      bell();
      continue;
    }
    // Uses the field type left in the editor state. The code is at least 32 here, so strchr cannot
    // match the string's closing NUL.
    if (editor.field_type != FT_TEXT && !((k >= '0' && k <= '9') || std::strchr(" -+./", k))) {
      bell();
      continue;
    }
    screen_put_char(k);
    buffer[n++] = char(k);
  }
  buffer[n] = '\0';
  return n;
}

}  // namespace qx
