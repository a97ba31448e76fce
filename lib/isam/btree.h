// B-tree index files: 1024-byte blocks of a fixed depth with the root at block 0, entries of
// a key and a 3-byte pointer, the index control block kept per open index, and the driver
// operation btree_access (insert, delete, search from the root, neighbour step, first, last).
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/isam/dbfile.h"

namespace qx {

constexpr size_t INDEX_BLOCK_SIZE = 1024;
constexpr int INDEX_ROOT_ROOM = 1004;   // usable bytes of block 0
constexpr int INDEX_BLOCK_ROOM = 1020;  // usable bytes of the other blocks
constexpr int INDEX_MAX_LEVELS = 15;
constexpr int INDEX_LEVEL_SLOTS = 16;

// Control words of block 0.
enum : size_t {
  IB_FREE = 0,             // 16: free bytes (swapped in a big-endian file)
  IB_COUNT = 2,            // 8: entries
  IB_COUNTER = 3,          // 8: change counter
  IB_ENTRIES = 4,
  IB0_BLOCKS_IN_USE = 1008,  // 32
  IB0_ZERO = 1012,           // 32
  IB0_NEXT_BLOCK = 1016,     // 32
  IB0_KEY_LENGTH = 1020,     // 16
  IB0_LEVELS = 1022,         // 16
};

// btree_access operations.
enum : int {
  BT_INSERT = 0,    // insert the key with the given pointer (error 28 when present)
  BT_DELETE = 1,    // delete the entry with this key (error 25 when absent)
  BT_SEARCH = 2,    // search from the root with the relation
  BT_NEIGHBOUR = 4, // step from the current position (LT or GT), else as BT_SEARCH
  BT_FIRST = 5,     // the first entry of the index (error 42 when empty)
  BT_LAST = 6,      // the last entry of the index (error 41 when empty)
};

// Relations (the find modes).
enum : int { REL_LT = 0, REL_LE = 1, REL_EQ = 2, REL_GE = 3, REL_GT = 4, REL_NONE = 5 };

struct ICB_LEVEL_T {
  int32_t block = -1;          // block number held, -1 none
  uint8_t* bufferp = nullptr;  // its 1024-byte buffer, or null
  int16_t pos = -1;            // current entry, counting from 1; -1 none
};

// Index control block: one per open index, pointed to by isfiles[i - 1].
struct ICB_T {
  DBFILE_T file;                      // the open index file
  uint16_t kept_levels = 0;           // levels whose buffers stay between operations
  uint8_t saved_relation = REL_NONE;  // relation for which the saved leaf position holds
  uint8_t saved_counter = 0;          // the leaf's change counter at that time
  int32_t saved_block = -1;           // the leaf block of the saved position
  int16_t saved_pos = -1;             // the saved position in that leaf
  ICB_LEVEL_T level[INDEX_LEVEL_SLOTS];  // level 1..16 at [0..15]
  uint16_t levels = 0;                // 0 until known
  uint16_t key_length = 0;
  uint8_t big_endian = 0;
  uint16_t expected_key_length = 0;   // key length the index definition gives, 0 = unchecked
};

// Opens the index file `name` into `icb` with `buffers` level buffers to keep. Error 43 (name
// as detail) when it cannot be opened or its block 0 is unreadable or damaged (levels outside
// 1..15, key length 0, above 255 or not the expected one); error 10 when free memory is below
// 600 bytes. Returns 1 on failure (the file is then closed), else 0.
// REQUIRES: icb is freshly constructed or closed.
int index_open(ICB_T* icb, const char* name, int buffers);

// Frees the level buffers and closes the file (error 26 when the close fails).
// The control block itself belongs to the caller.
void index_close(ICB_T* icb);

// Creates the index file `name` for keys of `key_length` bytes and at most `max_records`
// records: one empty block per level. Returns the levels, or -1 with error 43 when it cannot
// be created, error 1 when its pre-extension fails, error 21 when a block is not written.
int index_create(const char* name, int key_length, int32_t max_records);

// The index driver. `key` holds key_length bytes; `recno` carries the pointer in (insert,
// delete) and the record number found out (searches). Returns 1 with the pending error set on
// failure, else 0. Errors: 10, 20, 21, 22 (damaged block), 23 (index full; nothing written),
// 25 (EQ not found, delete of an absent key), 28 (duplicate), 41 (nothing before), 42
// (nothing after), 43 (block 0 unreadable).
// REQUIRES: icb is open; `key` holds at least key_length bytes.
int btree_access(ICB_T* icb, const uint8_t* key, int32_t* recno, int operation, int relation);

// Forgets the held blocks and the saved position: the next access reads every block again.
void index_forget_blocks(ICB_T* icb);

// Flushes the index file (after the key removals of a record delete).
void index_flush(ICB_T* icb);

}  // namespace qx
