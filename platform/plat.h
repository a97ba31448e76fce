// Process-wide set-up of the platform layer, run first by every program's main.
#pragma once

#include <string>

namespace qx::plat {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file opened later
// lands on a standard stream.
void ensure_standard_descriptors();

// Masks every floating-point exception: a real division by zero or an overflow gives an
// infinity or a NaN, never a trap.
void mask_float_exceptions();

// The current directory as an absolute Linux path with every link resolved. 0 or -errno.
int current_directory(std::string* out);

// `name` (a DOS or Linux name, resolved as the file seam resolves it) as an absolute path
// with every link resolved. 0 or -errno (-ENOENT when it does not exist).
int real_path(const char* name, std::string* out);

// The directory of the running executable, as an absolute path. 0 or -errno.
int executable_directory(std::string* out);
// The running executable's absolute path (/proc/self/exe). 0 or -errno.
int executable_path(std::string* out);

// Gives SIGINT and SIGQUIT their default dispositions back.
void restore_interrupt_keys();

// Ignores SIGXFSZ, so that a write past the file-size limit (ulimit -f) fails with EFBIG like
// any other write error instead of ending the process. For programs that set no other
// dispositions (install_signal_handling does it too).
void ignore_file_size_signal();

}  // namespace qx::plat
