// The evaluation stack's block and its growth, typed pushes and pops checked against the room
// and the entry top, and the string stack over valstr.
#include "runtime/evalstk.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/ptrreg.h"
#include "runtime/expr.h"
#include "runtime/interp.h"

namespace qx {

// Numbers, spilled strings and freshly compiled code words share one byte block, and top marks
// where the next of them goes. Pushes first ask eval_stack_room for space and pops ask
// eval_stack_operands whether enough lies above entry_top; either one ends the running expression
// when the answer is no. Growth replaces the block, so an address into it goes stale unless its
// variable is in the pointer registry. While string_depth is above 0, the block holds one string
// fewer than it counts, because the topmost is in valstr.
EVAL_STACK_T evalstk;

namespace {

uint32_t padded(uint32_t n) { return (n + 3) & ~3u; }

// The machine's code pointer follows the block whenever it moves (code compiled at run time
// lives on it).
void register_code_pointer() {
  static bool registered = false;
  if (registered) return;
  pointer_registry_add(reinterpret_cast<void**>(&machine.code));
  // Counts as registered only when the registry's first entry is this variable; after a failed
  // add, the next init or growth tries again.
  registered = pointer_registry && pointer_registry->variable == reinterpret_cast<void**>(&machine.code);
}

// 1 when n more bytes fit above the top after growing the block when need be.
int room_for(uint32_t n) {
  if (evalstk.base && evalstk.size - evalstk.top >= n + EVAL_STACK_SLACK + 1) return 1;
  ensure_eval_stack(n);
  // At the size cap the slack cannot be kept, so here the bare n bytes are enough. The check is
  // needed because ensure_eval_stack also returns 0 when it could not grow.
  return evalstk.base && int64_t(evalstk.size) - evalstk.top >= int64_t(n);
}

}  // namespace

void init_eval_stack() {
  register_code_pointer();
  if (!evalstk.base && mem_alloc(&evalstk.base, EVAL_STACK_MIN)) evalstk.size = EVAL_STACK_MIN;
  evalstk.top = evalstk.entry_top = 0;
  evalstk.string_depth = 0;
}

int ensure_eval_stack(uint32_t n) {
  int64_t free = int64_t(evalstk.size) - evalstk.top;
  if (evalstk.base && free - int64_t(n) > EVAL_STACK_SLACK) return 0;
  // This equals top + n + 2048: with size 4096, top 3000 and n 200, free is 1096, and 896 left
  // over is not above the slack, so want is 5248.
  int64_t want = int64_t(evalstk.size) + n - free + EVAL_STACK_GROWTH;
  if (want > EVAL_STACK_MAX) want = EVAL_STACK_MAX;
  if (want < EVAL_STACK_MIN) want = EVAL_STACK_MIN;
  if (evalstk.base && want <= int64_t(evalstk.size)) return 0;
  register_code_pointer();
  uint8_t* block = nullptr;
  if (!mem_alloc(&block, size_t(want))) return 1;
  if (evalstk.base) {
    std::memcpy(block, evalstk.base, evalstk.top);
    // Registered pointers are moved while the old block still exists. Only the bytes below top
    // were copied, so text of a popped string does not survive growth.
    pointer_registry_moved(evalstk.base, block, evalstk.size);
    mem_free(&evalstk.base);
  }
  evalstk.base = block;
  evalstk.size = uint32_t(want);
  return 0;
}

int eval_stack_room(uint32_t n) {
  if (room_for(n)) return 1;
  set_error(57);
  abort_expression();
  return 0;
}

int32_t eval_stack_reserve(uint32_t n) {
  int32_t depth = int32_t(evalstk.top / 4);
  // The size test comes first because padded would wrap to a small number for an n near the 32-bit
  // limit. Unlike eval_stack_room, a failure here does not end the expression.
  if (n > EVAL_STACK_MAX || !room_for(padded(n))) {
    set_error(57);
    return depth;
  }
  evalstk.top += padded(n);
  return depth;
}

void eval_stack_set_depth(int32_t depth) {
  if (depth < 0 || int64_t(depth) * 4 > evalstk.size) return;
  evalstk.top = uint32_t(depth) * 4;
}

uint8_t* eval_stack_slot(int32_t index) {
  if (!evalstk.base || index < 0 || int64_t(index) * 4 + 4 > evalstk.size) return nullptr;
  return evalstk.base + uint32_t(index) * 4;
}

void stack_fault() {
  set_error(50);
  set_error_detail("STACK");
  abort_expression();
}

uint8_t* eval_stack_operands(uint32_t bytes) {
  // The first test keeps the unsigned subtraction from wrapping when top is below entry_top.
  if (evalstk.top < evalstk.entry_top || evalstk.top - evalstk.entry_top < bytes) {
    stack_fault();
    return nullptr;
  }
  return evalstk.base + evalstk.top - bytes;
}

// ---- typed values ----

void push_integer(int32_t value) {
  if (!eval_stack_room(4)) return;
  put_le32(evalstk.base + evalstk.top, uint32_t(value));
  evalstk.top += 4;
}

void push_number(const uint8_t* number) {
  if (!eval_stack_room(12)) return;
  std::memcpy(evalstk.base + evalstk.top, number, 12);
  evalstk.top += 12;
}

void push_real(double value) {
  if (!eval_stack_room(8)) return;
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  put_le64(evalstk.base + evalstk.top, bits);
  evalstk.top += 8;
}

int32_t pop_integer() {
  uint8_t* p = eval_stack_operands(4);
  if (!p) return 0;
  evalstk.top -= 4;
  return get_le32s(p);
}

void pop_number(uint8_t* number) {
  uint8_t* p = eval_stack_operands(12);
  if (!p) {
    std::memset(number, 0, 12);
    return;
  }
  std::memcpy(number, p, 12);
  evalstk.top -= 12;
}

double pop_real() {
  uint8_t* p = eval_stack_operands(8);
  if (!p) return 0;
  evalstk.top -= 8;
  uint64_t bits = get_le64(p);
  double x;
  std::memcpy(&x, &bits, 8);
  return x;
}

// ---- strings ----

uint32_t string_limit() {
  uint32_t limit = max_string_length;
  if (acc_string_size && limit > acc_string_size - 1) limit = acc_string_size - 1;
  return limit;
}

void spill_string() {
  // The first string stays in valstr and only raises the depth. A later one of 5 bytes takes 12:
  // the text, 3 zeros and the length, which lies last so that a pop can find the start from the
  // top. Without room the depth stays as it was.
  if (evalstk.string_depth > 0) {
    uint32_t n = valstr_length;
    if (!eval_stack_room(padded(n) + 4)) return;
    uint8_t* p = evalstk.base + evalstk.top;
    std::memcpy(p, valstr, n);
    std::memset(p + n, 0, padded(n) - n);
    put_le32(p + padded(n), n);
    evalstk.top += padded(n) + 4;
  }
  ++evalstk.string_depth;
}

namespace {

// Removes the topmost spilled string from the stack; its bytes stay in place above the top.
// Null with error 50 "STACK" when the top does not hold one above the entry top.
uint8_t* take_spilled(uint32_t* length) {
  uint8_t* p = eval_stack_operands(4);
  if (!p) return nullptr;
  uint32_t n = get_le32(p);
  // Bounding n first keeps padded from overflowing when the top word is not really a length.
  if (n > EVAL_STACK_MAX || padded(n) + 4 > evalstk.top - evalstk.entry_top) {
    stack_fault();
    return nullptr;
  }
  evalstk.top -= padded(n) + 4;
  *length = n;
  return evalstk.base + evalstk.top;
}

}  // namespace

void pop_string() {
  if (evalstk.string_depth == 0) {
    stack_fault();
    return;
  }
  --evalstk.string_depth;
  if (evalstk.string_depth == 0) return;
  uint32_t n = 0;
  uint8_t* p = take_spilled(&n);
  if (p) set_valstr(reinterpret_cast<const char*>(p), n);
}

STRING_REF_T pop_string_ref() {
  if (evalstk.string_depth == 0) {
    stack_fault();
    return {"", 0};
  }
  --evalstk.string_depth;
  // The last string is still in valstr, since lowering the depth to 0 leaves its text alone.
  if (evalstk.string_depth == 0) return {valstr, valstr_length};
  uint32_t n = 0;
  uint8_t* p = take_spilled(&n);
  if (!p) return {"", 0};
  if (n > string_limit()) n = string_limit();
  // The terminator lands on padding or, for a length such as 4, on the stored length word, which
  // has already been read.
  p[n] = 0;
  return {reinterpret_cast<const char*>(p), uint16_t(n)};
}

}  // namespace qx
