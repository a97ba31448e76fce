// Integer, key-map and system variables and indicator references: the value word of a class-8
// operand decides which table is read or written.
#include "runtime/intvar.h"

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/lock.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "runtime/chantab.h"
#include "runtime/interp.h"

namespace qx {

namespace {

// Selector 2: the byte variables 0xA000 + i.
int32_t byte_variable(int i) {
  switch (i) {
    case 0: return lock_all_count;
    case 1: return err_state.pending;
    case 2: return terminal.date_flags;
    case 3: return uint8_t(screen.last_col);
    case 4: return uint8_t(screen.last_row);
    default: return 0;
  }
}

// Selector 4: the word variables 0xC000 + i, sign-extended.
int32_t word_variable(int i) {
  switch (i) {
    case 0: return int16_t(err_state.number);
    case 1: return int16_t(screen.attribute);
    case 2: return int16_t(screen.clear_attribute);
    case 3: return file_pool_status;
    case 4: return int16_t(max_string_length);
    case 5: return current_input_slot;
    case 6: return current_output_slot;
    // The run time's last operating-system error: the extended code of the last critical error.
    case 7: return int16_t(err_state.dos_ext_error);
    default: return 0;
  }
}

}  // namespace

int32_t read_system_variable(uint16_t v) {
  int selector = (v >> 12) & 7, index = v & 0xFFF;
  if (v < SYSTEM_VARIABLE_FIRST) return 0;
  if (selector == 2) return byte_variable(index);
  if (selector == 4) return word_variable(index);
  return 0;
}

int32_t load_integer_variable(uint16_t v) {
  if (v < INT_VARIABLES) return intvar[v];
  if (v >= KEY_MAP_FIRST && v <= KEY_MAP_LAST) return key_logical(uint16_t(v & 0x1FFF));
  if (v >= SYSTEM_VARIABLE_FIRST) return read_system_variable(v);
  return 0;
}

void store_integer_variable(uint16_t v, int32_t value) {
  if (v < INT_VARIABLES) {
    intvar[v] = value;
    return;
  }
  if (v >= KEY_MAP_FIRST && v <= KEY_MAP_LAST && value >= KN_BASE &&
      value < KN_BASE + LOGICAL_KEYS) {
    logical_key_table[value - KN_BASE] = uint16_t(v & 0x7FFF);
    return;
  }
  set_error(91);
}

int32_t load_indicator(uint16_t reference) {
  uint8_t byte = indicator[reference & 0x7F];
  if (reference & 0x80) return byte == 0 ? 1 : 0;
  return byte;
}

void store_indicator(uint16_t number, int32_t value) {
  if (number >= INDICATORS) {
    set_error(91);
    return;
  }
  indicator[number] = value != 0 ? 1 : 0;
}

}  // namespace qx
