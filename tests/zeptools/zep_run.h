// Running the word-processor tools from tests: with standard input from a text, or in a
// pseudo-terminal that is fed keys step by step. Both give the exit code and the output.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/runprog.h"

namespace qx::test {

struct ZepRun {
  int status = -1;  // exit code; -1 when the program did not end by itself
  std::string out;
};

inline std::string zep_bin(const std::string& program) { return program_path(program); }

inline long long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Runs `argv` in `dir` with `input` on standard input and output and errors captured together.
// `fsize_limit` bounds the size of the files the program writes.
inline ZepRun zep_run_piped(const std::string& dir, std::vector<std::string> argv, const std::string& input,
                            long fsize_limit = -1) {
  RUN_OPTIONS_T options;
  options.input = input;
  options.file_size_limit = fsize_limit;
  options.merge_error = true;
  PROGRAM_RUN_T p = run_program(argv, dir, options);
  return ZepRun{p.code, p.out};
}

// Runs `argv` in `dir` on a pseudo-terminal and types `steps` one after the other, pausing
// between them so that a lone Esc is read as Esc. Ends the program after `limit_ms`.
inline ZepRun zep_run_pty(const std::string& dir, std::vector<std::string> argv,
                          const std::vector<std::string>& steps, int limit_ms = 10000,
                          long fsize_limit = -1) {
  ZepRun r;
  struct winsize ws = {25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return r;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (fsize_limit >= 0) {
      signal(SIGXFSZ, SIG_DFL);  // the program itself must turn the limit into a write error
      struct rlimit l;
      getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = rlim_t(fsize_limit);
      setrlimit(RLIMIT_FSIZE, &l);
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  long long start = now_ms(), next = start + 150;
  size_t step = 0;
  bool done = false;
  int st = 0;
  while (!done) {
    long long t = now_ms();
    if (t - start > limit_ms) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return r;
    }
    if (step < steps.size() && t >= next) {
      const std::string& s = steps[step++];
      if (write(master, s.data(), s.size()) < 0) {}
      next = t + 120;
    }
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) r.out.append(buf, size_t(n));
    }
    pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) done = true;
  }
  // What the program wrote last.
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, size_t(n));
  }
  close(master);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  return r;
}

// "" when `a` and `b` are equal, else where they first differ (a cmp-style report).
inline std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  char text[120];
  if (i >= a.size() || i >= b.size())
    std::snprintf(text, sizeof text, "sizes differ: %zu and %zu", a.size(), b.size());
  else
    std::snprintf(text, sizeof text, "differ at offset 0x%zX: 0x%02X and 0x%02X", i,
                  unsigned((unsigned char)a[i]), unsigned((unsigned char)b[i]));
  return text;
}

// Key sequences as an xterm sends them.
namespace keys {
inline const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
inline const std::string kEnd = "\x1b[F", kDel = "\x1b[3~", kEsc = "\x1b";
inline std::string f(int n) {  // F1..F10
  static const char* const seq[10] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
                                      "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return seq[n - 1];
}
}  // namespace keys

}  // namespace qx::test
