// Resource limits on Linux (RLIMIT_NOFILE).
#include "platform/proclimit.h"

#include <sys/resource.h>

#include <cerrno>

namespace qx::plat {

// Reads and sets the soft RLIMIT_NOFILE and leaves the hard limit alone; an unlimited soft limit
// reads as -1.
long open_file_limit() {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return -1;
  return r.rlim_cur == RLIM_INFINITY ? -1 : long(r.rlim_cur);
}

int set_open_file_limit(long count) {
  struct rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return -errno;
  rlim_t want = rlim_t(count);
  // Asking for 5000 under a hard limit of 4096 sets 4096 instead of failing.
  if (r.rlim_max != RLIM_INFINITY && want > r.rlim_max) want = r.rlim_max;
  r.rlim_cur = want;
  return setrlimit(RLIMIT_NOFILE, &r) == 0 ? 0 : -errno;
}

}  // namespace qx::plat
