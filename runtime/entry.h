// Data entry: entry commands that bind a window to a database field, window input with the
// field editor and validation, key labels, automatic finds, and the entry-block commands of
// group 10. An entry block runs from the instruction in variable 14 to a RETURN.
#pragma once
#include <cstdint>

namespace qx {

// Bits of an entry command word (bit 15 set; operand 1 the field, operand 2 the window).
enum : uint16_t {
  EC_AUTO_FIND = 0x0001,         // find when the input ends with Enter
  EC_FIND_REQUIRED = 0x0002,     // error 90 unless a record is found or active
  EC_NO_MOVE = 0x0004,           // not moved to its field by command 640
  EC_NO_INPUT = 0x0008,          // skipped as if Enter had been pressed
  EC_NO_INPUT_ACTIVE = 0x0010,   // skipped while the field's file has an active record
  EC_KEEP = 0x0020,              // kept by command 644
  EC_KEEP_UNLESS_13 = 0x0040,    // kept by command 644 unless the last key index was 13
  EC_ALWAYS_MOVE = 0x0080,       // moved by command 640 also when not entered
  EC_FIND_GE = 0x0100,           // the automatic find uses GE instead of EQ
};

constexpr uint16_t ENTRY_COMMAND = 0x8000;
constexpr uint16_t INDICATOR_COMMAND = 0x4000;
constexpr uint16_t RETURN_COMMAND = 67;
constexpr uint16_t ENTER_WINDOW_COMMAND = 449;

// The entry state that lives with the program (cleared at each load with variables 0-79).
struct ENTRY_STATE_T {
  int file = 0, field = 0;        // entry file and field of the last entry command
  int32_t command = 0;            // its instruction number; 0 after a window enter command
  int32_t return_depth = 0;       // return-stack depth at its start
  int32_t label_depth = 0;        // key-label depth at its start
  uint8_t touched[32] = {};       // files touched by the last entry find (bit n = file n)
};
extern ENTRY_STATE_T entry_state;

// An entry command (bit 15): input into the window of operand 2 for the field of operand 1,
// key labels, the automatic find and the find-required check.
void exec_entry_command();

// Group 10, commands 640 to 648.
void exec_entry_group();

// Forgets the last entry command (command 449), so that an entry find gives error 79 until
// the next entry command.
void forget_entry_command();

// Keyboard input of the current window with validation: the field editor, the expression
// line (key 267), the value turned into the window's type, and every pending error handled
// before the window is edited again; ends with the key-label step. `operand_type` is the
// value type of the window operand.
void edit_window(int operand_type);

// The check-list, required and range checks of the current window's `text` (padded with
// blanks to the window's length) under display options `options`; in number mode the range
// check tests the value in the accumulator. Errors 15, 13, 17; 35 for check data outside the
// data area in use. Returns the pending-error flag.
int validate_window(uint8_t options, bool number_mode, const char* text);

// Selects the window the decoded operand names, converts `text` (padded to its length) to the
// window's value type and validates it; on failure the error trap runs with the program's
// error label. The window's slot is not changed. Returns non-zero when the text is invalid.
int store_window_text_checked(const char* text);

// The key-label step after an input ended with key code `key`: variables 3, 4 and 19, the
// key indicators 101..119, and the key's label and the any-key label run as subroutines.
void key_label_jump(int key);

// An entry find (commands 641, 642 and the automatic find) with find `mode`, along a relation
// from `other_file` when `along_relation`; indicator 126 tells the outcome.
void entry_find(int mode, bool along_relation, int other_file);

// The group-10 helpers over the entry block.
void windows_to_fields(int file, bool forced);
void display_entry_block();
void clear_entry_windows();
void back_one_field();

// 1 when the entry file's record is active (record state above 1).
int record_active();

}  // namespace qx
