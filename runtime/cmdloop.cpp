// The command loop over the instruction array, with the fetch, the conditions, the trace, the
// dispatch by command group and the error trap.
#include "runtime/cmdloop.h"

#include <climits>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "lib/vblock.h"
#include "runtime/entry.h"
#include "runtime/errtrap.h"
#include "runtime/indcmd.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"

namespace qx {

// Runs a program held as an array of instruction records. Each pass fetches the record at the
// program counter, tests its conditions and only then unpacks and dispatches it, the steps passing
// their results through cmdregs. The counter moves on before dispatch, so a handler jumps by
// overwriting it and gosub can save it as the return address. A pending error is trapped after
// each pass, even one whose instruction was skipped.
COMMAND_HANDLER entry_command_handler = exec_entry_command;
COMMAND_HANDLER indicator_command_handler = exec_indicator_command;

const uint8_t* instruction_record(int32_t n) {
  VARRAY_T* a = prog.code;
  if (!a || n < 0 || uint32_t(n) >= a->element_count) return nullptr;
  // In a page that starts at instruction 100, with 12-byte records, instruction 103 is read at
  // offset 36.
  if (a->current_buffer && n >= a->first_current && n <= a->last_current)
    return a->current_buffer + size_t(n - a->first_current) * a->element_size;
  return virtual_array_element(a, uint32_t(n));
}

namespace {

void trace_instruction() {
  if (runtime_hooks.message_trace_on && runtime_hooks.message_trace_on()) {
    if (runtime_hooks.trace_command) runtime_hooks.trace_command();
    return;
  }
  screen_write_string("[");
  print_long(cmdregs.current);
  screen_write_string("]");
}

}  // namespace

int fetch_command() {
  cmdregs.current = cmdregs.pc;
  err_state.current_line = int16_t(cmdregs.pc);
  if (cmdregs.pc > cmdregs.last || cmdregs.pc < 0) interp.stop = 1;
  // At INT32_MAX the counter stays put, since adding 1 would overflow a signed integer.
  if (cmdregs.pc < INT32_MAX) ++cmdregs.pc;
  if (interp.stop) return 0;
  cmdregs.record = instruction_record(cmdregs.current);
  if (!cmdregs.record) {
    interp.stop = 1;
    return 0;
  }
  return 1;
}

void unpack_command() {
  const uint8_t* r = cmdregs.record;
  cmdregs.command = get_le16(r);
  for (size_t i = 0; i < OPERAND_SIZE; ++i) {
    cmdregs.op1[i] = r[2 + i];
    cmdregs.op2[i] = r[5 + i];
  }
  cmdregs.group = uint16_t(cmdregs.command >> 6);
}

int test_indicator_condition(uint8_t condition) {
  if (condition == 0) return 1;
  // 0x85 holds while indicator 5 is 0, 0x05 while it is not.
  uint8_t value = indicator[condition & 0x7F];
  return (condition & 0x80) ? value == 0 : value != 0;
}

int test_conditions() {
  cmdregs.condition_result = 1;
  for (int i = 0; i < 3; ++i) {
    uint8_t c = cmdregs.record[8 + i];
    cmdregs.condition = c;
    if (c == 0) break;
    if (!test_indicator_condition(c)) {
      cmdregs.condition_result = 0;
      break;
    }
  }
  return cmdregs.condition_result;
}

void dispatch_command() {
  uint16_t command = cmdregs.command;
  COMMAND_HANDLER handler = nullptr;
  // The bound keeps the index inside the table: 1215 >> 6 is 18, its last entry.
  if (command < 1216) handler = command_groups[command >> 6];
  else if (command & 0x8000) handler = entry_command_handler;
  else if (command & 0x4000) handler = indicator_command_handler;
  if (handler) handler();
}

void run_commands() {
  do {
    if (fetch_command() && test_conditions()) {
      unpack_command();
      if (interp.trace) trace_instruction();
      dispatch_command();
    }
    if (error_pending()) trap_error(intvar[IV_ERROR_LABEL]);
  } while (!interp.stop);
}

void gosub(int32_t target) {
  // Widened to 64 bits so that a depth variable near INT32_MAX cannot wrap past the checks below.
  int64_t depth = int64_t(intvar[IV_RETURN_DEPTH]) + 1;
  int64_t slot = IV_RETURN_DEPTH + depth;
  if (depth > RETURN_STACK_DEPTH || slot < 0 || slot >= INT_VARIABLES) {
    set_error(97);
    return;
  }
  intvar[slot] = cmdregs.pc;
  intvar[IV_RETURN_DEPTH] = int32_t(depth);
  intvar[IV_GOSUB_ORIGIN] = cmdregs.current;
  cmdregs.pc = target;
  // The deepest permitted call has already been pushed and jumped to when its error is raised.
  if (depth == RETURN_STACK_DEPTH) set_error(97);
}

void print_long(int32_t n) {
  // Room for -2147483648 and its terminating zero.
  char text[12];
  screen_write_string(long_to_text(n, text));
}

}  // namespace qx
