// The process's standard streams as the core services use them: console input read byte by
// byte (with line editing done above this layer) and plain output of bytes.
#pragma once
#include <cstddef>

namespace qx::plat {

// Reads one byte from standard input into *byte. Returns 1, 0 at the end of input, or -errno.
int read_stdin_byte(unsigned char* byte);

// 1 when standard input is a terminal.
int stdin_is_terminal();

// Writes `count` bytes to standard output, retrying short writes. Returns 0, or -errno.
int write_stdout(const void* bytes, size_t count);

// Writes `count` bytes to the standard error stream. Returns 0, or -errno.
int write_stderr(const void* bytes, size_t count);

}  // namespace qx::plat
