// Entry insert and delete along the path of the last search: splits that give the left half
// a new block number, separators kept as the highest key of each child, emptied blocks
// dropped from their parents; the writes of each in an order that a killed program cannot
// turn into a lost key.
#include <new>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/isamblk.h"

namespace qx {

namespace {

void set_counts(ICB_T* icb, uint8_t* buf, int32_t block, int count) {
  buf[IB_COUNT] = uint8_t(count);
  put_le16(buf + IB_FREE, uint16_t(block_room(block) - count * entry_size(icb)));
}

void put_entry(ICB_T* icb, uint8_t* entry, const uint8_t* key, int32_t pointer) {
  std::memcpy(entry, key, icb->key_length);
  put_le24(entry + icb->key_length, uint32_t(pointer));
}

// Puts (key, pointer) at position `ins` of the block in memory; nothing is written.
void put_entry_at(ICB_T* icb, uint8_t* buf, int32_t block, int ins, const uint8_t* key, int32_t pointer) {
  const int es = entry_size(icb);
  const int c = block_count(buf);
  uint8_t* at = entry_at(icb, buf, ins);
  std::memmove(at + es, at, size_t(c - ins + 1) * es);
  put_entry(icb, at, key, pointer);
  set_counts(icb, buf, block, c + 1);
}

}  // namespace

// A split writes in the order that keeps every key findable if the program is killed
// between two writes: the new left block first (until the parent leads to it, it is reached
// by nothing), then block 0's counters that hand its number out, then the parent with the
// separator leading to it (a search for a key of the left part now goes there, while the old
// block still holds those keys as well), and the old block cut down to its right part last.
// When the parent is block 0 itself, its one write carries the counters and the separator.
int btree_insert_entry(ICB_T* icb, const uint8_t* key, int32_t pointer, int l, int p, bool split_mark) {
  const int es = entry_size(icb);
  ICB_LEVEL_T* lv = &level_of(icb, l);
  uint8_t* buf = lv->bufferp;
  int c = block_count(buf);
  // A key above every entry of a leaf goes after the last one.
  const bool greater = !split_mark && (c == 0 || key_compare(icb, key, entry_at(icb, buf, c)) > 0);
  int ins = greater ? c + 1 : p;

  if (block_free(buf) < es) {
    if (l == 1) {  // the root never splits
      set_error(23);
      return 1;
    }
    const int g = (c / 2 + p) / 2;
    if (g < 1 || g >= c) {  // only a damaged block gets here
      set_error(22);
      return 1;
    }
    auto* left = new (std::nothrow) uint8_t[INDEX_BLOCK_SIZE]();
    if (!left) internal_error("isamc : 177 ( newblock != 0L )");
    uint8_t masterkey[256];
    const int32_t old_block = lv->block;
    const int32_t new_block = btree_next_block(icb);
    if (new_block < 0) {
      delete[] left;
      return 1;
    }
    // The halves in memory; the old block keeps its buffer until it has been written.
    std::memcpy(left + IB_ENTRIES, buf + IB_ENTRIES, size_t(g) * es);
    std::memcpy(masterkey, entry_at(icb, left, g), icb->key_length);
    set_counts(icb, left, new_block, g);
    std::vector<uint8_t> right(buf, buf + INDEX_BLOCK_SIZE);
    std::memmove(right.data() + IB_ENTRIES, buf + IB_ENTRIES + size_t(g) * es, size_t(c - g) * es);
    set_counts(icb, right.data(), old_block, c - g);
    const bool into_left = g >= p;
    if (into_left) put_entry_at(icb, left, new_block, ins, key, pointer);
    const int q = level_of(icb, l - 1).pos;  // the parent's entry that leads to the old block
    int failed = btree_write_block(icb, left, new_block);
    if (!failed) failed = btree_take_block(icb, l - 1 != 1);
    // The separator goes before that entry.
    if (!failed) failed = btree_insert_entry(icb, masterkey, new_block, l - 1, q, true);
    if (failed) {
      delete[] left;
      return 1;
    }
    if (!into_left) level_of(icb, l - 1).pos = int16_t(level_of(icb, l - 1).pos + 1);
    lv = &level_of(icb, l);
    std::memcpy(buf, right.data(), INDEX_BLOCK_SIZE);
    if (into_left) {
      failed = btree_write_block(icb, buf, old_block);
      delete[] lv->bufferp;
      lv->bufferp = left;
      lv->block = new_block;
      lv->pos = int16_t(ins);
      return failed;
    }
    delete[] left;
    ins -= g;
    c = block_count(buf);
  }

  if (greater) {
    // The ancestors' entries on the path (their last ones, in a sound tree) now lead to the
    // highest key. An entry that already covers the key is left as it is: after a program
    // was killed between two writes a separator may lie above its child's highest key, and
    // no other entry may then be changed.
    for (int a = l - 1; a >= 1; --a) {
      ICB_LEVEL_T& up = level_of(icb, a);
      if (block_count(up.bufferp) == 0) {
        put_entry(icb, entry_at(icb, up.bufferp, 1), key, level_of(icb, a + 1).block);
        set_counts(icb, up.bufferp, up.block, 1);
        up.pos = 1;
      } else {
        if (up.pos < 1 || up.pos > block_count(up.bufferp)) {
          set_error(22);
          return 1;
        }
        uint8_t* e = entry_at(icb, up.bufferp, up.pos);
        if (key_compare(icb, e, key) >= 0) break;
        std::memcpy(e, key, icb->key_length);
      }
      if (btree_write_block(icb, up.bufferp, up.block)) return 1;
    }
  }

  put_entry_at(icb, buf, lv->block, ins, key, pointer);
  lv->pos = int16_t(ins);
  return btree_write_block(icb, buf, lv->block);
}

int btree_delete_entry(ICB_T* icb, int l) {
  const int es = entry_size(icb);
  ICB_LEVEL_T& lv = level_of(icb, l);
  uint8_t* buf = lv.bufferp;
  const int c = block_count(buf), pos = lv.pos;
  if (pos < 1 || pos > c) {
    set_error(22);
    return 1;
  }
  uint8_t* at = entry_at(icb, buf, pos);
  std::memmove(at, at + es, size_t(c - pos) * es);
  set_counts(icb, buf, lv.block, c - 1);
  lv.pos = int16_t(pos - 1);
  if (c == 1 && l > 1) {
    // An emptied block is dropped from its parent first and written empty afterwards: a
    // program killed in between leaves it unreached, never an empty block that a parent
    // still leads to (an insert there would take it for the rightmost one).
    if (btree_delete_entry(icb, l - 1)) return 1;
    return btree_write_block(icb, buf, lv.block);
  }
  if (btree_write_block(icb, buf, lv.block)) return 1;
  if (c == 1) return 0;  // the root stays, also when empty
  if (pos == c) {
    // The block's highest key changed: so does the separator above it, and further up while
    // that separator was its block's last entry.
    const uint8_t* last = entry_at(icb, buf, c - 1);
    for (int a = l - 1; a >= 1; --a) {
      ICB_LEVEL_T& up = level_of(icb, a);
      std::memcpy(entry_at(icb, up.bufferp, up.pos), last, icb->key_length);
      if (btree_write_block(icb, up.bufferp, up.block)) return 1;
      if (up.pos != block_count(up.bufferp)) break;
    }
  }
  return 0;
}

}  // namespace qx
