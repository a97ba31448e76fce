// The field editor and the simple line input: edit_field edits a buffer in place at a screen
// place under a maximum length, a field type and option bits until a terminating key;
// enter_string reads a line with echo. Both read key numbers through the key-reader hook.
#pragma once
#include <cstdint>

namespace qx {

// Option bits (the editor's default options ORed with the caller's).
enum : uint16_t {
  EO_UPPER = 0x0008,            // typed letters upper-cased
  EO_LEAVE_FULL = 0x0100,       // typing the last position, or Right on it, ends as Enter
  EO_LEAVE_BACK = 0x0200,       // Left or Backspace on position 1 ends with 262 (when it ends)
  EO_INSERT_ALLOWED = 0x0400,   // Ins toggles insert mode (else Ins inserts one blank)
  EO_CLEAR_FIRST = 0x2000,      // the first typed character clears the field
  EO_BACKSPACE_DELETES = 0x4000,  // Backspace deletes before the cursor (else cuts there)
};

// Field types (the value types): 0 any text, 1 number, 2 date, 3 integer, 5 real.
enum : uint8_t { FT_TEXT = 0, FT_NUMBER = 1, FT_DATE = 2, FT_INTEGER = 3, FT_REAL = 5 };

// The editor state, kept between edits.
struct EDITOR_STATE_T {
  uint8_t row = 0, col = 0;       // where the field begins
  char* buffer = nullptr;         // the text being edited
  uint8_t max_length = 0;
  uint16_t position = 1;          // cursor, 1-based
  uint16_t length = 0;
  uint16_t start_position = 1;    // where the next edit starts (255 or 1024 after leaving back)
  uint16_t default_options = 0;   // terminal record byte 96 in the high byte
  uint16_t caller_options = 0;    // the data-entry command's option word
  uint16_t extra_options = 0;     // all ones when bit 7 of byte 96 is set; bit 2: any key ends
  uint8_t field_type = FT_TEXT;
  uint8_t upper_case = 0;
  uint8_t insert_mode = 0;
  uint8_t terminating_keys[32] = {};  // bit (n & 7) of byte (n & 255) / 8, for key numbers n
  uint8_t editing_keys[5] = {22, 4, 5, 20, 21};
};
extern EDITOR_STATE_T editor;

// The key-reader hook: returns a character (below 256) or a key number. The object system
// installs its event reader; until then it reads keys directly (key_logical of the key code;
// under the terminal screen drivers multi-byte keys are first translated through the terminal
// record's key table).
extern int (*edit_key_reader)();
// A key read through the current screen driver's read-key operation: key_number_of of it.
int read_key_number_direct();
// The key number of driver character c: under the base screen drivers 0 and 1 a character
// that starts a sequence of the terminal record's key table is translated through that
// table (its further characters read by the console's own read-key operation); any other
// character, and every key under the PC drivers, goes through translate_key with `reader`
// for a prefixed scan code, then key_logical.
int key_number_of(int c, int (*reader)());

// Once at the program's start: default options from byte 96, extra options, no error
// pending, attributes 0x8001 and 2, terminating keys {257, 259}.
void init_screen_input();

// Puts key number n (256..511) into or out of the terminating set; other numbers are ignored.
void editor_set_terminating_key(int number, int on);
// 1 when n is a key number 256..511 whose bit is set.
int editor_is_terminating_key(int number);

// Edits `buffer` (room for max_length + 1 bytes) at row, column; returns the key that ended
// the edit (also in *key when not null). The buffer holds the text, cut at its length.
int edit_field(int row, int col, char* buffer, int max_length, int* key);

// 1 when the character may be typed into a field of the type: 0 for one that is not
// printable or exceeds the character mask; 1 for a blank; then by type.
int entry_char_allowed(int c, int field_type);

// Cursor to the field's row and column + position - 1.
void editor_place_cursor();
// Writes the text from `from` (1-based) to its end, the fill character (terminal record byte
// 203) up to the maximum length, then places the cursor.
void editor_redraw(int from);

// The line input: reads keys until a terminating key (stored in *key), with echo. Returns
// the length read. REQUIRES: buffer has room for length + 1 bytes.
int enter_string(char* buffer, int length, int* key);

}  // namespace qx
