// The swap file on Linux: mkostemp in the directory, unlinked as soon as it exists.
#include "platform/swapfile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace qx::plat {

// Keeps a temporary file that has no name and lives through its descriptor alone. swap_create
// hands out that descriptor, reads and writes go to explicit offsets, and the disk space is freed
// when the last reference is closed. It uses the Linux file table directly, whatever table
// file_ops() returns.
int swap_create(const char* directory, std::string* name) {
  std::string dir = ".";
  if (directory && *directory) {
    if (int rc = linux_file_ops().resolve(directory, &dir); rc < 0) return rc;
  }
  std::string pattern = dir + "/qxswapXXXXXX";
  // PATH_MAX counts the terminator, hence >=.
  if (pattern.size() >= PATH_MAX) return -ENAMETOOLONG;
  // mkostemp() writes the unique letters over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkostemp(buffer.data(), O_CLOEXEC);  // mode 0600, created exclusively
  if (fd < 0) return -errno;
  unlink(buffer.data());
  // The name has already left the directory and cannot be used to open the file again.
  if (name) *name = buffer.data();
  return fd;
}

int64_t swap_read(int handle, void* buffer, size_t count, int64_t offset) {
  return linux_file_ops().read_at(handle, buffer, count, offset);
}

int64_t swap_write(int handle, const void* buffer, size_t count, int64_t offset) {
  return linux_file_ops().write_at(handle, buffer, count, offset);
}

void swap_close(int handle) { ::close(handle); }

}  // namespace qx::plat
