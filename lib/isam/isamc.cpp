// Entry insert and delete along the path of the last search: splits that give the left half
// a new block number, separators kept as the highest key of each child, emptied blocks
// dropped from their parents.
#include <new>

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

}  // namespace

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
    std::memcpy(left + IB_ENTRIES, buf + IB_ENTRIES, size_t(g) * es);
    std::memmove(buf + IB_ENTRIES, buf + IB_ENTRIES + size_t(g) * es, size_t(c - g) * es);
    std::memcpy(masterkey, entry_at(icb, left, g), icb->key_length);
    const int32_t old_block = lv->block;
    const int32_t new_block = btree_new_block(icb);
    if (new_block < 0) {
      delete[] left;
      return 1;
    }
    set_counts(icb, left, new_block, g);
    set_counts(icb, buf, old_block, c - g);
    int failed;
    if (g < p) {
      // The new entry belongs to the right part, which keeps the old number.
      failed = btree_write_block(icb, left, new_block);
      delete[] left;
      ins -= g;
    } else {
      failed = btree_write_block(icb, buf, old_block);
      delete[] lv->bufferp;
      lv->bufferp = buf = left;
      lv->block = new_block;
    }
    if (failed) return 1;
    c = block_count(buf);
    // The separator goes before the parent's entry that leads to the old block.
    const int q = level_of(icb, l - 1).pos;
    if (btree_insert_entry(icb, masterkey, new_block, l - 1, q, true)) return 1;
    if (g < p) level_of(icb, l - 1).pos = int16_t(level_of(icb, l - 1).pos + 1);
    lv = &level_of(icb, l);
  }

  if (greater) {
    // Every ancestor's last entry now leads to the highest key.
    for (int a = l - 1; a >= 1; --a) {
      ICB_LEVEL_T& up = level_of(icb, a);
      int uc = block_count(up.bufferp);
      if (uc == 0) {
        put_entry(icb, entry_at(icb, up.bufferp, 1), key, level_of(icb, a + 1).block);
        set_counts(icb, up.bufferp, up.block, 1);
        uc = 1;
      } else {
        std::memcpy(entry_at(icb, up.bufferp, uc), key, icb->key_length);
      }
      up.pos = int16_t(uc);
      if (btree_write_block(icb, up.bufferp, up.block)) return 1;
    }
  }

  uint8_t* at = entry_at(icb, buf, ins);
  std::memmove(at + es, at, size_t(c - ins + 1) * es);
  put_entry(icb, at, key, pointer);
  set_counts(icb, buf, lv->block, c + 1);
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
  if (btree_write_block(icb, buf, lv.block)) return 1;
  if (c == 1) {
    // An emptied block is dropped from its parent; the root stays.
    return l == 1 ? 0 : btree_delete_entry(icb, l - 1);
  }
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
