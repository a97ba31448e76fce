// The printer pipe on Linux: a socket pair whose one end is the spooler's standard input, so
// that a spooler that dies gives EPIPE on send() instead of a SIGPIPE.
#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/envtab.h"
#include "platform/files.h"

// Feeds print data to an `lp` child through a socket and keeps track of each job by its
// descriptor. printer_open finds the program, spawns it and records descriptor and pid in `jobs`;
// printer_write sends on that descriptor without consulting the list; printer_close finds the pid
// there, closes the socket and collects the child's status. A handle is therefore good from
// printer_open until its one printer_close.
extern char** environ;

namespace qx::plat {

namespace {

// One running spooler: the parent's end of the socket and the child to reap. An entry exists only
// after a successful spawn.
struct PRINT_JOB_T {
  int fd;
  pid_t pid;
};
std::vector<PRINT_JOB_T> jobs;

std::string find_spooler() {
  const char* path = get_env("PATH");
  std::string s = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(':', start);
    if (end == std::string::npos) end = s.size();
    std::string dir = s.substr(start, end - start);
    // The last entry ends at size(), which pushes start past it and stops the loop:
    // "/usr/bin:/bin" has 13 characters, so start goes 0, 9, 14.
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;  // never the current directory
    std::string candidate = dir + "/lp";
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

}  // namespace

int is_printer_name(const char* name) {
  const char* d = dos_device_name(name);
  return d && (std::strcmp(d, "PRN") == 0 || std::strncmp(d, "LPT", 3) == 0);
}

int printer_open() {
  std::string spooler = find_spooler();
  if (spooler.empty()) return -ENOENT;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -errno;
  shutdown(sv[0], SHUT_RD);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 0 loses close-on-exec, while both original ends keep it. A child that
  // inherited sv[0] would hold its own input open and not see its end.
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char arg0[] = "lp";
  char* argv[] = {arg0, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, spooler.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this end too, send() would not report EPIPE after the spooler's death.
  close(sv[1]);
  // posix_spawn() returns the error number itself; errno is not used.
  if (rc != 0) {
    close(sv[0]);
    return -rc;
  }
  jobs.push_back({sv[0], pid});
  return sv[0];
}

int64_t printer_write(int handle, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = send(handle, p + done, count - done, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already sent win over the error: if 300 of 1000 went out, 300 is returned and the
      // failure is left for a later call to meet.
      return done ? int64_t(done) : -errno;
    }
    done += size_t(n);
  }
  return int64_t(done);
}

int printer_close(int handle) {
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].fd != handle) continue;
    pid_t pid = jobs[i].pid;
    jobs.erase(jobs.begin() + long(i));
    // Closing comes before waiting: `lp` reads until the end of its input, so the opposite order
    // would leave both sides waiting for each other.
    close(handle);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -EIO;
  }
  return -EBADF;
}

}  // namespace qx::plat
