// The process's resource limits that the core services depend on: the number of file
// descriptors it may hold open.
#pragma once

namespace qx::plat {

// The soft limit on open descriptors, or -1 when unknown.
long open_file_limit();

// Sets the soft limit on open descriptors (at most the hard limit). 0, or -errno.
int set_open_file_limit(long count);

}  // namespace qx::plat
