// Byte I/O of the engine's database files over the platform file table: open along the
// QXPATH list with read-only fall-back, create, reads and writes at an offset with the pool's
// 0/255 status, commit and close.
#include "lib/isam/dbfile.h"

#include <cstring>
#include <string>

#include "lib/dmdsteps.h"
#include "platform/files.h"

namespace qx {

namespace {

int open_with(DBFILE_T* f, const char* name, unsigned flags) {
  if (!name || std::strlen(name) >= DBFILE_NAME_SIZE - 1) return 255;
  int read_only = 0;
  int h = plat::file_ops().open(name, flags, &read_only);
  if (h < 0) return 255;
  std::memset(f->name, 0, sizeof f->name);
  std::strncpy(f->name, name, DBFILE_NAME_SIZE - 1);
  f->handle = h;
  f->read_only = uint8_t(read_only ? 1 : 0);
  f->pin = 0;
  return 0;
}

}  // namespace

// A name without a drive or directory is looked for along the QXPATH list, in its order.
int dbfile_open(DBFILE_T* f, const char* name) {
  if (!name) return 255;
  if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':'))
    return open_with(f, name, plat::OPEN_READ_WRITE);
  for (const std::string& dir : startup_path_list()) {
    if (dir.size() + std::strlen(name) >= DBFILE_NAME_SIZE - 1) return 255;
    if (open_with(f, (dir + name).c_str(), plat::OPEN_READ_WRITE) == 0) return 0;
  }
  return 255;
}

int dbfile_create(DBFILE_T* f, const char* name) {
  return open_with(f, name, plat::OPEN_READ_WRITE | plat::OPEN_CREATE | plat::OPEN_TRUNCATE);
}

size_t dbfile_read_at(DBFILE_T* f, void* buffer, size_t count, uint32_t offset, int* status) {
  *status = 255;
  if (!dbfile_is_open(f)) return 0;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    int64_t n = plat::file_ops().read_at(f->handle, p + done, count - done, int64_t(offset) + int64_t(done));
    if (n <= 0) break;
    done += size_t(n);
  }
  if (done == count) *status = 0;
  return done;
}

int dbfile_write_at(DBFILE_T* f, const void* buffer, size_t count, uint32_t offset) {
  if (!dbfile_is_open(f)) return 255;
  size_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    int64_t n = plat::file_ops().write_at(f->handle, p + done, count - done, int64_t(offset) + int64_t(done));
    if (n <= 0) return 255;
    done += size_t(n);
  }
  return 0;
}

bool dbfile_commit_option = false;

void dbfile_flush(DBFILE_T* f) {
  if (dbfile_commit_option && dbfile_is_open(f)) plat::file_ops().commit(f->handle);
}

int dbfile_close(DBFILE_T* f) {
  if (!dbfile_is_open(f)) return 0;
  int r = plat::file_ops().close(f->handle);
  f->handle = -1;
  f->pin = 0;
  return r < 0 ? 255 : 0;
}

int dbfile_unlink(const char* name) {
  return plat::file_ops().unlink(name) < 0 ? 255 : 0;
}

}  // namespace qx
