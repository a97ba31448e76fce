// The process seam: running another program and waiting for it, and replacing the running
// program by another. Programs start from an argument vector, never from a command text that
// this layer would split; a child starts with every signal at its default disposition and
// none blocked, whatever the parent ignores or holds back. Tests install a fake that records
// what would have run.
#pragma once
#include <string>
#include <vector>

namespace qx::plat {

struct PROCESS_OPS_T {
  // Starts `path` with the arguments `argv` (argv[0] the program's own name) and waits for it
  // to end. `quiet_stderr` non-zero gives the child /dev/null as its standard error; the
  // parent's descriptors are never changed. Returns the child's exit status (0..255), 128 +
  // the number of the signal that ended it, or -1 when it could not be started.
  // REQUIRES: argv is not empty.
  int (*spawn_wait)(const char* path, const std::vector<std::string>& argv, int quiet_stderr);

  // Replaces the running program by `path` with `argv`; every signal gets its default
  // disposition and none stays blocked. Returns only when that fails: -errno.
  // REQUIRES: argv is not empty; the caller has given the console back.
  int (*replace_with)(const char* path, const std::vector<std::string>& argv);
};

// The table in use (the Linux one unless a test installed another).
const PROCESS_OPS_T& process_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_process_ops(const PROCESS_OPS_T* ops);
const PROCESS_OPS_T& linux_process_ops();

// A process table for tests: records every start and answers with the status it is given.
class FakeProcesses {
 public:
  struct CALL_T {
    std::string path;
    std::vector<std::string> argv;
    int quiet_stderr = 0;
    bool exec = false;
  };

  FakeProcesses();
  ~FakeProcesses();
  FakeProcesses(const FakeProcesses&) = delete;
  FakeProcesses& operator=(const FakeProcesses&) = delete;
  void install();
  void uninstall();

  std::vector<CALL_T> calls;
  int status = 0;          // what spawn_wait returns
  int exec_result = -2;    // what exec returns: a failure (-ENOENT)
};

}  // namespace qx::plat
