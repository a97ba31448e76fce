// The engine's database-file record and its byte I/O: data, .VLD and index files are pooled
// files, opened along the QXPATH list with the read-only fall-back, read and written at an
// offset with status 0 (whole count done) or 255, flushed and closed through the file pool.
// The pool may close such a file for lack of descriptors; the next access reopens it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

// Longest name the engine composes for its files (root name and extension), plus its zero.
constexpr size_t DBFILE_NAME_SIZE = 81;

struct DBFILE_T : POOLED_FILE_T {
  uint8_t opened = 0;  // 1 from a successful open or create until dbfile_close
  DBFILE_T() { file_pool_init_record(this, ""); }
  DBFILE_T(const DBFILE_T&) = delete;
  DBFILE_T& operator=(const DBFILE_T&) = delete;
};

// Opens the database file `name` for reading and writing along the search list, falling
// back to reading only when writing is refused (read_only set). Returns 0; 255 when the
// file cannot be opened (the record stays closed).
// REQUIRES: f is not open.
int dbfile_open(DBFILE_T* f, const char* name);

// Creates `name` (truncating an existing file) for reading and writing. Status 0 or 255.
// REQUIRES: f is not open.
int dbfile_create(DBFILE_T* f, const char* name);

// Reads `count` bytes at `offset` into `buffer`. Returns the number of bytes read and sets
// *status to 0 when all were read, else 255 (also when f is not open).
size_t dbfile_read_at(DBFILE_T* f, void* buffer, size_t count, uint32_t offset, int* status);

// Writes `count` bytes at `offset`. Status 0 when all were written, else 255.
int dbfile_write_at(DBFILE_T* f, const void* buffer, size_t count, uint32_t offset);

// Commits what was written to the medium when the pool's commit option is on.
void dbfile_flush(DBFILE_T* f);

// Closes the file. Status 0, or 255 when the close failed; the record is closed either way.
// Closing a record that is not open gives 0.
int dbfile_close(DBFILE_T* f);

// 1 while the record is open (also while the pool has it closed for lack of descriptors).
inline bool dbfile_is_open(const DBFILE_T* f) { return f && f->opened; }

// Removes the file `name` (a bare name in the first directory of the search list).
// Status 0 or 255.
int dbfile_unlink(const char* name);

// The platform handle of an open record for byte-range locks, reopening the file when the
// pool had closed it; -1 when not open or it cannot be reopened.
int dbfile_handle(DBFILE_T* f);

}  // namespace qx
