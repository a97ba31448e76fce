// The exit-handler registry and the signal dispositions every program of the system runs with.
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

void on_termination_signal(int sig) {
  run_exit_handlers();
  // End by the same signal, so that the parent sees how the program ended.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  raise(sig);
  _exit(128 + sig);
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
  struct sigaction term {};
  term.sa_handler = on_termination_signal;
  sigemptyset(&term.sa_mask);
  sigaddset(&term.sa_mask, SIGTERM);
  sigaddset(&term.sa_mask, SIGHUP);
  sigaction(SIGTERM, &term, nullptr);
  sigaction(SIGHUP, &term, nullptr);
  std::atexit(run_at_exit);
}

void exit_process(int code) {
  run_exit_handlers();
  std::exit(code);
}

}  // namespace qx::plat
