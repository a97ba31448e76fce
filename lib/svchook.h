// Hooks through which the core services reach pieces that live in other modules: the console
// hand-back and the stops of the start-up module, the screen driver's character output and
// the interpreter's stop request. Each hook holds a minimal default until its owner fills it.
#pragma once

namespace qx {

// Hands the console back to the terminal before a stop (the screen module fills it).
// Default: nothing (no console has been taken).
extern void (*console_restore_hook)();

// The start-up module's fatal stop (pending error shown, shut-down, exit code 223).
// Default: exit code 223 at once.
extern void (*fatal_exit_hook)();

// The internal-error stop with its check text. Default: "Internal Error! ==> " and the text
// on the standard error stream, exit code 1.
extern void (*internal_error_hook)(const char* check_text);

// Writes one character through the current screen driver. Default: the byte on standard output.
extern void (*screen_put_char_hook)(int c);

// Asks the interpreter to stop the running compiled program. Default: nothing.
extern void (*stop_program_hook)();

// Calls fatal_exit_hook; exits with code 223 should it return.
[[noreturn]] void call_fatal_exit();

// Calls internal_error_hook; exits with code 1 should it return.
[[noreturn]] void call_internal_error(const char* check_text);

}  // namespace qx
