// Command group 2, the moves: a value from operand 1 to operand 2 in a given type, and the
// counters with their limit.
#include <iterator>

#include "lib/errstat.h"
#include "runtime/commands.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

void move_string() { move_operand(VT_STRING); }
void move_number() { move_operand(VT_NUMBER); }
void move_integer() { move_operand(VT_INTEGER); }
void move_date() { move_operand(VT_DATE); }
void move_real() { move_operand(VT_REAL); }

void move_own_type() {
  int type = load_operand(cmdregs.op1);
  store_operand(cmdregs.op2, type);
}

// Operand 1 counts by delta (an argument-stack slot, else the integer variable its value word
// names, wrapping in 32 bits); indicator 122 tells whether it passed operand 2.
void count(int delta) {
  decode_operand(cmdregs.op1);
  if (decoded.storage_class == SC_ARG_SLOT) {
    load_operand_as(cmdregs.op1, VT_INTEGER);
    acc.integer = int32_t(uint32_t(acc.integer) + uint32_t(delta));
    acc.integer2 = acc.integer;
    store_operand(cmdregs.op1, VT_INTEGER);
  } else {
    int32_t v = uint16_t(decoded.value);
    if (v >= INT_VARIABLES) {
      set_error(91);
      return;
    }
    intvar[v] = int32_t(uint32_t(intvar[v]) + uint32_t(delta));
    acc.integer2 = intvar[v];
  }
  int32_t counter = acc.integer2;
  load_operand_as(cmdregs.op2, VT_INTEGER);
  bool passed = delta > 0 ? counter > acc.integer : counter < acc.integer;
  indicator[IND_COUNTER] = passed ? 1 : 0;
}

void increment() { count(1); }
void decrement() { count(-1); }

using MOVE_HANDLER = void (*)();

const MOVE_HANDLER move_commands[] = {
    move_string,    // 128 as a string
    move_number,    // 129 as a number
    move_integer,   // 130 as an integer
    increment,      // 131 increment, limit
    move_date,      // 132 as a date
    move_real,      // 133 as a real
    move_own_type,  // 134 in operand 1's own type
    decrement,      // 135 decrement, limit
};

}  // namespace

void move_operand(int type) {
  load_operand_as(cmdregs.op1, type);
  store_operand(cmdregs.op2, type);
}

void exec_move_command() {
  size_t i = size_t(cmdregs.command) - 128;
  if (i < std::size(move_commands)) move_commands[i]();
}

}  // namespace qx
