// Hooks through which the core services reach pieces that live in other modules: the screen
// driver's character output and the interpreter's stop request. Each hook holds a minimal
// default until its owner fills it.
#pragma once

namespace qx {

// Writes one character through the current screen driver. Default: the byte on standard output.
extern void (*screen_put_char_hook)(int c);

// Asks the interpreter to stop the running compiled program. Default: nothing.
extern void (*stop_program_hook)();

// Hands the console back to the terminal (before a stop's message is written).
void console_hand_back();

// Ends the process with `code` after the exit handlers (the heap's damage stops).
[[noreturn]] void stop_with_code(int code);

}  // namespace qx
