// The exit-handler registry: what must be put back before the process ends (the terminal's
// modes above all) runs on a normal exit, on a fatal stop and on SIGTERM or SIGHUP. SIGINT and
// SIGQUIT never stop a program: Ctrl-C and Ctrl-Break reach it as keys. Critical sections
// keep a termination signal from cutting a run of writes short (a record with its keys, a
// block split with its parent, a file replacement).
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

// Ignores SIGINT, SIGQUIT, SIGPIPE and SIGXFSZ (a write past the file-size limit then fails
// with EFBIG like any other write error); on SIGTERM and SIGHUP runs the exit handlers and
// ends the process by the same signal, at once outside a critical section, else when the
// outermost one is left. Also registers run_exit_handlers with atexit. Safe to call more
// than once.
void install_signal_handling();

// For programs whose Ctrl-C is a way out when no raw terminal turns it into a key (the ZEP
// tools): SIGINT ends the process as SIGTERM does. REQUIRES: install_signal_handling first.
void end_on_interrupt_signal();

// Ends the process with `code` after running the exit handlers (and the atexit functions).
[[noreturn]] void exit_process(int code);

// Enters a critical section; sections nest. Async-signal-safe.
void critical_enter();

// Leaves one; when the outermost is left and a termination signal arrived meanwhile, the
// process ends by it (exit handlers first) and this call does not return.
void critical_leave();

// The nesting depth (0 outside every section).
int critical_depth();

// The signal remembered inside the current sections, 0 when none.
int termination_pending();

// A critical section for the lifetime of the object.
class CRITICAL_GUARD_T {
 public:
  CRITICAL_GUARD_T() { critical_enter(); }
  ~CRITICAL_GUARD_T() { critical_leave(); }
  CRITICAL_GUARD_T(const CRITICAL_GUARD_T&) = delete;
  CRITICAL_GUARD_T& operator=(const CRITICAL_GUARD_T&) = delete;
};

}  // namespace qx::plat
