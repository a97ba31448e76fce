// Byte-range locking of the database files for several programs at once: the multi-user
// switch and lock delay, the one-byte and region locks over the platform's open-description
// locks, the index reader and writer locks, and the lock-all lock of every open data file.
#pragma once
#include <cstdint>

namespace qx {

// Lock places.
constexpr int64_t INDEX_WRITER_OFFSET = 0x7FFFF000;  // the writer region of every index file
constexpr int64_t INDEX_LOCK_REGION = 4096;

extern uint8_t multi_user;      // 1 after multiuser_init: locks are taken
extern int32_t lock_delay;      // pause in ms between two attempts of a refused lock; 0 = block
extern uint8_t lock_all_count;  // outstanding lock-all calls of this program
extern int64_t reader_lock_offset;  // this process's reader byte in every index file

// Reads QXLOCKDELAY (decimal milliseconds, default 0), picks this process's reader byte and
// switches multi-user mode on.
void multiuser_init();

// Takes a lock of `kind` (plat::LK_READ / LK_WRITE) on `length` bytes at `offset` of a file
// seam handle, waiting until it is granted: blocking when the lock delay is 0, else retrying
// with that pause. A file system that cannot lock counts as granted. With `try_once`, one
// attempt only. Returns 0 when held (or granted), -EAGAIN when refused (try_once only), or
// another -errno the platform gave (a handle that cannot be locked at all).
int lock_handle(int handle, int64_t offset, int64_t length, int kind, bool try_once);

// Releases such a lock; the result is ignored by callers.
void unlock_handle(int handle, int64_t offset, int64_t length);

}  // namespace qx
