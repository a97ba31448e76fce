// Work files of the restructure and the emptying, and the block copy that puts a temporary
// file in place of an original on another directory or drive.
#include "qxfutil/rebuild.h"

#include <vector>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "platform/files.h"
#include "qxfutil/mhooks.h"

namespace qx {

std::string with_extension(const std::string& name, const char* extension) {
  std::string t = name;
  size_t dot = t.find_last_of('.');
  size_t slash = t.find_last_of("/\\:");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) t.resize(dot);
  return t + extension;
}

int create_work_file(DBFILE_T* f, const std::string& name) {
  if (!set_file_block_name(f, name.c_str())) return 255;
  int h = plat::file_ops().open(name.c_str(), plat::OPEN_READ_WRITE | plat::OPEN_CREATE |
                                                  plat::OPEN_EXCLUSIVE | plat::OPEN_PRIVATE,
                                nullptr);
  if (h < 0) return 255;
  f->mode = plat::OPEN_READ_WRITE;  // a reopen by the pool must not create it again
  file_pool_register(f, h);
  f->opened = 1;
  return 0;
}

int copy_file(const char* source, const char* destination) {
  DBFILE_T src, dst;
  std::vector<uint8_t> block(COPY_BLOCK_SIZE);
  if (dbfile_open(&src, source)) {
    set_error(75);
    set_error_detail(source);
    return 1;
  }
  if (dbfile_create(&dst, destination)) {
    dbfile_close(&src);
    clear_error();
    set_error(4115);
    set_error_detail(destination);
    return 1;
  }
  uint8_t status = 255;
  int64_t remaining = file_size(&src, &status);
  if (status) remaining = 0;
  restructure_progress(PROGRESS_TOTAL, long(remaining / int64_t(COPY_BLOCK_SIZE)));
  while (!error_pending() && remaining > 0) {
    restructure_progress(PROGRESS_STEP);
    size_t count = remaining >= int64_t(COPY_BLOCK_SIZE) ? COPY_BLOCK_SIZE : size_t(remaining);
    uint32_t at = uint32_t(remaining - int64_t(count));
    int st = 255;
    if (dbfile_read_at(&src, block.data(), count, at, &st) != count || st) {
      set_error(4116);
      set_error_detail(source);
    } else if (dbfile_write_at(&dst, block.data(), count, at)) {
      set_error(4117);
      set_error_detail(destination);
    }
    remaining = at;
  }
  if (!error_pending()) restructure_progress(PROGRESS_DONE);
  bool was = error_pending();
  dbfile_close(&src);
  if (dbfile_close(&dst) && !was) {
    set_error(4117);
    set_error_detail(destination);
  }
  return error_pending() ? 1 : 0;
}

}  // namespace qx
