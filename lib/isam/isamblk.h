// Inside the B-tree driver: entry addressing, block reads and writes through the level
// buffers of an index control block, block numbering, and the insert and delete of entries
// along the path of the last search. Used only by the driver's own modules.
#pragma once
#include <cstdint>
#include <cstring>

#include "lib/bytes.h"
#include "lib/isam/btree.h"

namespace qx {

// Highest block number a 32-bit byte offset reaches.
constexpr int32_t INDEX_MAX_BLOCK = (1 << 22) - 1;

inline int block_room(int32_t block) { return block == 0 ? INDEX_ROOT_ROOM : INDEX_BLOCK_ROOM; }
inline int entry_size(const ICB_T* icb) { return icb->key_length + 3; }
inline int block_count(const uint8_t* buf) { return buf[IB_COUNT]; }
inline int block_free(const uint8_t* buf) { return get_le16(buf + IB_FREE); }
inline uint8_t* entry_at(const ICB_T* icb, uint8_t* buf, int i) {
  return buf + IB_ENTRIES + (i - 1) * entry_size(icb);
}
inline int32_t entry_pointer(const ICB_T* icb, const uint8_t* entry) {
  return int32_t(get_le24(entry + icb->key_length));
}
inline int key_compare(const ICB_T* icb, const uint8_t* a, const uint8_t* b) {
  return std::memcmp(a, b, icb->key_length);
}
inline ICB_LEVEL_T& level_of(ICB_T* icb, int l) { return icb->level[l - 1]; }

// Control words of block 0 in the file's byte order.
uint32_t root_word32(const ICB_T* icb, const uint8_t* root, size_t off);
uint16_t root_word16(const ICB_T* icb, const uint8_t* root, size_t off);
void set_root_word32(const ICB_T* icb, uint8_t* root, size_t off, uint32_t v);

// Reads `block` into level l's buffer unless the buffer's copy may be trusted. Error 10 when
// memory is short, 20 when the read fails. Reading block 0 decides the byte order.
// Returns the buffer, or null on failure.
uint8_t* btree_read_block(ICB_T* icb, int l, int32_t block);

// 1 when the entry count fits the block and the free-bytes word matches it; else error 22.
int block_sound(ICB_T* icb, const uint8_t* buf, int32_t block);

// Increases the change counter and writes the block. Error 21 when the write fails.
int btree_write_block(ICB_T* icb, uint8_t* buf, int32_t block);

// The number the next new block gets: block 0's next-block counter. -1 with error 22 when
// the root's buffer is not held.
int32_t btree_next_block(ICB_T* icb);

// Counts that block as handed out: both counters of block 0 advanced in the root's buffer,
// and block 0 written unless `write_root` is false (its next write then carries them).
// Error 21 when the write fails.
int btree_take_block(ICB_T* icb, bool write_root);

// Inserts (key, pointer) at level l before position p of the path (p = the search position;
// after the last entry when the key is greater than every entry of a leaf), splitting full
// blocks. REQUIRES: the room along the path was checked (no split reaches the root).
int btree_insert_entry(ICB_T* icb, const uint8_t* key, int32_t pointer, int l, int p, bool split_mark);

// Removes the entry at level l's position, dropping emptied blocks from their parents and
// keeping the separators of the ancestors.
int btree_delete_entry(ICB_T* icb, int l);

}  // namespace qx
