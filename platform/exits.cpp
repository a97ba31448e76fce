// The exit-handler registry, the signal dispositions every program of the system runs with,
// and the critical sections that hold a termination back until a run of writes is complete.
#include "platform/exits.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qx::plat {

namespace {

constexpr int MAX_HANDLERS = 32;
// Slots are claimed atomically so that a signal arriving while one is added sees either the
// old or the new list, never a torn entry.
std::atomic<EXIT_HANDLER> handlers[MAX_HANDLERS];
std::atomic<bool> installed{false};

// Critical sections: the depth and the termination signal held back (0 none). Both are
// lock-free atomics, so the signal handler may read and write them.
std::atomic<int> depth{0};
std::atomic<int> held_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Ends the process by `sig` after the exit handlers, so that the parent sees how it ended.
// Only async-signal-safe calls: it runs from the signal handler as well.
[[noreturn]] void end_by_signal(int sig) {
  run_exit_handlers();
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  // Inside the handler the signal is blocked: unblocked, the raise takes effect at once.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void on_termination_signal(int sig) {
  if (depth.load() > 0) {
    int none = 0;
    held_signal.compare_exchange_strong(none, sig);  // the first one counts
    return;
  }
  end_by_signal(sig);
}

void set_termination_handler(int sig) {
  struct sigaction term {};
  term.sa_handler = on_termination_signal;
  sigemptyset(&term.sa_mask);
  sigaddset(&term.sa_mask, SIGTERM);
  sigaddset(&term.sa_mask, SIGHUP);
  sigaddset(&term.sa_mask, SIGINT);
  sigaction(sig, &term, nullptr);
}

void run_at_exit() { run_exit_handlers(); }

}  // namespace

int add_exit_handler(EXIT_HANDLER handler) {
  if (!handler) return 0;
  for (auto& h : handlers)
    if (h.load() == handler) return 1;
  for (auto& h : handlers) {
    EXIT_HANDLER empty = nullptr;
    if (h.compare_exchange_strong(empty, handler)) return 1;
  }
  return 0;
}

void remove_exit_handler(EXIT_HANDLER handler) {
  for (auto& h : handlers) {
    EXIT_HANDLER expected = handler;
    h.compare_exchange_strong(expected, nullptr);
  }
}

void run_exit_handlers() {
  for (int i = MAX_HANDLERS - 1; i >= 0; --i) {
    EXIT_HANDLER h = handlers[i].exchange(nullptr);
    if (h) h();
  }
}

void install_signal_handling() {
  if (installed.exchange(true)) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGQUIT, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  set_termination_handler(SIGTERM);
  set_termination_handler(SIGHUP);
  std::atexit(run_at_exit);
}

void end_on_interrupt_signal() { set_termination_handler(SIGINT); }

void exit_process(int code) {
  run_exit_handlers();
  std::exit(code);
}

void critical_enter() { depth.fetch_add(1); }

void critical_leave() {
  // A signal that comes after the depth reached 0 ends the process itself; one that came
  // before is held and is taken here.
  if (depth.fetch_sub(1) != 1) return;
  int sig = held_signal.exchange(0);
  if (sig != 0) end_by_signal(sig);
}

int critical_depth() { return depth.load(); }

int termination_pending() { return held_signal.load(); }

}  // namespace qx::plat
