// The swap file of the virtual block store: created exclusively with mode 0600 in a given
// directory under a unique name and unlinked at once, so that nothing is left behind however
// the program ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qx::plat {

// Creates the file in `directory` (a DOS or Linux name; empty = the current directory).
// Returns a handle >= 0, or -errno (-EMFILE when no descriptor is left, -ENAMETOOLONG for a
// directory name that does not fit). *name receives the name it was created under.
int swap_create(const char* directory, std::string* name);

// Reads or writes `count` bytes at `offset`: the bytes transferred, or -errno.
int64_t swap_read(int handle, void* buffer, size_t count, int64_t offset);
int64_t swap_write(int handle, const void* buffer, size_t count, int64_t offset);

void swap_close(int handle);

}  // namespace qx::plat
