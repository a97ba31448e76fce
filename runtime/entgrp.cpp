// Command group 10 over the entry block (variable 14 up to a RETURN, or the last instruction
// when none comes): windows moved into their fields, entry finds by index or along a
// relation, the block displayed or cleared, the skip flag, and stepping back a field.
#include <cstring>
#include <iterator>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/termlist.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/entry.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

constexpr int IV_BLOCK_START = 14;
constexpr int IV_OTHER_FILE = 8;
constexpr int IV_KEY_INSTRUCTION = 19;
constexpr int IND_FOUND_OTHER = 9;

struct BLOCK_COMMAND_T {
  uint16_t command;
  uint8_t op1[OPERAND_SIZE], op2[OPERAND_SIZE];
};

// Calls visit for each entry command of the block. Each record is copied first: a visit may
// load operands that run expressions, which read other instructions.
template <class VISIT>
void for_each_entry_command(VISIT visit) {
  int32_t n = intvar[IV_BLOCK_START] < 0 ? 0 : intvar[IV_BLOCK_START];
  for (; n <= cmdregs.last; ++n) {
    const uint8_t* r = instruction_record(n);
    if (!r) return;
    BLOCK_COMMAND_T c;
    c.command = get_le16(r);
    std::memcpy(c.op1, r + 2, OPERAND_SIZE);
    std::memcpy(c.op2, r + 5, OPERAND_SIZE);
    if (c.command == RETURN_COMMAND) return;
    if (c.command & ENTRY_COMMAND) visit(c);
  }
}

bool touched(int file) {
  return file >= 0 && file <= 255 && ((entry_state.touched[file >> 3] >> (file & 7)) & 1);
}

void clear_touched() { std::memset(entry_state.touched, 0, sizeof entry_state.touched); }

// The window an entry command names, selected; its record or null.
uint8_t* select_block_window(const BLOCK_COMMAND_T& c) {
  decode_operand(c.op2);
  select_window(decoded.value);
  return current_window_record();
}

// Moves one entry command's window into its field: as a number for a window of class 4,
// else as text.
void move_window_to_field(const BLOCK_COMMAND_T& c, int file, bool forced) {
  decode_operand(c.op1);
  if (decoded.storage_class == SC_WINDOW_NUMBER) return;
  const int field_file = decoded.file;
  if (file != 0 && field_file != file) return;
  if (forced ? (c.command & EC_NO_MOVE) && (c.command & EC_NO_INPUT) : (c.command & EC_NO_MOVE))
    return;
  decode_operand(c.op2);
  const int type = decoded.storage_class == SC_WINDOW_NUMBER ? VT_NUMBER : VT_STRING;
  if (!forced) {
    const uint8_t* w = window_record(decoded.value);
    bool shown = w && decoded.value >= 1 && (w[WN_STATE] & WS_SHOWN);
    if (!shown && !(c.command & EC_ALWAYS_MOVE)) return;
  } else {
    deactivate_record(field_file);
  }
  load_operand_as(c.op2, type);
  store_operand(c.op1, type);
}

// Step 5 of an entry find: the record that was active is read again by its number, and the
// error of the find stays pending.
void find_again_by_number(int file) {
  ERROR_STATE_T failed = err_state;
  clear_error();
  db_find(file, 0, FIND_EQ);
  err_state = failed;
}

// The preconditions of commands 641 and 642 (error 79).
bool entry_find_allowed() {
  if (intvar[IV_CURRENT_FIELD] < 0 || intvar[IV_CURRENT_FILE] == 0 || entry_state.command == 0) {
    set_error(79);
    indicator[IND_FAILED] = 1;
    return false;
  }
  return true;
}

int32_t operand1_integer() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  return acc.integer;
}

// 648's test of one instruction: an entry command that takes input, or a window enter
// command whose conditions hold.
bool enterable(const uint8_t* r) {
  uint16_t command = get_le16(r);
  if (command & ENTRY_COMMAND) {
    if (command & EC_NO_INPUT) return false;
    if (command & EC_NO_INPUT_ACTIVE) {
      uint8_t op1[OPERAND_SIZE];
      std::memcpy(op1, r + 2, OPERAND_SIZE);
      decode_operand(op1);
      if (record_status(decoded.file) > 1) return false;
    }
    return true;
  }
  if (command != ENTER_WINDOW_COMMAND) return false;
  for (int i = 0; i < 3 && r[8 + i]; ++i)
    if (!test_indicator_condition(r[8 + i])) return false;
  return true;
}

// The slot of the top return address, or 0 when the depth (variable 60) lies outside 1..19.
int top_return_slot() {
  int32_t d = intvar[IV_RETURN_DEPTH];
  if (d < 1 || d > RETURN_STACK_DEPTH) return 0;
  return IV_RETURN_DEPTH + d;
}

void back_to_enterable_field() {
  int slot = top_return_slot();
  if (!slot) return;
  intvar[slot] -= 1;
  int32_t from = intvar[slot] - 1;
  int32_t start = intvar[IV_BLOCK_START];
  int32_t low = start >= 1 && start <= from ? start : 1;
  for (int32_t n = from; n >= low; --n) {
    const uint8_t* r = instruction_record(n);
    if (!r || get_le16(r) == RETURN_COMMAND) return;
    if (enterable(r)) {
      intvar[slot] = n;
      return;
    }
  }
}

void cmd_move_windows() { windows_to_fields(operand1_integer(), false); }
void cmd_find() {
  if (entry_find_allowed()) entry_find(operand1_integer(), false, 0);
}
void cmd_find_related() {
  if (entry_find_allowed()) entry_find(operand1_integer(), true, intvar[IV_OTHER_FILE]);
}
void cmd_display_block() { display_entry_block(); }
void cmd_clear_block() { clear_entry_windows(); }
void cmd_skip_on() { interp.entry_skip = 1; }
void cmd_skip_off() { interp.entry_skip = 0; }
void cmd_back_one() { back_one_field(); }
void cmd_back_enterable() { back_to_enterable_field(); }

const COMMAND_HANDLER entry_group_commands[] = {
    cmd_move_windows,     // 640 move windows into fields (file or 0)
    cmd_find,             // 641 entry find, mode
    cmd_find_related,     // 642 entry find along a relation from variable 8, mode
    cmd_display_block,    // 643 display the block's fields
    cmd_clear_block,      // 644 clear the block's windows
    cmd_skip_on,          // 645 skip flag on
    cmd_skip_off,         // 646 skip flag off
    cmd_back_one,         // 647 back one field
    cmd_back_enterable,   // 648 back to the previous enterable field
};

}  // namespace

void windows_to_fields(int file, bool forced) {
  for_each_entry_command([&](const BLOCK_COMMAND_T& c) { move_window_to_field(c, file, forced); });
}

void display_entry_block() {
  for_each_entry_command([](const BLOCK_COMMAND_T& c) {
    decode_operand(c.op1);
    bool field = decoded.storage_class == SC_FIELD_TEXT || decoded.storage_class == SC_FIELD_NUMBER;
    if (!(field && touched(decoded.file)) && decoded.storage_class != SC_EXPRESSION) return;
    decode_operand(c.op2);
    const int type = decoded.storage_class == SC_WINDOW_NUMBER ? VT_NUMBER : VT_STRING;
    load_operand_as(c.op1, type);
    store_operand(c.op2, type);
    if (uint8_t* w = select_block_window(c)) w[WN_STATE] &= WS_KEEP;
  });
}

void clear_entry_windows() {
  for_each_entry_command([](const BLOCK_COMMAND_T& c) {
    bool kept = (c.command & EC_KEEP) || ((c.command & EC_KEEP_UNLESS_13) && interp.last_key_index != 13);
    uint8_t* w = select_block_window(c);
    if (kept) {
      if (w) w[WN_STATE] |= WS_SHOWN;
      return;
    }
    int n = winreg.length;
    std::memset(valstr, terminal.fill_char, size_t(n));
    valstr[n] = '\0';
    valstr_length = uint16_t(n);
    put_window_text();
  });
}

void back_one_field() {
  if (int slot = top_return_slot()) intvar[slot] -= 1;
}

void entry_find(int mode, bool along_relation, int other_file) {
  int file = intvar[IV_CURRENT_FILE];
  const int field = intvar[IV_CURRENT_FIELD];
  const int32_t start = intvar[IV_BLOCK_START];
  if (start == 0 || start > intvar[IV_KEY_INSTRUCTION]) {
    set_error(79);
    indicator[IND_FAILED] = 1;
    return;
  }
  // 1-3
  clear_touched();
  bool was_active = record_status(file) > 1;
  bool along_path = false;
  if (along_relation && other_file != file) {
    was_active = record_status(other_file) > 1;
    windows_to_fields(0, true);
    if (!error_pending()) {
      clear_visited_files();
      if (find_relation_path(other_file, file, field, mode, true) >= 0 && !error_pending()) {
        file = other_file;
        along_path = true;
      } else {
        set_error(87);
      }
    }
  }
  if (!along_path) {
    deactivate_record(file);
    windows_to_fields(file, true);
    copy_parent_fields(file);
    db_find(file, -field, mode);
  }
  // 4-6
  indicator[IND_FAILED] = error_pending() ? 1 : 0;
  clear_touched();
  if (error_pending()) {
    if (was_active) find_again_by_number(file);
    return;
  }
  relate_file(file);
  for (int f = 1; f <= 255; ++f)
    if (visited_file(f)) entry_state.touched[f >> 3] |= uint8_t(1u << (f & 7));
  if (file == intvar[IV_OTHER_FILE]) indicator[IND_FOUND_OTHER] = 1;
}

void exec_entry_group() {
  size_t i = size_t(cmdregs.command) - 640;
  if (i < std::size(entry_group_commands)) entry_group_commands[i]();
}

}  // namespace qx
