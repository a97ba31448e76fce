// Children on Linux: posix_spawn with the signal defaults and an empty mask, waited for with
// waitpid; the replacement with execve after the same resets.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

// Starts programs with default signal handling, either as a child that is waited for or in place
// of the running process. Callers reach both through process_ops(), which follows `current_table`;
// set_process_ops() redirects that pointer. Either way the argument strings are passed as a
// null-terminated pointer array, together with the current environment.
extern char** environ;

namespace qx::plat {

namespace {

// The result points into the strings of `argv`, so these must stay alive and unchanged while it is
// used. The exec family does not write through the pointers, which is what makes the const_cast
// acceptable.
std::vector<char*> argument_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> p;
  p.reserve(argv.size() + 1);
  for (const std::string& a : argv) p.push_back(const_cast<char*>(a.c_str()));
  p.push_back(nullptr);
  return p;
}

int linux_spawn_wait(const char* path, const std::vector<std::string>& argv, int quiet_stderr) {
  if (argv.empty()) return -1;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without these flags the signal set and the mask stored above would be ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet_stderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args = argument_pointers(argv);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path, &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An exit with 3 gives 3, an end by SIGKILL (9) gives 137. A program that itself exits with 137
  // looks the same to the caller.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int linux_exec(const char* path, const std::vector<std::string>& argv) {
  if (argv.empty()) return -EINVAL;
  // Ignored signals stay ignored across execve; handled ones fall back by themselves.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa;
    if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) signal(sig, SIG_DFL);
  }
  // The signal mask survives execve as well, so a signal blocked here would stay blocked in the
  // new program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> args = argument_pointers(argv);
  execve(path, args.data(), environ);
  // Reached only when execve failed; the dispositions and the mask changed above are not put back.
  return -errno;
}

const PROCESS_OPS_T linux_table = {linux_spawn_wait, linux_exec};
// Holds the address of an installed table, not a copy, so that table must live as long as it is in
// use.
const PROCESS_OPS_T* current_table = &linux_table;

}  // namespace

const PROCESS_OPS_T& process_ops() { return *current_table; }
void set_process_ops(const PROCESS_OPS_T* ops) { current_table = ops ? ops : &linux_table; }
const PROCESS_OPS_T& linux_process_ops() { return linux_table; }

}  // namespace qx::plat
