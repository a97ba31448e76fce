// Method calls and user functions in their seven steps, with the machine-stack check that
// stands where the original had none.
#include "runtime/methcall.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "platform/stackroom.h"
#include "runtime/argstack.h"
#include "runtime/cmdloop.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"

namespace qx {

namespace {

constexpr int IV_MESSAGE = 88;
constexpr uint32_t SAVED_HEAD = 8;  // second integer register, command group, altstr length

}  // namespace

void check_nested_call_stack() {
  if (plat::stack_room() >= NESTED_CALL_STACK_MARGIN) return;
  clear_error();
  set_error(89);
  fatal_exit();
}

void call_method(int message, int32_t label) {
  if (interp.stop == 1) return;
  check_nested_call_stack();

  // 2 (first, so that nothing runs without room): altstr and the registers on the stack.
  const bool from_expression = in_expression != 0;
  int32_t depth = 0;
  if (from_expression) {
    const uint32_t n = SAVED_HEAD + altstr_length + 1u;
    const uint32_t top = evalstk.top;
    depth = eval_stack_reserve(n);
    uint8_t* p = evalstk.top != top ? eval_stack_slot(depth) : nullptr;
    if (!p) {
      if (!error_pending()) set_error(57);
      return;
    }
    put_le32(p, uint32_t(acc.integer2));
    put_le16(p + 4, cmdregs.group);
    put_le16(p + 6, altstr_length);
    std::memcpy(p + SAVED_HEAD, altstr, size_t(altstr_length) + 1);
  }

  // 1: the method's frame.
  const uint8_t stop_before = interp.stop;
  interp.stop = 0;
  const int32_t saved_message = intvar[IV_MESSAGE];
  if (message != 0) intvar[IV_MESSAGE] = message;
  const COMMAND_REGS_T caller = cmdregs;
  const int64_t target = label < 0 ? -int64_t(label) : int64_t(label);
  cmdregs.pc = int32_t(target > INT32_MAX ? INT32_MAX : target);
  push_frame(0);
  in_expression = 0;  // the method's own commands are not inside the caller's expression

  // 3: the error label by variable 101.
  const int32_t saved_label = intvar[IV_ERROR_LABEL], saved_mode = intvar[IV_ERROR_LABEL_MODE];
  if (saved_mode == 1) intvar[IV_ERROR_LABEL] = -1;
  else if (saved_mode == 2) intvar[IV_ERROR_LABEL] = 0;
  if (error_pending()) indicator[IND_ERROR_TRAPPED] = 1;

  // 4-5
  run_commands();
  intvar[IV_ERROR_LABEL] = saved_label;
  intvar[IV_ERROR_LABEL_MODE] = saved_mode;
  if (interp.stop == 2) {
    interp.stop = stop_before;
    load_operand(cmdregs.op1);  // the method return's operand 1 is the result
  }

  // 6: the caller's instruction, and from an expression altstr and the stack as they were.
  cmdregs = caller;
  cmdregs.record = instruction_record(cmdregs.current);
  err_state.current_line = int16_t(cmdregs.current);
  if (from_expression) {
    if (const uint8_t* p = eval_stack_slot(depth)) {
      acc.integer2 = int32_t(get_le32(p));
      cmdregs.group = get_le16(p + 4);
      uint32_t n = get_le16(p + 6);
      if (n > string_limit()) n = string_limit();  // a smaller maximum since the call
      std::memcpy(altstr, p + SAVED_HEAD, n);
      altstr[n] = '\0';
      altstr_length = uint16_t(n);
    }
    eval_stack_set_depth(depth);
  }
  in_expression = 0;

  // 7
  pop_frame();
  intvar[IV_MESSAGE] = saved_message;
}

intptr_t call_user_function(int32_t label) {
  if (interp.stop == 1) return 0;
  call_method(0, label);
  if (interp.stop == 1) return 0;
  if (acc.type == VT_STRING) return reinterpret_cast<intptr_t>(valstr);
  if (acc.type == VT_INTEGER) return acc.integer;
  return 0;
}

void install_user_function_hook() { runtime_hooks.call_user_function = call_user_function; }

}  // namespace qx
