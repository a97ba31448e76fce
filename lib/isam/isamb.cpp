// Index files at block level: opening with the kept level buffers, closing, creating a new
// empty index of fixed depth, reading and writing blocks (byte order of the control words
// and free-bytes words), and handing out block numbers.
#include <algorithm>
#include <new>

#include "lib/errstat.h"
#include "lib/isam/isamblk.h"
#include "lib/isam/isamhook.h"

namespace qx {

namespace {

// Moves fixed-size blocks between an index file and the level buffers of its control block, and
// creates and opens such files. Block 0 has to be read first, because it settles the byte order
// applied to the blocks below it and holds the counters that give out new block numbers.
// index_open decides how many levels keep their buffers between operations. In memory the
// free-bytes word is little-endian whatever the file uses, so reads and writes convert it.
uint8_t* new_block_buffer(const char* check) {
  auto* p = new (std::nothrow) uint8_t[INDEX_BLOCK_SIZE]();
  if (!p) internal_error(check);
  return p;
}

void swap_free_word(uint8_t* buf) { std::swap(buf[0], buf[1]); }

// Byte order of a block 0 as read: a level word outside 0..16 means big-endian.
bool root_is_big_endian(const uint8_t* raw) { return get_le16(raw + IB0_LEVELS) > 16; }

// Takes key length and levels from block 0; 1 when they are unusable.
int take_control_words(ICB_T* icb, const uint8_t* root) {
  uint16_t key_length = root_word16(icb, root, IB0_KEY_LENGTH);
  uint16_t levels = root_word16(icb, root, IB0_LEVELS);
  if (levels < 1 || levels > INDEX_MAX_LEVELS || key_length < 1 || key_length > 255 ||
      (icb->expected_key_length && key_length != icb->expected_key_length))
    return 1;
  // The control block is changed only after both words have passed, so a refused block 0 leaves
  // the earlier values in place.
  icb->key_length = key_length;
  icb->levels = levels;
  return 0;
}

}  // namespace

uint32_t root_word32(const ICB_T* icb, const uint8_t* root, size_t off) {
  return icb->big_endian ? get_be32(root + off) : get_le32(root + off);
}
uint16_t root_word16(const ICB_T* icb, const uint8_t* root, size_t off) {
  return icb->big_endian ? get_be16(root + off) : get_le16(root + off);
}
void set_root_word32(const ICB_T* icb, uint8_t* root, size_t off, uint32_t v) {
  icb->big_endian ? put_be32(root + off, v) : put_le32(root + off, v);
}

uint8_t* btree_read_block(ICB_T* icb, int l, int32_t block) {
  if (isam_free_memory() < 1100) {
    set_error(10);
    return nullptr;
  }
  ICB_LEVEL_T& lv = level_of(icb, l);
  if (!lv.bufferp) lv.bufferp = new_block_buffer("isamb : 77 ( dblock != 0L )");
  // Another process may change any block: in multi-user mode no cached copy is trusted.
  bool must_read = l > icb->kept_levels || lv.block != block || multiuser_on();
  if (!must_read) return lv.bufferp;
  // The buffer is marked as holding nothing before the read, so after a failure the next call
  // cannot take half-read bytes for a cached block.
  lv.block = -1;
  int status = 0;
  if (block < 0 || block > INDEX_MAX_BLOCK) {
    set_error(22);
    return nullptr;
  }
  dbfile_read_at(&icb->file, lv.bufferp, INDEX_BLOCK_SIZE, uint32_t(block) * INDEX_BLOCK_SIZE, &status);
  if (status != 0) {
    set_error(20);
    return nullptr;
  }
  // Three levels stored big-endian are the bytes 00 03, which read little-endian give 768. That is
  // above 16, so the file is taken as big-endian. This must come before the swap below, which
  // depends on it.
  if (block == 0) icb->big_endian = root_is_big_endian(lv.bufferp) ? 1 : 0;
  // Only the free-bytes word is turned round. The control words of block 0 stay in file order and
  // need the root_word functions.
  if (icb->big_endian) swap_free_word(lv.bufferp);
  lv.block = block;
  return lv.bufferp;
}

int block_sound(ICB_T* icb, const uint8_t* buf, int32_t block) {
  // Every writer keeps the free-bytes word at the room its entries leave.
  int used = block_count(buf) * entry_size(icb), room = block_room(block);
  // With a 7-byte key an entry takes 10 bytes, so five entries use 50 and the free-bytes word must
  // be exactly the room less 50.
  if (used > room || block_free(buf) != room - used) {
    set_error(22);
    return 0;
  }
  return 1;
}

int btree_write_block(ICB_T* icb, uint8_t* buf, int32_t block) {
  // In single-user mode neighbour_step compares this counter to notice that a leaf was rewritten.
  // It wraps from 255 to 0.
  buf[IB_COUNTER] = uint8_t(buf[IB_COUNTER] + 1);
  if (icb->big_endian) swap_free_word(buf);
  int status = dbfile_write_at(&icb->file, buf, INDEX_BLOCK_SIZE, uint32_t(block) * INDEX_BLOCK_SIZE);
  // Swapping back before the status test keeps the buffer usable in memory even when the write
  // failed.
  if (icb->big_endian) swap_free_word(buf);
  if (status != 0) {
    set_error(21);
    return 1;
  }
  return 0;
}

int32_t btree_next_block(ICB_T* icb) {
  ICB_LEVEL_T& root = level_of(icb, 1);
  if (!root.bufferp || root.block != 0) {
    set_error(22);
    return -1;
  }
  return int32_t(root_word32(icb, root.bufferp, IB0_NEXT_BLOCK));
}

int btree_take_block(ICB_T* icb, bool write_root) {
  ICB_LEVEL_T& root = level_of(icb, 1);
  // The root must already be held in level 1, as nothing here checks it. Get the number from
  // btree_next_block first: with a counter of 7 the new block is 7, and this call moves the
  // counter to 8.
  uint32_t in_use = root_word32(icb, root.bufferp, IB0_BLOCKS_IN_USE);
  uint32_t next = root_word32(icb, root.bufferp, IB0_NEXT_BLOCK);
  set_root_word32(icb, root.bufferp, IB0_BLOCKS_IN_USE, in_use + 1);
  set_root_word32(icb, root.bufferp, IB0_NEXT_BLOCK, next + 1);
  return write_root ? btree_write_block(icb, root.bufferp, 0) : 0;
}

int index_open(ICB_T* icb, const char* name, int buffers) {
  icb->saved_relation = REL_NONE;
  icb->saved_block = -1;
  // Zero levels tells the driver that the control words are not yet known. With buffers of 1 or
  // less they stay unknown until the first access reads block 0.
  icb->levels = 0;
  icb->key_length = 0;
  icb->kept_levels = 0;
  if (isam_free_memory() < 600) {
    set_error(10);
    return 1;
  }
  if (dbfile_open(&icb->file, name) != 0) {
    set_error(43);
    set_error_detail(name, 80);
    return 1;
  }
  // Old buffer pointers are overwritten without being freed, so a control block that was open must
  // go through index_close before it is opened again.
  for (ICB_LEVEL_T& lv : icb->level) lv = ICB_LEVEL_T{};
  if (buffers > 1) {
    const bool was_pending = error_pending();
    uint8_t* root = btree_read_block(icb, 1, 0);
    if (!root || take_control_words(icb, root) || !block_sound(icb, root, 0)) {
      // Whatever went wrong with block 0, the index did not open.
      if (!was_pending) clear_error();
      index_close(icb);
      // The close may raise error 26 itself, so the error is cleared a second time to let 43 be
      // reported. An error pending before the open is left alone.
      if (!was_pending) clear_error();
      set_error(43);
      set_error_detail(name, 80);
      return 1;
    }
    // Asking for 5 buffers on an index of 3 levels keeps 3. Levels beyond the kept ones get a
    // buffer on demand, and btree_access frees it after each operation.
    icb->kept_levels = uint16_t(std::min<int>(buffers, icb->levels));
    level_of(icb, 1).pos = -1;
  } else {
    icb->kept_levels = uint16_t(std::max(buffers, 0));
  }
  for (int l = 2; l <= INDEX_LEVEL_SLOTS; ++l)
    if (l <= icb->kept_levels) level_of(icb, l).bufferp = new_block_buffer("isamb : 77 ( dblock != 0L )");
  return 0;
}

void index_close(ICB_T* icb) {
  for (ICB_LEVEL_T& lv : icb->level) {
    delete[] lv.bufferp;
    lv = ICB_LEVEL_T{};
  }
  if (dbfile_close(&icb->file) != 0) set_error(26);
  icb->levels = 0;
  icb->saved_relation = REL_NONE;
}

void index_forget_blocks(ICB_T* icb) {
  // The buffers stay allocated. Block -1 matches no real block, so the next read of each level
  // goes to the file.
  for (ICB_LEVEL_T& lv : icb->level) lv.block = -1;
  icb->saved_relation = REL_NONE;
  icb->saved_block = -1;
}

void index_flush(ICB_T* icb) { dbfile_flush(&icb->file); }

int index_create(const char* name, int key_length, int32_t max_records) {
  int half = INDEX_BLOCK_ROOM / (key_length + 3) / 2;
  // A divisor of 1 would never shrink n and the loop below would not end; 0 would divide by zero.
  if (half < 2) half = 2;
  int levels = 1;
  int64_t n = max_records, estimate = 2;
  // Depth is planned for half-full blocks. If half is 50, 10000 records give 200 and then 4, so
  // levels becomes 3 and estimate 2 + 200 + 4 = 206.
  while (n >= half) {
    n /= half;
    ++levels;
    estimate += n;
  }
  if (levels > INDEX_MAX_LEVELS) levels = INDEX_MAX_LEVELS;
  DBFILE_T file;
  if (dbfile_create(&file, name) != 0) {
    set_error(43);
    set_error_detail(name, 80);
    return -1;
  }
  uint8_t block[INDEX_BLOCK_SIZE] = {};
  int failed = 0;
  // Writing the last expected block first stretches the file to its planned size, so a lack of
  // space shows up before the index is set up.
  if (index_preextend_on() && estimate - 1 <= INDEX_MAX_BLOCK &&
      dbfile_write_at(&file, block, INDEX_BLOCK_SIZE, uint32_t(estimate - 1) * INDEX_BLOCK_SIZE) != 0) {
    set_error(1);
    failed = 1;
  }
  if (!failed) {
    put_le16(block + IB_FREE, INDEX_ROOT_ROOM);
    // Each level starts with one block, numbered from the root down. Three levels use blocks 0, 1
    // and 2, and the next new block is 3. Searches rely on this numbering, since an empty block
    // leads them to the next number.
    put_le32(block + IB0_BLOCKS_IN_USE, uint32_t(levels));
    put_le32(block + IB0_NEXT_BLOCK, uint32_t(levels));
    put_le16(block + IB0_KEY_LENGTH, uint16_t(key_length));
    put_le16(block + IB0_LEVELS, uint16_t(levels));
    failed = dbfile_write_at(&file, block, INDEX_BLOCK_SIZE, 0) != 0;
    // The buffer is used again for the lower blocks, which must not carry the control words of
    // block 0.
    std::memset(block, 0, sizeof block);
    put_le16(block + IB_FREE, INDEX_BLOCK_ROOM);
    for (int b = 1; b < levels && !failed; ++b)
      failed = dbfile_write_at(&file, block, INDEX_BLOCK_SIZE, uint32_t(b) * INDEX_BLOCK_SIZE) != 0;
    if (failed) set_error(21);
  }
  // The file is closed after a failure too, but a close error is reported only when nothing failed
  // earlier.
  if (dbfile_close(&file) != 0 && !failed) {
    set_error(26);
    failed = 1;
  }
  return failed ? -1 : levels;
}

}  // namespace qx
