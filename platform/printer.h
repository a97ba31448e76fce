// The DOS printer device (PRN, LPT1 to LPT3): a connection to the standard input of the print
// spooler command `lp`, started with an argument vector (never through a shell) and looked up
// along PATH (absolute directories only, never the current directory).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx::plat {

// 1 when `name` (any directory, any extension, a trailing ":") is PRN or LPT1..LPT3.
int is_printer_name(const char* name);

// Starts the spooler. Returns a handle >= 0, or -errno: -ENOENT when there is no spooler.
int printer_open();

// Sends `count` bytes to the spooler. Returns the bytes sent, or -errno (-EPIPE when the
// spooler has gone).
int64_t printer_write(int handle, const void* bytes, size_t count);

// Ends the job: the connection is closed and the spooler awaited. 0, or -EIO when the spooler
// failed.
int printer_close(int handle);

}  // namespace qx::plat
