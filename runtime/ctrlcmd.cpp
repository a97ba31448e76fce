// Command group 1, the control commands: one handler per command word 64 to 76.
#include <cstring>
#include <iterator>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/errtrap.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"
#include "runtime/runloop.h"

namespace qx {

namespace {

int32_t operand1_integer() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  return acc.integer;
}

// 64: the stop flag; outside a nested run the chain options are cleared as well.
void cmd_stop() {
  interp.stop = 1;
  if (interp.nesting_depth == 0) interp.chain_options = 0;
}

void cmd_goto() { cmdregs.pc = operand1_integer(); }

void cmd_gosub() { gosub(operand1_integer()); }

// 67: back to the instruction after the last GOSUB, or to operand 1's label when its value
// word is not 0; the key-label depth and the error-handler depth are cleared when they equal
// the depth returned from. A depth whose slot lies outside the variables is error 97.
void cmd_return() {
  int32_t d = intvar[IV_RETURN_DEPTH];
  int64_t slot = int64_t(IV_RETURN_DEPTH) + d;
  if (slot < 0 || slot >= INT_VARIABLES) {
    set_error(97);
    return;
  }
  if (d == intvar[IV_KEY_LABEL_DEPTH]) intvar[IV_KEY_LABEL_DEPTH] = 0;
  if (d == interp.handler_depth) interp.handler_depth = 0;
  cmdregs.pc = intvar[slot];
  intvar[IV_RETURN_DEPTH] = int32_t(int64_t(d) - 1);
  if (cmdregs.op1[0] | cmdregs.op1[1]) cmdregs.pc = operand1_integer();
}

void cmd_trace() { interp.trace = interp.trace ? 0 : 1; }

// 69: operand 1 becomes the command line, operand 2 is ORed into the chain options.
void cmd_chain() {
  load_operand_as(cmdregs.op1, VT_STRING);
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  std::memcpy(command_line, valstr, valstr_length < COMMAND_LINE_SIZE - 1 ? valstr_length : COMMAND_LINE_SIZE - 1);
  load_operand_as(cmdregs.op2, VT_INTEGER);
  interp.chain_options = uint16_t(interp.chain_options | uint16_t(acc.integer));
  interp.stop = 1;
}

void cmd_key_waiting() { indicator[IND_KEY_WAITING] = uint8_t(hook_poll_key_event() & 0xFF); }

// 71: the program's own error with operand 2, cut to 40 characters, as its detail.
void cmd_error() {
  int32_t number = operand1_integer();
  load_operand_as(cmdregs.op2, VT_STRING);
  set_error(number);
  set_error_detail(valstr, 40);
}

void cmd_clear_error() {
  clear_error_line();
  indicator[IND_ERROR_TRAPPED] = 0;
}

void cmd_run_program() {
  load_operand_as(cmdregs.op1, VT_STRING);
  cut_valstr_255();
  std::memcpy(altstr, valstr, size_t(valstr_length) + 1);
  altstr_length = valstr_length;
  load_operand_as(cmdregs.op2, VT_INTEGER);
  if (runtime_hooks.run_subprogram) runtime_hooks.run_subprogram(altstr, acc.integer);
}

void cmd_set_option() { interp.option_word |= uint32_t(1) << (operand1_integer() & 31); }
void cmd_clear_option() { interp.option_word &= ~(uint32_t(1) << (operand1_integer() & 31)); }

void cmd_on_error() {
  if (error_pending()) trap_error(operand1_integer());
}

const COMMAND_HANDLER control_commands[] = {
    cmd_stop,           // 64 stop
    cmd_goto,           // 65 goto label
    cmd_gosub,          // 66 gosub label
    cmd_return,         // 67 return [label]
    cmd_trace,          // 68 trace on/off
    cmd_chain,          // 69 chain command line, options
    cmd_key_waiting,    // 70 key waiting -> indicator 123
    cmd_error,          // 71 error number, text
    cmd_clear_error,    // 72 clear error
    cmd_run_program,    // 73 run program, mode
    cmd_set_option,     // 74 set option bit
    cmd_clear_option,   // 75 clear option bit
    cmd_on_error,       // 76 on error label
};

}  // namespace

void exec_control_command() {
  size_t i = size_t(cmdregs.command) - 64;
  if (i < std::size(control_commands)) control_commands[i]();
}

}  // namespace qx
