// The exit-handler registry: what must be put back before the process ends (the terminal's
// modes above all) runs on a normal exit, on a fatal stop and on SIGTERM or SIGHUP. SIGINT and
// SIGQUIT never stop a program: Ctrl-C and Ctrl-Break reach it as keys.
#pragma once

namespace qx::plat {

using EXIT_HANDLER = void (*)();

// Registers `handler`; handlers run once each, the last registered first. Registering the
// same handler twice keeps one entry. At most 32 handlers; a 33rd is refused (returns 0).
// REQUIRES: a handler uses only async-signal-safe calls (write, tcsetattr, ...), since it may
// run from a signal handler.
int add_exit_handler(EXIT_HANDLER handler);

// Removes `handler` when registered.
void remove_exit_handler(EXIT_HANDLER handler);

// Runs every registered handler that has not run yet, newest first, and forgets them.
// Called by atexit, by the termination signals and by every exit path of the programs.
void run_exit_handlers();

// Ignores SIGINT, SIGQUIT and SIGPIPE; on SIGTERM and SIGHUP runs the exit handlers and ends
// the process by the same signal. Also registers run_exit_handlers with atexit. Safe to call
// more than once.
void install_signal_handling();

// Ends the process with `code` after running the exit handlers (and the atexit functions).
[[noreturn]] void exit_process(int code);

}  // namespace qx::plat
