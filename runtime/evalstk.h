// The evaluation stack of the expression machine: one heap block of 4096..65535 bytes that
// grows, moving the registered pointers into it, as values and compiled code need room; the
// string stack (the topmost string in valstr, deeper ones spilled into the block); and the
// reserve and slot access that method calls use to keep their state on it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr uint32_t EVAL_STACK_MIN = 4096;
constexpr uint32_t EVAL_STACK_MAX = 65535;
constexpr uint32_t EVAL_STACK_SLACK = 1000;  // ensure_eval_stack keeps more than this free
constexpr uint32_t EVAL_STACK_GROWTH = 2048;

struct EVAL_STACK_T {
  uint8_t* base = nullptr;  // the block (registered pointers follow it when it moves)
  uint32_t size = 0;        // bytes of the block
  uint32_t top = 0;         // bytes in use
  uint32_t entry_top = 0;   // top when the running expression began: nothing pops below it
  uint16_t string_depth = 0;  // strings on the machine; the topmost is in valstr
  uint8_t aborted = 0;      // the running expression has ended early (abort_expression)
};
extern EVAL_STACK_T evalstk;

// Creates the stack (EVAL_STACK_MIN bytes) and registers the machine's code pointer with the
// pointer registry. A failed allocation leaves error 10 pending; the first ensure_eval_stack
// tries again.
void init_eval_stack();

// Makes sure that more than EVAL_STACK_SLACK + n bytes are free: when fewer are, the block
// grows to size + n - free + 2048 bytes (at least 4096, at most 65535), the registered
// pointers into it following. 0 when done (also when the block is already as large as it may
// be), 1 when the allocation failed (error 10).
int ensure_eval_stack(uint32_t n);

// 1 when n more bytes fit above the top, growing the block when need be; else error 57, the
// running expression ends (abort_expression) and 0.
int eval_stack_room(uint32_t n);

// Reserves n bytes, rounded up to a multiple of 4, above the top and returns the former depth
// in 4-byte words. No room: error 57, nothing reserved (the former depth is still returned).
int32_t eval_stack_reserve(uint32_t n);
// Sets the top to `depth` words (the reset that matches eval_stack_reserve). A depth beyond
// the block is refused.
void eval_stack_set_depth(int32_t depth);
// The address of word `index` of the block, null outside it. Valid until the block grows.
uint8_t* eval_stack_slot(int32_t index);

// ---- typed values: integers and indicators 4 bytes, numbers and dates 12, reals 8 ----
// A push without room is error 57; a pop below the entry top is error 50 "STACK". Both end
// the running expression; a failed pop gives 0.

void push_integer(int32_t value);
void push_number(const uint8_t* number);
void push_real(double value);
int32_t pop_integer();
void pop_number(uint8_t* number);
double pop_real();

// The address of the top `bytes` of the stack (the operands of an operation that works in
// place), or null with error 50 "STACK" when fewer lie above the entry top.
uint8_t* eval_stack_operands(uint32_t bytes);
// Drops `bytes` from the top. REQUIRES: eval_stack_operands(bytes) succeeded.
inline void eval_stack_drop(uint32_t bytes) { evalstk.top -= bytes; }

// Error 50 with the detail "STACK" and the end of the running expression.
void stack_fault();

// ---- strings ----

// Before a new string is produced: when a string is on the machine, valstr goes onto the
// stack (its bytes padded to a multiple of 4, then its 4-byte length); the depth grows by 1.
void spill_string();
// Drops the top string: the depth goes down by 1, and the string below (when there is one)
// comes back from the stack into valstr. At depth 0: error 50 "STACK".
void pop_string();

struct STRING_REF_T {
  const char* text;  // zero-terminated
  uint16_t length;
};
// For operations on two or three strings: the string below the top, removed from the stack
// and used in place (its bytes stay valid until the next push or growth), or valstr itself
// when it is the only string; the depth goes down by 1. At depth 0: error 50 "STACK" and the
// empty text.
STRING_REF_T pop_string_ref();

// The longest string valstr may hold: the maximum string length, at most its buffer size - 1.
uint32_t string_limit();

}  // namespace qx
