// The entry command in its five steps and the key-label step after every input.
#include "runtime/entry.h"

#include "lib/errstat.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/keytab.h"
#include "runtime/cmdloop.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

ENTRY_STATE_T entry_state;

namespace {

constexpr int KEY_INDICATORS = 100;  // indicator 100 + n for key index n = 1..19
constexpr int LAST_LABELLED_KEY = 19;
constexpr int IV_OTHER_FILE = 8;     // the other file of an entry find along a relation
constexpr int IV_KEY_INSTRUCTION = 19;
constexpr int IV_FIND_LABEL = 38;    // the label after an automatic find
constexpr int IND_FIND_ALWAYS = 10, IND_FOUND_OTHER = 9;

bool window_class(uint8_t storage_class) {
  return storage_class == SC_WINDOW_TEXT || storage_class == SC_WINDOW_NUMBER ||
         storage_class == SC_WINDOW_REAL;
}

// The keys after which a key label that changed the return depth counts as having handled
// a find-required window.
bool leaving_key_index(int k) {
  switch (k) {
    case 3: case 6: case 7: case 8: case 13: case 14: case 15: case 18: return true;
    default: return false;
  }
}

}  // namespace

void forget_entry_command() { entry_state.command = 0; }

int record_active() { return record_status(entry_state.file) > 1; }

void key_label_jump(int key) {
  int old = interp.last_key_index;
  intvar[IV_KEY_INSTRUCTION] = cmdregs.current;
  intvar[IV_LAST_KEY] = key;
  if (old >= 0 && old <= LAST_LABELLED_KEY) indicator[KEY_INDICATORS + old] = 0;
  int index = key >= KN_BASE && key < KN_BASE + 256 ? key - KN_BASE : 0;
  intvar[IV_KEY_INDEX] = index;
  interp.last_key_index = index;
  if (index < 1 || index > LAST_LABELLED_KEY) return;
  indicator[KEY_INDICATORS + index] = 1;
  if (intvar[IV_KEY_LABEL_DEPTH] != 0) return;
  int32_t own = intvar[IV_KEY_LABELS + index];
  if (own) {
    gosub(own);
    intvar[IV_KEY_LABEL_DEPTH] = intvar[IV_RETURN_DEPTH];
  }
  // The any-key label runs first: its RETURN continues in the key's own label.
  if (int32_t any = intvar[IV_KEY_LABELS]; any) {
    gosub(any);
    if (!own) intvar[IV_KEY_LABEL_DEPTH] = intvar[IV_RETURN_DEPTH];
  }
}

void exec_entry_command() {
  const uint16_t flags = cmdregs.command;
  // 1: the entry file and field, and where this input began.
  decode_operand(cmdregs.op1);
  const int file = decoded.file, field = decoded.field;
  const bool same_field = file == intvar[IV_CURRENT_FILE] && field == intvar[IV_CURRENT_FIELD];
  intvar[IV_CURRENT_FILE] = file;
  intvar[IV_CURRENT_FIELD] = field;
  entry_state.file = file;
  entry_state.field = field;
  entry_state.return_depth = intvar[IV_RETURN_DEPTH];
  entry_state.command = cmdregs.current;
  entry_state.label_depth = intvar[IV_KEY_LABEL_DEPTH];

  // 2: the window, and whether its input is skipped.
  decode_operand(cmdregs.op2);
  const int type = decoded.value_type;
  int32_t window = decoded.value;
  if (!window_class(decoded.storage_class)) {
    load_operand_as(cmdregs.op2, VT_INTEGER);
    window = acc.integer;
  }
  select_window(window);
  bool own_skip = (flags & EC_NO_INPUT) || (!same_field && (flags & EC_NO_INPUT_ACTIVE) && record_active());
  bool skip = own_skip || interp.entry_skip;
  const uint8_t* r = current_window_record();
  if (skip && r && (r[WN_OPTIONS] & 0x04)) {
    get_window_text();
    if (valstr_length == 0) {
      skip = own_skip = false;
      interp.entry_skip = 0;
    }
  }

  // 3: the input, or Enter for a skipped window.
  if (skip) {
    key_label_jump(KN_ENTER);
  } else {
    edit_window(type);
    if (err_state.line_marked) clear_error_line();
  }

  // 4: the automatic find after Enter.
  bool find_failed = false;
  if ((flags & EC_AUTO_FIND) && interp.last_key_index == 1 &&
      (file == intvar[IV_OTHER_FILE] || indicator[IND_FIND_ALWAYS] || !indicator[IND_FOUND_OTHER])) {
    entry_find(flags & EC_FIND_GE ? FIND_GE : FIND_EQ, false, 0);
    if (error_pending()) {
      find_failed = true;
      clear_error();
    } else if (intvar[IV_FIND_LABEL]) {
      gosub(intvar[IV_FIND_LABEL]);
    } else {
      display_entry_block();
    }
  }

  // 5: a window that needs a record is entered again until one is found or active. A window
  // that its own bits skip would repeat without a key: its error 90 is handled and the
  // program goes on.
  if (flags & EC_FIND_REQUIRED) {
    bool label_handled = leaving_key_index(interp.last_key_index) &&
                         intvar[IV_RETURN_DEPTH] != entry_state.return_depth;
    if (!label_handled && !(!find_failed && record_active())) {
      set_error(90);
      interp.entry_skip = 0;
      if (!own_skip) {
        intvar[IV_RETURN_DEPTH] = entry_state.return_depth;
        intvar[IV_KEY_LABEL_DEPTH] = entry_state.label_depth;
        cmdregs.pc = cmdregs.current;
      }
    }
  }
}

}  // namespace qx
