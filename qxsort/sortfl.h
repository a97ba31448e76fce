// QXSORT's work on one open data file (module sortfl and its companions): the index build
// state beside each index's control block, the rebuild of a file's indexes with the data
// check and the record counts, the bottom-up B-tree build, the work file each index is built
// in and its commit into the index file, the .BAD report, the fast reader of uncompressed
// files, and the definition and deletion of an index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/isam/btree.h"
#include "lib/isam/fcb.h"

namespace qx {

constexpr int SORT_BLOCK = 1024;
constexpr int SORT_LEVELS = 16;

// The build state of an index under construction.
struct SORT_BUILD_T {
  int32_t level_first[SORT_LEVELS] = {};   // first block of level 1..16 at [0..15]
  int32_t level_blocks[SORT_LEVELS] = {};  // blocks of each level in the plan
  uint16_t entry_size = 0;                 // E = key length + 3
  uint16_t levels = 0;                     // Lv, as the index file was created with
  uint8_t* block = nullptr;                // the 1024-byte block buffer
  int32_t filling = 0;                     // the block being filled
  int32_t written = 0;                     // entries written
  uint16_t per_block = 0;                  // P: entries per block at 80 % fill
  int32_t planned = 0;                     // the record count the plan was made for
  int32_t total_blocks = 0;                // blocks of the finished index
};

// An index under construction: its control block (whose file is the work file the index is
// built in), the build state, and the names of the index file and of the work file.
struct SORT_INDEX_T {
  ICB_T icb;
  SORT_BUILD_T build;
  int number = 0;
  std::string index_name;
  std::string work_name;
  bool work_made = false;
};

// The indexes of the file being rebuilt, by number (null when not selected).
extern SORT_INDEX_T* sort_indexes[SORT_LEVELS + 1];

// P for entries of E bytes: (1020 / E) x 80 / 100.
int entries_per_block(int entry_size);

// ---- the rebuild (sortfl) ----------------------------------------------------------------

// Rebuilds the selected indexes of open file n (selection word k non-zero = index k; none:
// a full rebuild with the data check, the counts and the deleted chain, unless `all_kind`
// picks the batch or online indexes of -A). Errors are left pending (and logged by the caller).
void rebuild_file_indexes(int n, const uint16_t* selection, int bad_mode, int duplicate_mode,
                          int all_kind);

// ---- the index build (sortbld) -----------------------------------------------------------

// Plans the levels of `s` for `records` entries (levels and key length already set): the
// block buffer allocated and emptied, P, the blocks of each level from the leaves up, the
// block being filled = the first leaf block, the file given its size. Returns 1 with the error
// pending: 10 memory, 504 the root would need more than one block, 518 the last block not
// written.
int setup_index_levels(SORT_INDEX_T* s, int32_t records);
// Appends one entry (key of E - 3 bytes, then the number's 3 low bytes, low first). 518 when a
// full block is not written, 504 when the root would overflow.
int append_index_entry(SORT_INDEX_T* s, int32_t number, const uint8_t* key);
// Writes the buffer at the block being filled (518).
int flush_index_block(SORT_INDEX_T* s);
// After the leaves: when the entries written differ from the plan, the plan is made again for
// them and the leaf blocks written so far move to their new place (as with a correct count).
int replan_index_levels(SORT_INDEX_T* s);
// Builds the upper levels from the sorted leaves and writes the root's control words; with
// `check`, the leaves are checked for equal keys (DUPLICATE lines in the .BAD report), and
// with duplicate mode A they stop the build with error 511. Result: duplicates were found.
bool build_index_levels(SORT_INDEX_T* s, bool check, int duplicate_mode);
// Compares each of `count` entries of E bytes with the one before it (the previous key
// carries over between calls until reset_duplicate_check); equal keys log a DUPLICATE line.
bool check_duplicate_keys(int entry_size, int count, const uint8_t* entries, int key_length);
void reset_duplicate_check();

// The work file of `s`: created exclusively (mode 0600) beside the index file and removed on
// every way out. 1 with error 43 (its name as detail) when it cannot be created.
int create_work_file(SORT_INDEX_T* s);
// Copies the finished index from its work file into the index file under the index writer
// lock: the new size first (the old one put back on failure), the blocks, the exact size, a
// commit. Error 518 with the index file's name on failure; a failure before the copy leaves
// the index file as it was, one during the copy leaves it empty (never a half-built tree).
int commit_work_file(SORT_INDEX_T* s);
// Closes and removes the work file.
void discard_work_file(SORT_INDEX_T* s);

// ---- the .BAD report (sortbad) -----------------------------------------------------------

// The report of the file being rebuilt: its name (the data file's path and root + ".BAD").
void begin_bad_report(const char* name);
// Kind 1: "BAD, Record %ld (Field %ld)" and the dump of that field of the record buffer (f);
// kind 0: "DUPLICATE, %ld, %ld". The report is created at the first line; failing to create
// or write it is error 512 (shown at once) and no further lines for this file.
void log_bad_record(FCB_T* f, int32_t number, int32_t second, int kind);
// Closes the report; whether any line was reported for the file.
bool close_bad_file();
// Checks the A fields of f's record buffer for characters below 32: each such field is logged
// once (as read) and its control characters from the first on become blanks. True when any
// field changed.
bool scan_bad_characters(FCB_T* f);

// ---- the fast reader (sortrd) ------------------------------------------------------------

// Sets up reading the records of uncompressed file f in large buffers, used in place: 1 with
// error 10 when the buffer cannot be had.
int open_fast_reader(FCB_T* f);
// Record n into place (the record buffer pointer points at it, active and unchanged): 1 done,
// 0 the record lies past the .DAT's end, -1 error 529 (a read failure).
int read_next_fast(FCB_T* f, int32_t n);
void close_fast_reader(FCB_T* f);

// ---- definitions (sortdef) ---------------------------------------------------------------

// Defines index k of open file n with `count` segments on `fields` (batch unless `online`),
// then assigns the main indexes and rewrites the header. Errors 503, 513, 516, 540, 541, 507.
void define_index(int n, int k, int count, const uint8_t* fields, bool online);
// Deletes index k of open file n: its file (505 when it is not found or cannot be deleted)
// and its definition. Errors 522, 503, 505, 507.
void delete_index(int n, int k);
// Writes the header in the file's own layout; 507 with the data file's name on failure.
void rewrite_file_header(int n);

}  // namespace qx
