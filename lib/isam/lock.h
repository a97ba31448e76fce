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

// Reads QXLOCKDELAY (decimal milliseconds, default 0), switches multi-user mode on, starts the
// file pool and takes this process's reader byte from the pool's random lock offset.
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

namespace qx {

struct DBFILE_T;
struct FCB_T;

// In multi-user mode: pins the file (a file holding a lock is never closed by the pool; pins
// count, so the file stays pinned until its last lock goes) and takes a lock on `length`
// bytes at `offset`, waiting until it is granted (a read lock when the file is open for
// reading only). False with error 7 when the file has no handle (nothing is locked then).
// Outside multi-user mode: nothing, true.
bool lock_bytes(DBFILE_T* p, int64_t offset, int64_t length);

// The same with one attempt only: false without an error when the lock is held elsewhere.
bool try_lock_bytes(DBFILE_T* p, int64_t offset, int64_t length);

// In multi-user mode: releases the lock and one pin of the file.
void unlock_bytes(DBFILE_T* p, int64_t offset, int64_t length);

// One byte at `offset`.
bool lock_range(DBFILE_T* p, int64_t offset);
void unlock_range(DBFILE_T* p, int64_t offset);

// The offset of the lock-all byte of an open data file: header size + 1.
int64_t lock_all_offset(FCB_T* f);

// When multi-user and not yet held: locks the lock-all byte of every open data file without
// mode flag 0x02, in file-number order; the call is counted in every case. False with error 7
// pending when a lock could not be taken (what this call took is given back).
bool lock_all_files();

// Counts one lock-all call back; when none is left (in multi-user mode), unlocks the lock-all
// byte of every such file and clears its read-under-lock mark. Returns `pass`.
int unlock_all_files(int pass = 0);

// The end of a program: every outstanding lock-all call is given back at once.
void release_all_locks();

// A file opened while lock-all is held gets its lock-all lock at once, without waiting (two
// programs holding lock-all on different files must not wait for each other). False with
// error 7 when it is refused or cannot be taken.
bool lock_new_file(FCB_T* f);

// The re-read check switch is the start-up's reread_flag (lib/dmdsetup.h): on unless
// QXREREADOPT was present, and settable by programs.

}  // namespace qx
