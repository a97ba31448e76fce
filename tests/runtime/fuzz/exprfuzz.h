// The start of the expression fuzz targets: a console fake, the heap, the interpreter's
// state with the expression hooks and the evaluation stack, once per process.
#pragma once
#include "lib/heap.h"
#include "platform/console.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/start.h"

namespace qx::fuzz {

inline void start_expressions() {
  static bool started = [] {
    (new plat::FakeConsole)->install();  // kept to the end: the console's state outlives it
    heap_init();
    init_interpreter_state();
    install_expression_hooks();
    init_eval_stack();
    return true;
  }();
  (void)started;
}

}  // namespace qx::fuzz
