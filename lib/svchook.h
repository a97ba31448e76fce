// Hooks through which the core services reach pieces that live above them: the interpreter's
// stop request; and the console hand-back and process end of the heap's damage stops.
#pragma once

namespace qx {

// Asks the interpreter to stop the running compiled program. Default: nothing.
extern void (*stop_program_hook)();

// Hands the console back to the terminal (before a stop's message is written).
void console_hand_back();

// Ends the process with `code` after the exit handlers (the heap's damage stops).
[[noreturn]] void stop_with_code(int code);

}  // namespace qx
