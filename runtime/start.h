// QXRUN's start-up of the interpreter (module start): the library start-up, the accumulators,
// the virtual byte stack, the argument stack, the integer variables, the command line, the
// devices, the channel table, the field editor's terminating keys, the evaluation stack and
// the object system.
#pragma once
#include <cstddef>
#include <string>

#include "lib/dmdsetup.h"

namespace qx {

// The arguments joined by main, kept across the library start-up (which empties the
// command-line buffer) until runtime_start copies them back.
extern char joined_arguments[COMMAND_LINE_SIZE];

// The run time's own path, for the graphics commands (empty when the system gives none).
extern std::string run_time_path;

// The whole start-up in its order. Allocation failures are internal-error stops (exit 1).
void runtime_start();

// Steps 2 to 4 of the start-up: valstr and altstr of 2048 bytes, the byte stack, maximum
// string length 2047, the argument stack of 128 slots, all integer variables cleared and
// 125 to 127 taken from the run-time record. Also the hooks of the library that the
// interpreter fills (the stop request, the window manager's allocation). Needs the heap.
void init_interpreter_state();

}  // namespace qx
