// Standard input, output and error on Linux, with interrupted calls resumed.
#include "platform/stdstream.h"

#include <unistd.h>

#include <cerrno>

namespace qx::plat {

// Moves bytes directly between the caller and descriptors 0 to 2, with no buffer of its own, so
// output still held by stdio can appear after bytes written here later.
int read_stdin_byte(unsigned char* byte) {
  for (;;) {
    ssize_t n = ::read(0, byte, 1);
    if (n >= 0) return int(n);
    if (errno != EINTR) return -errno;
  }
}

int stdin_is_terminal() { return isatty(0) ? 1 : 0; }

static int write_all(int fd, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = ::write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    // If 4 of 10 bytes were taken, the next turn offers the remaining 6.
    p += n;
    count -= size_t(n);
  }
  return 0;
}

int write_stdout(const void* bytes, size_t count) { return write_all(1, bytes, count); }
int write_stderr(const void* bytes, size_t count) { return write_all(2, bytes, count); }

}  // namespace qx::plat
