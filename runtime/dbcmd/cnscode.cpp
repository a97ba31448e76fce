// Constraint code through the interpreter's compile-and-run hook: the block keeps the text,
// which each run compiles and evaluates as an indicator expression.
#include "runtime/dbcmd/cnscode.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"

namespace qx {

uint8_t* compile_constraint_code(const char* text) {
  char* block = nullptr;
  if (!mem_strdup(&block, text)) return nullptr;
  return reinterpret_cast<uint8_t*>(block);
}

int run_constraint_code(const uint8_t* code) {
  if (!runtime_hooks.compile_and_run) {
    set_error(54);
    return 0;
  }
  runtime_hooks.compile_and_run(reinterpret_cast<const char*>(code), VT_INDICATOR);
  if (error_pending()) return 0;
  return acc.integer != 0 ? 1 : 0;
}

}  // namespace qx
