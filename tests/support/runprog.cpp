// The program runner of the tests: fork, the child's standard streams on pipes, execve.
#include "tests/support/runprog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace qx::test {

namespace {

std::vector<std::string> environment_for(const RUN_OPTIONS_T& o) {
  std::vector<std::string> env;
  if (!o.replace_environment)
    for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& e : o.environment) {
    // The name keeps its '=', so "PATH=/bin" replaces an inherited "PATH=..." but leaves
    // "PATHEXT=..." alone. Of two entries with the same name, the later one wins.
    std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(env, [&](const std::string& x) { return x.rfind(name, 0) == 0; });
    env.push_back(e);
  }
  return env;
}

}  // namespace

std::string program_path(const std::string& name) {
  const char* bin = std::getenv("QX_BIN");
  return std::string(bin ? bin : ".") + "/" + name;
}

PROGRAM_RUN_T run_program(const std::vector<std::string>& argv, const std::string& dir,
                          const RUN_OPTIONS_T& o) {
  PROGRAM_RUN_T r;
  if (argv.empty()) return r;
  int in[2], out[2], err[2];
  // Close-on-exec drops the raw pipe ends at execve, while the copies made by dup2 lack the flag
  // and stay open. If the program kept a write end of its own input, it would never see that input
  // end.
  if (pipe2(in, O_CLOEXEC) != 0) return r;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
  // Built before the fork: the pointer arrays below refer to the strings in argv and env, so both
  // must stay unchanged until execve.
  std::vector<std::string> env = environment_for(o);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    // A directory that cannot be entered and a failed execve both show up as exit code 127, not as
    // -1.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    if (o.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_DFL);  // the program itself must turn the limit into a write error
      struct rlimit l;
      getrlimit(RLIMIT_FSIZE, &l);
      l.rlim_cur = rlim_t(o.file_size_limit);
      setrlimit(RLIMIT_FSIZE, &l);
    }
    if (o.stack_limit > 0) {
      struct rlimit l;
      getrlimit(RLIMIT_STACK, &l);
      l.rlim_cur = rlim_t(o.stack_limit);
      setrlimit(RLIMIT_STACK, &l);
    }
    dup2(in[0], 0);
    dup2(out[1], 1);
    // When merged, nothing is written to the err pipe: its reader sees the end once execve has
    // closed it, and r.err stays empty.
    dup2(o.merge_error ? out[1] : err[1], 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  // With a write end still open in the parent, read would never return 0 and the loop below would
  // not finish.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The input is written while the output is read, so that neither side can block the other.
  size_t written = 0;
  int in_fd = in[1];
  if (o.input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // poll reports room for some bytes, not for the whole input; a blocking write of a long text
    // could stall here while the child waits for its output to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  // A program may end without reading its input; the write then fails with -1 instead of a signal
  // ending the test process. The setting stays in force for the whole process.
  signal(SIGPIPE, SIG_IGN);
  int fds[2] = {out[0], err[0]};
  std::string* sinks[2] = {&r.out, &r.err};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeout_ms);
  bool killed = false;
  while (fds[0] >= 0 || fds[1] >= 0) {
    int wait_ms = -1;
    if (o.timeout_ms > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      wait_ms = int(left.count());
    }
    struct pollfd p[3];
    int n = 0;
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
    if (in_fd >= 0) p[n++] = {in_fd, POLLOUT, 0};
    if (poll(p, nfds_t(n), wait_ms) < 0 && errno != EINTR) break;
    for (int k = 0; k < n; ++k) {
      if (!p[k].revents) continue;
      if (p[k].fd == in_fd) {
        ssize_t w = write(in_fd, o.input.data() + written, o.input.size() - written);
        if (w > 0) written += size_t(w);
        if (w < 0 || written == o.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      for (int i = 0; i < 2; ++i) {
        if (p[k].fd != fds[i]) continue;
        char buf[4096];
        ssize_t got = read(fds[i], buf, sizeof buf);
        if (got > 0) {
          sinks[i]->append(buf, size_t(got));
        } else if (got == 0 || errno != EINTR) {
          close(fds[i]);
          fds[i] = -1;
        }
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  for (int fd : fds)
    if (fd >= 0) close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal or by the timeout keeps the initial -1.
  if (WIFEXITED(status) && !killed) r.code = WEXITSTATUS(status);
  return r;
}

}  // namespace qx::test
