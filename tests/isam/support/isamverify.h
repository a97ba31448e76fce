// The index verifier: walks index files block by block, apart from the engine's B-tree
// driver, and checks the indexes of an open data file against its records. Used by the
// engine's tests and by every later test or tool that must prove a file's indexes sound.
//
//   walk_index_bytes / walk_index_file: the structure of one index file (block counts and
//     free bytes, keys ascending within and across blocks, every separator the highest key
//     of its child, every leaf at the last level, no block reached twice, block counters;
//     on request the engine's block numbering) and its entries in key order.
//   verify_file_indexes: for every index of an open file that is kept up to date (batch
//     indexes are skipped), the index holds exactly the keys of the file's live records,
//     each pointing at its record, and no key points at a deleted slot.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/isam/fcb.h"

namespace qx::test {

struct INDEX_WALK_T {
  bool ok = false;
  std::string problem;  // the first fault found, empty when ok
  int key_length = 0, levels = 0;
  bool big_endian = false;
  std::vector<std::pair<std::string, uint32_t>> entries;  // leaf entries in key order
};

// Walks an index file held in `bytes`. `expected_key_length` 0 accepts any key length.
// `engine_numbering` also requires the block numbering that inserts and splits keep (the
// rightmost block of level l is block l - 1); a rebuilt index need not have it.
INDEX_WALK_T walk_index_bytes(const std::string& bytes, int expected_key_length = 0,
                              bool engine_numbering = false);

// Reads the file `name` through the platform file table and walks it.
INDEX_WALK_T walk_index_file(const std::string& name, int expected_key_length = 0,
                             bool engine_numbering = false);

// Reads record `recno` of open file f into `buffer` (record-length bytes) and tells whether
// it is live. Returns false with *problem set when it cannot be read.
using RECORD_READER_T = bool (*)(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live,
                                 std::string* problem);

// The reader for uncompressed files: the record's place in the .DAT, live unless every byte
// from the fourth on is zero (a deleted slot).
bool read_fixed_record(FCB_T* f, int32_t recno, uint8_t* buffer, bool* live, std::string* problem);

// Checks every kept-up-to-date index of open file n against its records 1..highest read by
// `reader` (null: read_fixed_record). Returns "" when sound, else a description of the first
// fault ("index 2: record 17 has no key", ...).
std::string verify_file_indexes(int n, RECORD_READER_T reader = nullptr);

}  // namespace qx::test
