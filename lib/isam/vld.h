// The .VLD store of compressed records: a 512-byte header of 128 32-bit values (end of the
// allocated space, heads of 98 free lists by size class), then chunks each holding one stored
// form or, when free, a link to the next free chunk of its class.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/isam/dbfile.h"

namespace qx {

constexpr int VLD_CLASSES = 98;
constexpr uint32_t VLD_HEADER_SIZE = 512;
constexpr uint32_t VLD_FIRST_CHUNK = 1024;  // end of the allocated space of a new store

struct VLD_HEADER_T {
  uint32_t value[128] = {};  // 0: end of the allocated space; 1..98: free-list heads
};

// The size class (1..98) of a chunk that holds `n` bytes (1 <= n <= 32768).
int vld_class(uint32_t n);
// The chunk size of class k (1..98).
uint32_t vld_size(int k);

// The store's header; when it cannot be read (or is not a whole header), a new one (end of
// space 1024, empty lists). Sets no error.
VLD_HEADER_T vld_read_header(DBFILE_T* file);

// Writes the header back. False with error 6 when the write fails.
bool vld_write_header(DBFILE_T* file, const VLD_HEADER_T& header);

// Stores the stored form `form` (its length word gives its size) in a free chunk of its
// class, a split larger one or a chunk appended at the end. Returns the chunk's offset, or 0:
// error 9 when the form is not written, 8 when a free piece's header is not written, 6 when
// the header is not written. On failure the header on disk is left as it was.
// REQUIRES: the caller holds the lock that serialises changes of the file (lock-all).
uint32_t vld_store(DBFILE_T* file, const uint8_t* form);

// Reads the stored form at `offset` (length word and data) into `out` (at least
// DMCOMP_MAX_STORED bytes). Returns its length, or 0 with error 8 when the length word is zero
// or less than 2, or the read fails.
size_t vld_read(DBFILE_T* file, uint32_t offset, uint8_t* out);

// Puts the chunk at `offset` at the head of its class's free list. False with error 8 when
// the chunk's length word cannot be read or is zero, or a write fails.
// REQUIRES: the caller holds lock-all.
bool vld_free(DBFILE_T* file, uint32_t offset);

// Replaces the form at `old_offset` by `form`: in place when both fall into one class, else
// stored anew and the old chunk freed. Returns the new offset, or 0 on failure (error 8 when
// the old length word cannot be read or is zero; the errors of vld_store; 9 when an in-place
// write fails). When the form was stored anew but the old chunk could not be freed, the new
// offset is returned with error 8 pending: the record must still be pointed at it.
// REQUIRES: the caller holds lock-all.
uint32_t vld_rewrite(DBFILE_T* file, const uint8_t* form, uint32_t old_offset);

}  // namespace qx
