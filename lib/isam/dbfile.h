// The engine's database-file record and its byte I/O: data, .VLD and index files open, read,
// write, flush and close through these calls, each reporting status 0 (whole count done) or
// 255 as the file pool does. They stand over the platform file table until the engine's files
// go through the file pool; their callers do not change then.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr size_t DBFILE_NAME_SIZE = 81;

struct DBFILE_T {
  char name[DBFILE_NAME_SIZE] = {};  // full name as opened, NUL-terminated, < 80 characters
  int handle = -1;                   // platform handle, -1 while not open
  uint8_t read_only = 0;             // 1: only read access was granted
  uint8_t pin = 0;                   // non-zero while the file holds a byte-range lock
};

// Opens the database file `name` for reading and writing, falling back to reading only when
// writing is refused (read_only set). Returns 0; 255 when the name has 80 characters or more
// or the file cannot be opened (the record stays closed).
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

// Commits what was written to the medium when the commit option is on (the settings set
// dbfile_commit_option); nothing otherwise or when f is not open.
void dbfile_flush(DBFILE_T* f);
extern bool dbfile_commit_option;

// Closes the file. Status 0, or 255 when the close failed; the record is closed either way.
// Closing a record that is not open gives 0.
int dbfile_close(DBFILE_T* f);

// 1 while the record is open.
inline bool dbfile_is_open(const DBFILE_T* f) { return f && f->handle >= 0; }

// Removes the file `name`. Status 0 or 255.
int dbfile_unlink(const char* name);

// The platform handle of an open record (for byte-range locks), -1 when not open.
inline int dbfile_handle(const DBFILE_T* f) { return f ? f->handle : -1; }

}  // namespace qx
