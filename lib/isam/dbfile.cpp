// Byte I/O of the engine's database files through the file pool.
#include "lib/isam/dbfile.h"

#include <cstring>

#include "platform/files.h"

namespace qx {

// The status starts at 255 and only a 0 from the pool sets `opened`, the mark every later access
// tests.
int dbfile_open(DBFILE_T* f, const char* name) {
  if (!name || !*name) return 255;
  uint8_t status = 255;
  open_on_path(f, name, &status, plat::OPEN_READ_WRITE);
  f->opened = status == 0 ? 1 : 0;
  return status;
}

int dbfile_create(DBFILE_T* f, const char* name) {
  if (!name || !*name) return 255;
  uint8_t status = 255;
  file_create(f, name, &status);
  f->opened = status == 0 ? 1 : 0;
  return status;
}

size_t dbfile_read_at(DBFILE_T* f, void* buffer, size_t count, uint32_t offset, int* status) {
  *status = 255;
  if (!dbfile_is_open(f)) return 0;
  uint8_t st = 255;
  // A short read still hands back the count it reached; the status of 255 tells it from a full
  // one.
  size_t done = file_read_at(f, buffer, &st, count, offset);
  *status = st;
  return done;
}

int dbfile_write_at(DBFILE_T* f, const void* buffer, size_t count, uint32_t offset) {
  if (!dbfile_is_open(f)) return 255;
  uint8_t st = 255;
  file_write_at(f, buffer, &st, count, offset);
  return st;
}

void dbfile_flush(DBFILE_T* f) {
  if (dbfile_is_open(f)) file_flush(f);
}

int dbfile_close(DBFILE_T* f) {
  if (!dbfile_is_open(f)) return 0;
  // Cleared before the pool closes the file, so after a failing file_close later reads and writes
  // are still refused.
  f->opened = 0;
  f->pin = 0;
  if (!file_pool_is_open(f)) return 0;  // the pool had closed it already
  uint8_t st = 0;
  file_close(f, &st);
  return st;
}

int dbfile_unlink(const char* name) {
  uint8_t st = 255;
  delete_on_path(name, &st);
  return st;
}

int dbfile_handle(DBFILE_T* f) {
  // The handle is read only after a successful attach, since the pool may have closed the
  // descriptor meanwhile.
  if (!dbfile_is_open(f) || file_pool_attach(f) != 0) return -1;
  return f->handle;
}

}  // namespace qx
