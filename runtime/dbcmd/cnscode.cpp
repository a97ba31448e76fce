// Constraint code: the text compiled at the top of the evaluation stack, its words copied into
// a block of their own (a 32-bit byte count, then the words) and the stack given back; each
// run copies the words back onto the stack, where the machine runs code, for the run's length.
#include "runtime/dbcmd/cnscode.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/interp.h"

namespace qx {

namespace {
constexpr size_t CODE_LENGTH_SIZE = 4;
}

uint8_t* compile_constraint_code(const char* text) {
  if (error_pending()) return nullptr;
  if (!evalstk.base) init_eval_stack();
  if (!evalstk.base) return nullptr;
  uint32_t start = evalstk.top;
  compile_expression(text, VT_INDICATOR);
  uint8_t* block = nullptr;
  if (!error_pending()) {
    uint32_t bytes = emitted_words * 2;
    if (mem_alloc(&block, CODE_LENGTH_SIZE + bytes)) {
      put_le32(block, bytes);
      std::memcpy(block + CODE_LENGTH_SIZE, evalstk.base + start, bytes);
    }
  }
  evalstk.top = start;
  return block;
}

int run_constraint_code(const uint8_t* code) {
  if (error_pending()) return 0;
  uint32_t bytes = get_le32(code);
  uint32_t room = (bytes + 3) & ~3u;
  if (!eval_stack_room(room)) return 0;
  uint32_t start = evalstk.top;
  std::memcpy(evalstk.base + start, code + CODE_LENGTH_SIZE, bytes);
  std::memset(evalstk.base + start + bytes, 0, room - bytes);
  evalstk.top = start + room;
  eval_expression(evalstk.base + start);
  evalstk.top = start;
  if (error_pending()) return 0;
  return acc.integer != 0 ? 1 : 0;
}

}  // namespace qx
