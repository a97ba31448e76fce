// Process-wide set-up of the platform layer.
#include "platform/plat.h"

#include <fcntl.h>
#include <fenv.h>
#include <signal.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace qx::plat {

// Adjusts descriptors, floating-point traps and signal dispositions for the whole process, and
// answers questions about paths. The functions share no state and depend on no order among
// themselves, but filling descriptors 0 to 2 protects only files opened after it. The path queries
// write *out only when they return 0.
void ensure_standard_descriptors() {
  // A descriptor 0..2 that is closed would be the next one open() returns, and a database file
  // must never land there: fill the gaps with /dev/null.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int n = open("/dev/null", O_RDWR);
    if (n < 0) return;
    // The lower numbers are filled by now and open() takes the lowest free one, so n normally
    // equals fd and must then stay open.
    if (n != fd) {
      dup2(n, fd);
      close(n);
    }
  }
}

void mask_float_exceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
  feclearexcept(FE_ALL_EXCEPT);
}

void restore_interrupt_keys() {
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

int current_directory(std::string* out) {
  char* p = realpath(".", nullptr);
  if (!p) return -errno;
  *out = p;
  free(p);
  return 0;
}

int executable_directory(std::string* out) {
  char buf[PATH_MAX];
  // readlink() adds no terminator; one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return n < 0 ? -errno : -ENOENT;
  buf[n] = '\0';
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  // "/usr/bin/tool" gives "/usr/bin"; for "/tool" the slash is at 0 and the root itself is the
  // answer.
  if (slash == std::string::npos) return -ENOENT;
  *out = slash == 0 ? "/" : path.substr(0, slash);
  return 0;
}

int real_path(const char* name, std::string* out) {
  std::string resolved;
  if (int rc = file_ops().resolve(name, &resolved); rc < 0) return rc;
  char* p = realpath(resolved.c_str(), nullptr);
  if (!p) return -errno;
  *out = p;
  free(p);
  return 0;
}

int executable_path(std::string* out) {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n < 0) return -errno;
  // readlink() cuts a long path without an error, so a full buffer cannot be told from a truncated
  // one and is refused.
  if (size_t(n) >= sizeof buffer) return -ENAMETOOLONG;
  out->assign(buffer, size_t(n));
  return 0;
}

}  // namespace qx::plat
