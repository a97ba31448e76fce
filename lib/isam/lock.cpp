// Multi-user state and the lock primitive: attempts of the platform's byte-range lock,
// blocking or paced by the lock delay, with file systems that cannot lock counting as granted.
#include "lib/isam/lock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/filetab.h"
#include "lib/isam/recordio.h"
#include "platform/clock.h"
#include "platform/envtab.h"
#include "platform/files.h"

namespace qx {

uint8_t multi_user = 0;
int32_t lock_delay = 0;
uint8_t lock_all_count = 0;
int64_t reader_lock_offset = INDEX_WRITER_OFFSET;

void multiuser_init() {
  lock_delay = 0;
  if (const char* v = plat::get_env("QXLOCKDELAY")) {
    long ms = std::strtol(v, nullptr, 10);
    lock_delay = ms > 0 ? int32_t(ms > INT32_MAX ? INT32_MAX : ms) : 0;
  }
  multi_user = 1;
  file_pool_init();
  reader_lock_offset = INDEX_WRITER_OFFSET + int64_t(file_lock_offset & 0xFFF);
}

int lock_handle(int handle, int64_t offset, int64_t length, int kind, bool try_once) {
  const plat::FILE_OPS_T& f = plat::file_ops();
  for (;;) {
    bool block = !try_once && lock_delay <= 0;
    int rc = f.lock(handle, offset, length, kind, block ? 1 : 0);
    if (rc == 0 || rc == -ENOLCK || rc == -EOPNOTSUPP) return 0;
    if (rc != -EAGAIN) return rc;
    if (try_once) return rc;
    plat::clock_ops().sleep_ms(lock_delay);
  }
}

void unlock_handle(int handle, int64_t offset, int64_t length) {
  plat::file_ops().lock(handle, offset, length, plat::LK_UNLOCK, 0);
}

}  // namespace qx

namespace qx {

namespace {

// One lock of a file; `try_once` makes a single attempt. 1 held, 0 refused, -1 error.
int lock_pooled(DBFILE_T* p, int64_t offset, int64_t length, bool try_once) {
  if (!multi_user) return 1;
  uint8_t pin = p->pin;
  file_pool_pin(p, uint8_t(pin < 2 ? 2 : pin == 255 ? 255 : pin + 1));
  int h = dbfile_handle(p);
  int rc = -1;
  if (h >= 0)
    rc = lock_handle(h, offset, length, p->read_only ? plat::LK_READ : plat::LK_WRITE, try_once);
  if (rc == 0) return 1;
  file_pool_pin(p, pin);
  if (h < 0) {
    set_error(7);  // no handle for the file: nothing is locked
    set_error_detail(p->name, 80);
    return -1;
  }
  if (rc == -EAGAIN) return 0;
  // The platform refused the request outright (for example a bad descriptor): reported as
  // a lock that could not be taken, never as a lock held.
  set_error(7);
  return -1;
}

}  // namespace

bool lock_bytes(DBFILE_T* p, int64_t offset, int64_t length) {
  return lock_pooled(p, offset, length, false) == 1;
}

bool try_lock_bytes(DBFILE_T* p, int64_t offset, int64_t length) {
  return lock_pooled(p, offset, length, true) == 1;
}

void unlock_bytes(DBFILE_T* p, int64_t offset, int64_t length) {
  if (!multi_user) return;
  uint8_t pin = p->pin;
  int h = dbfile_handle(p);
  if (h >= 0) unlock_handle(h, offset, length);
  file_pool_pin(p, uint8_t(pin <= 2 ? 0 : pin == 255 ? 255 : pin - 1));
}

bool lock_range(DBFILE_T* p, int64_t offset) { return lock_bytes(p, offset, 1); }
void unlock_range(DBFILE_T* p, int64_t offset) { unlock_bytes(p, offset, 1); }

// The index locks that btree_access takes around one operation.
void index_read_lock(ICB_T* icb) { lock_bytes(&icb->file, reader_lock_offset, 1); }
void index_read_unlock(ICB_T* icb) { unlock_bytes(&icb->file, reader_lock_offset, 1); }
void index_write_lock(ICB_T* icb) { lock_bytes(&icb->file, INDEX_WRITER_OFFSET, INDEX_LOCK_REGION); }
void index_write_unlock(ICB_T* icb) {
  unlock_bytes(&icb->file, INDEX_WRITER_OFFSET, INDEX_LOCK_REGION);
}

bool multiuser_on() { return multi_user != 0; }
void set_multiuser(bool on) { multi_user = on ? 1 : 0; }
bool lock_all_held() { return lock_all_count > 0; }

int64_t lock_all_offset(FCB_T* f) { return int64_t(fcb_header_bytes(f)) + 1; }

bool lock_all_files() {
  bool ok = true;
  if (multi_user && lock_all_count == 0) {
    for (int n = 1; n <= 255; n++) {
      FCB_T* f = open_file_block(n);
      if (!f || (fcb_mode(f) & MODE_NO_LOCK_ALL)) continue;
      if (!lock_bytes(f->dat, lock_all_offset(f), 1)) {
        ok = false;
        // Give back what this call took: a lock-all that failed holds nothing.
        for (int k = 1; k < n; k++) {
          FCB_T* g = open_file_block(k);
          if (g && !(fcb_mode(g) & MODE_NO_LOCK_ALL)) unlock_bytes(g->dat, lock_all_offset(g), 1);
        }
        break;
      }
    }
  }
  // Counted in every case, so that the caller's unlock_all_files stays paired with it.
  if (lock_all_count < 255) lock_all_count++;
  return ok;
}

int unlock_all_files(int pass) {
  if (lock_all_count > 0) lock_all_count--;
  if (multi_user && lock_all_count == 0) {
    for (int n = 1; n <= 255; n++) {
      FCB_T* f = open_file_block(n);
      if (!f || (fcb_mode(f) & MODE_NO_LOCK_ALL)) continue;
      unlock_bytes(f->dat, lock_all_offset(f), 1);
      fcb_set_byte(f, H_READ_UNDER_LOCK, 0);
    }
  }
  return pass;
}

void release_all_locks() {
  if (lock_all_count == 0) return;
  lock_all_count = 1;
  unlock_all_files();
}

bool lock_new_file(FCB_T* f) {
  if (!multi_user || lock_all_count == 0 || (fcb_mode(f) & MODE_NO_LOCK_ALL)) return true;
  if (try_lock_bytes(f->dat, lock_all_offset(f), 1)) return true;
  set_error(7);
  return false;
}

}  // namespace qx
