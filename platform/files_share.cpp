// DOS share modes between programs over the file tables' byte-range locks: the writer mark of
// every open for writing and the deny-write mark, on bytes that no format ever locks.
#include <cerrno>

#include "platform/files.h"

namespace qx::plat {

namespace {

// A file system without byte-range locks shares as DOS without SHARE did: everything passes.
// So does a write-only handle, which cannot hold the (read) writer mark: the database files
// are opened for reading and writing; write-only opens are the tools' output files.
bool cannot_lock(int rc) {
  return rc == -ENOLCK || rc == -EOPNOTSUPP || rc == -EINVAL || rc == -EBADF;
}

}  // namespace

int claim_share_mode(int handle, unsigned flags,
                     int (*lock)(int handle, int64_t offset, int64_t length, int kind, int wait)) {
  if (!(flags & OPEN_WRITE)) return 0;
  if (flags & OPEN_DENY_WRITE) {
    int rc = lock(handle, SHARE_DENY_WRITE_BYTE, 1, LK_WRITE, 0);
    if (cannot_lock(rc)) return 0;
    if (rc != 0) return -EACCES;  // another program holds the file with deny-write
    // No other description may hold the writer mark; once that is known this open takes its
    // own (shared) mark, since it writes as well.
    rc = lock(handle, SHARE_WRITER_BYTE, 1, LK_WRITE, 0);
    if (rc != 0 && !cannot_lock(rc)) {
      lock(handle, SHARE_DENY_WRITE_BYTE, 1, LK_UNLOCK, 0);
      return -EACCES;
    }
    lock(handle, SHARE_WRITER_BYTE, 1, LK_READ, 0);
    return 0;
  }
  // The writer mark first, then the test of the deny byte: of a writer and a deny-write open
  // racing, at least one sees the other.
  int rc = lock(handle, SHARE_WRITER_BYTE, 1, LK_READ, 0);
  if (cannot_lock(rc)) return 0;
  if (rc == 0) {
    rc = lock(handle, SHARE_DENY_WRITE_BYTE, 1, LK_READ, 0);
    if (rc == 0) {
      lock(handle, SHARE_DENY_WRITE_BYTE, 1, LK_UNLOCK, 0);
      return 0;
    }
    if (cannot_lock(rc)) return 0;
  }
  lock(handle, SHARE_WRITER_BYTE, 1, LK_UNLOCK, 0);
  return -EACCES;
}

}  // namespace qx::plat
