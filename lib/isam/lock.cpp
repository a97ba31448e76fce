// Multi-user state and the lock primitive: attempts of the platform's byte-range lock,
// blocking or paced by the lock delay, with file systems that cannot lock counting as granted.
#include "lib/isam/lock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/files.h"

namespace qx {

uint8_t multi_user = 0;
int32_t lock_delay = 0;
uint8_t lock_all_count = 0;
int64_t reader_lock_offset = INDEX_WRITER_OFFSET;

void multiuser_init() {
  lock_delay = 0;
  if (const char* v = std::getenv("QXLOCKDELAY")) {
    long ms = std::strtol(v, nullptr, 10);
    lock_delay = ms > 0 ? int32_t(ms > INT32_MAX ? INT32_MAX : ms) : 0;
  }
  std::random_device rd;
  reader_lock_offset = INDEX_WRITER_OFFSET + int64_t(rd() & 0xFFF);
  multi_user = 1;
}

int lock_handle(int handle, int64_t offset, int64_t length, int kind, bool try_once) {
  const plat::FILE_OPS_T& f = plat::file_ops();
  for (;;) {
    bool block = !try_once && lock_delay <= 0;
    int rc = f.lock(handle, offset, length, kind, block ? 1 : 0);
    if (rc == 0 || rc == -ENOLCK || rc == -EOPNOTSUPP) return 0;
    if (rc != -EAGAIN) return rc;
    if (try_once) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(lock_delay));
  }
}

void unlock_handle(int handle, int64_t offset, int64_t length) {
  plat::file_ops().lock(handle, offset, length, plat::LK_UNLOCK, 0);
}

}  // namespace qx
