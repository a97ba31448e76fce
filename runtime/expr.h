// The expression machine: code of 16-bit words with inline operands, ended by a zero word,
// run over the evaluation stack through a 323-entry opcode table (groups 1-31 by value-type
// column, single operations 32-98). Expressions of the compiled program, stored expressions
// of its data area and text compiled at run time all run here.
#pragma once
#include <cstdint>

namespace qx {

// Code of the machine lives in one of two blocks: the program's data area (stored
// expressions) or the evaluation stack (text compiled at run time).
enum CODE_REGION : uint8_t { REGION_NONE = 0, REGION_DATA = 1, REGION_STACK = 2 };

struct MACHINE_T {
  uint8_t* code = nullptr;   // the next code word (registered with the pointer registry)
  CODE_REGION region = REGION_NONE;
  uint32_t limit = 0;        // the code may not pass this offset of its block
  uint16_t word = 0;         // the code word being run
  uint8_t last_type = 3;     // the value type the last operation left on top
};
extern MACHINE_T machine;

// 1 while an expression sends a message or calls a user function (the method call keeps
// altstr and its registers on the evaluation stack then).
extern uint16_t in_expression;

// The message-argument register: the first argument of the next message send (an integer,
// or the address of a copy of a value that stays valid until that send returns); cleared by
// each send.
extern intptr_t message_argument;

// Runs the code at `code` (inside the data area or the evaluation stack) and leaves its
// result in the accumulator. Code outside both blocks, a code word without a handler, or an
// inline operand or jump that leaves the code's block is error 50 (the code word in decimal
// as detail); a stack that is not back at its entry top at the end (no other error pending,
// no stop) is error 50 "STACK"; no room for the stack is error 57; too little machine stack
// left for another nested run, or more nested runs than the fixed bound, is error 89 and the
// stop flag. Nested runs save and restore the
// code pointer, its block and the string depth.
void eval_expression(const uint8_t* code);

// Ends the running expression: the code pointer goes to a zero word and the accumulator is
// emptied (string of length 0, integer 0, type string).
void abort_expression();

// Around a send or a user function made by an expression: the in-expression flag is set, and
// the commands that run there start expressions of their own level (the bound on nested runs
// counts afresh); the end puts the caller's level back.
struct CALL_LEVEL_T {
  uint32_t depth;
  uint32_t runs;
  uint16_t in_expression;
};
CALL_LEVEL_T begin_call_from_expression();
void end_call_from_expression(const CALL_LEVEL_T& level);

// Runs the stored expression whose code begins at data-area byte `offset`; returns the value
// type it left in the accumulator. An offset outside the data area is error 50.
int run_stored_expression(uint32_t offset);

// Fills the interpreter's hooks of the expression machine and compiler: the evaluation
// stack's start, stored expressions (storage class 12) and the compile step of text_to_value.
void install_expression_hooks();

}  // namespace qx
