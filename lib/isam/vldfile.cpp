// Byte-offset reads and writes of the .VLD store through the file seam.
#include "lib/isam/vldfile.h"

#include "platform/files.h"

namespace qx {

bool vld_file_read(VLD_FILE_T* file, void* buffer, size_t n, uint32_t offset) {
  return plat::file_ops().read_at(file->handle, buffer, n, offset) == int64_t(n);
}

bool vld_file_write(VLD_FILE_T* file, const void* buffer, size_t n, uint32_t offset) {
  return plat::file_ops().write_at(file->handle, buffer, n, offset) == int64_t(n);
}

}  // namespace qx
