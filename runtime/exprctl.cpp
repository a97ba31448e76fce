// The machine's jumps (operations 68-71: distances in words from the distance word, forward
// only) and the operations that carry a message send's arguments: the argument stack (73,
// 76), the message-argument register (74, 75) and the saved argument count (77, 78).
#include <cstring>

#include "lib/bytes.h"
#include "lib/memalloc.h"
#include "runtime/argstack.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"

namespace qx {

intptr_t message_argument = 0;
void* message_argument_copy = nullptr;
int message_argument_type = -1;

namespace {

// Reads the distance word; `from` receives its offset in the code's block.
int read_distance(uint32_t* from, uint16_t* distance) {
  *from = code_offset();
  return read_inline_word(distance);
}

// The integer on top, left in place; null after error 50 "STACK".
uint8_t* top_integer() { return eval_stack_operands(4); }

void forget_message_argument() {
  mem_free(&message_argument_copy);
  message_argument = 0;
  message_argument_type = -1;
}

}  // namespace

// ---- jumps ----

// Not 0: popped, and the code goes on; 0: the jump, the 0 staying as the result.
void and_jump(uint16_t) {
  uint32_t from;
  uint16_t distance;
  if (!read_distance(&from, &distance)) return;
  uint8_t* top = top_integer();
  if (!top) return;
  if (get_le32(top) != 0) eval_stack_drop(4);
  else jump_from(from, distance);
}

// Not 0: the jump, the value staying as the result; 0: popped, and the code goes on.
void or_jump(uint16_t) {
  uint32_t from;
  uint16_t distance;
  if (!read_distance(&from, &distance)) return;
  uint8_t* top = top_integer();
  if (!top) return;
  if (get_le32(top) != 0) jump_from(from, distance);
  else eval_stack_drop(4);
}

void jump_always(uint16_t) {
  uint32_t from;
  uint16_t distance;
  if (read_distance(&from, &distance)) jump_from(from, distance);
}

void jump_if_false(uint16_t) {
  uint32_t from;
  uint16_t distance;
  if (!read_distance(&from, &distance)) return;
  int32_t condition = pop_integer();
  if (!evalstk.aborted && condition == 0) jump_from(from, distance);
}

// ---- arguments of message sends ----

void push_argument_op(uint16_t) { push_argument(); }

void message_argument_op(uint16_t) {
  int32_t value = pop_integer();
  forget_message_argument();
  message_argument = value;
}

// The value on top is taken off into a copy whose address the register holds (the handler of
// the send may grow or reuse the stack). Its size follows the type the operation before left:
// a string is its text with a zero byte, a number or date 12 bytes, a real 8, anything else
// a 32-bit integer.
void message_address_op(uint16_t) {
  forget_message_argument();
  int type = machine.last_type;
  uint32_t size = type == VT_STRING ? valstr_length + 1u
                  : type == VT_NUMBER || type == VT_DATE ? 12u
                  : type == VT_REAL ? 8u : 4u;
  uint8_t* copy = nullptr;
  mem_alloc(&copy, size);
  if (type == VT_STRING) {
    if (!string_on_top()) {
      mem_free(&copy);
      return;
    }
    if (copy) std::memcpy(copy, valstr, size);
    pop_string();
  } else {
    uint8_t value[12];
    if (size == 12) pop_number(value);
    else if (size == 8) {
      double x = pop_real();
      std::memcpy(value, &x, 8);
    } else {
      int32_t x = pop_integer();
      std::memcpy(value, &x, 4);
    }
    if (copy) std::memcpy(copy, value, size);
  }
  message_argument_copy = copy;
  message_argument = reinterpret_cast<intptr_t>(copy);
  message_argument_type = copy ? type : -1;
}

void push_string_argument(uint16_t) {
  if (!string_on_top()) return;
  acc.type = VT_STRING;
  push_argument();
  pop_string();
}

void save_argument_count(uint16_t) {
  push_integer(arg_count);
  arg_count = 0;
}

void restore_argument_count(uint16_t) {
  int32_t count = pop_integer();
  if (!evalstk.aborted) arg_count = count;
}

}  // namespace qx
