// Small helpers that the record, field, find and lock layers share over the file control
// block: signed counters, index control blocks, whole-count reads and writes of the engine's
// files, and key building and B-tree access reported as success or failure.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"

namespace qx {

inline int32_t fcb_long(const FCB_T* f, size_t off) { return int32_t(fcb_u32(f, off)); }
inline void fcb_set_long(FCB_T* f, size_t off, int32_t v) { fcb_set_u32(f, off, uint32_t(v)); }

// Index i (1..16) of f, null when not open.
inline ICB_T* fcb_index(FCB_T* f, int i) { return f->isfiles[i - 1]; }

// The length byte of field m's definition.
inline int field_length_byte(const FCB_T* f, int m) { return m == 0 ? 4 : field_def(f, m)[3]; }

// True when all `n` bytes were read or written.
inline bool file_read_all(DBFILE_T* p, void* buffer, size_t n, uint32_t offset) {
  int status = 255;
  dbfile_read_at(p, buffer, n, offset, &status);
  return status == 0;
}
inline bool file_write_all(DBFILE_T* p, const void* buffer, size_t n, uint32_t offset) {
  return dbfile_write_at(p, buffer, n, offset) == 0;
}

// The key of index i of f into the key buffer, without touching the last find's index.
inline bool key_of(FCB_T* f, int i) { return build_key_into(f, i, isam_keyp()) > 0; }

// btree_access with the key buffer; true when it succeeded and raised no error (a lock that
// could not be taken leaves its error pending although the access itself ran).
inline bool index_access(ICB_T* icb, int32_t* recno, int operation, int relation) {
  bool before = error_pending();
  if (btree_access(icb, isam_keyp(), recno, operation, relation) != 0) return false;
  return before || !error_pending();
}

}  // namespace qx
