// The file the .VLD store is read and written through, and its two byte-offset operations.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

struct VLD_FILE_T {
  int handle = -1;  // handle of the file seam
};

// Reads `n` bytes at `offset`; true when all were read.
bool vld_file_read(VLD_FILE_T* file, void* buffer, size_t n, uint32_t offset);
// Writes `n` bytes at `offset`; true when all were written.
bool vld_file_write(VLD_FILE_T* file, const void* buffer, size_t n, uint32_t offset);

}  // namespace qx
