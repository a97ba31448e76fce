// The index driver btree_access: block 0 and the levels, the full search with the five
// relations, the step back for LT and LE, the neighbour step inside one leaf, first and last
// entry, and insert and delete with the room along the path checked before any write.
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/isamblk.h"
#include "lib/isam/isamhook.h"
#include "platform/exits.h"

namespace qx {

namespace {

enum { END_NONE = 0, END_MISSING = 25, END_BEGIN = 41, END_END = 42 };

// Reads the block of level l (not the root) that `pointer` names, checked.
uint8_t* read_child(ICB_T* icb, int l, int32_t pointer) {
  if (pointer < 1 || pointer > INDEX_MAX_BLOCK) {
    set_error(22);
    return nullptr;
  }
  uint8_t* buf = btree_read_block(icb, l, pointer);
  if (buf && !block_sound(icb, buf, pointer)) return nullptr;
  return buf;
}

// Reads block 0 into level 1 and takes key length and levels from it.
int read_root(ICB_T* icb) {
  const bool known = icb->levels != 0;
  const bool was_pending = error_pending();
  uint8_t* root = btree_read_block(icb, 1, 0);
  if (!root) {
    if (!known && !was_pending && error_number() == 20) {
      clear_error();
      set_error(43);
    }
    return 1;
  }
  uint16_t key_length = root_word16(icb, root, IB0_KEY_LENGTH);
  uint16_t levels = root_word16(icb, root, IB0_LEVELS);
  if (levels < 1 || levels > INDEX_MAX_LEVELS || key_length < 1 || key_length > 255 ||
      (icb->expected_key_length && key_length != icb->expected_key_length)) {
    level_of(icb, 1).block = -1;
    set_error(43);
    return 1;
  }
  if (known && (levels != icb->levels || key_length != icb->key_length)) {
    // The index was built again meanwhile: nothing held below the root still holds.
    for (int l = 2; l <= INDEX_LEVEL_SLOTS; ++l) level_of(icb, l).block = -1;
  }
  icb->levels = levels;
  icb->key_length = key_length;
  return block_sound(icb, root, 0) ? 0 : 1;
}

// Search from the root: on every level the first entry not less than the key (the last when
// all are less; GT moves past an equal or smaller one). Leaves the path in the level entries;
// *end gets the leaf's end-of-index state, *cmp the leaf entry's comparison with the key.
int full_search(ICB_T* icb, const uint8_t* key, int relation, int* end, int* cmp) {
  *end = END_NONE;
  *cmp = 0;
  int32_t block = 0;
  for (int l = 1; l <= icb->levels; ++l) {
    uint8_t* buf = l == 1 ? level_of(icb, 1).bufferp : read_child(icb, l, block);
    if (!buf) return 1;
    ICB_LEVEL_T& lv = level_of(icb, l);
    const int c = block_count(buf);
    if (c == 0) {
      lv.pos = 0;
      *end = END_END;
      block = block + 1;  // an empty block leads to the next one
      continue;
    }
    int p = 1;
    int r = key_compare(icb, entry_at(icb, buf, 1), key);
    while (r < 0 && p < c) r = key_compare(icb, entry_at(icb, buf, ++p), key);
    *end = END_NONE;
    if (relation == REL_GT && r <= 0) {
      if (p == c) {
        *end = END_END;
      } else {
        r = key_compare(icb, entry_at(icb, buf, ++p), key);
      }
    }
    lv.pos = int16_t(p);
    *cmp = r;
    block = entry_pointer(icb, entry_at(icb, buf, p));
  }
  return 0;
}

// Runs down from level `from`'s current entry to the leaf, taking the last entry of every
// block on the way.
int run_down_last(ICB_T* icb, int from) {
  for (int l = from + 1; l <= icb->levels; ++l) {
    ICB_LEVEL_T& up = level_of(icb, l - 1);
    int32_t child = entry_pointer(icb, entry_at(icb, up.bufferp, up.pos));
    uint8_t* buf = read_child(icb, l, child);
    if (!buf) return 1;
    if (block_count(buf) == 0) {
      set_error(22);
      return 1;
    }
    level_of(icb, l).pos = int16_t(block_count(buf));
  }
  return 0;
}

// LT, and LE past the key: the entry before the one reached.
int step_back(ICB_T* icb, int relation, int cmp, int* end) {
  const int leaf = icb->levels;
  if (level_of(icb, leaf).pos == 0) {  // empty index
    *end = END_BEGIN;
    return 0;
  }
  *end = END_NONE;
  if (cmp < 0 || (relation == REL_LE && cmp == 0)) return 0;
  int l = leaf;
  while (l >= 1 && level_of(icb, l).pos == 1) --l;
  if (l == 0) {
    *end = END_BEGIN;
    return 0;
  }
  level_of(icb, l).pos = int16_t(level_of(icb, l).pos - 1);
  return run_down_last(icb, l);
}

// First (or last) entry: the first (last) entry of every block down to the leaf.
int edge_search(ICB_T* icb, bool last, int* end) {
  *end = END_NONE;
  int32_t block = 0;
  for (int l = 1; l <= icb->levels; ++l) {
    uint8_t* buf = l == 1 ? level_of(icb, 1).bufferp : read_child(icb, l, block);
    if (!buf) return 1;
    const int c = block_count(buf);
    if (c == 0) {  // only an empty index has empty blocks on its path
      level_of(icb, l).pos = 0;
      *end = last ? END_BEGIN : END_END;
      block = block + 1;
      continue;
    }
    const int p = last ? c : 1;
    level_of(icb, l).pos = int16_t(p);
    block = entry_pointer(icb, entry_at(icb, buf, p));
  }
  return 0;
}

// The neighbour step inside the saved leaf: taken only from the saved leaf and position,
// while the leaf still holds the current key there (and, in single-user mode, while its
// change counter is the saved one). 1 when the step was taken.
int neighbour_step(ICB_T* icb, const uint8_t* key, int relation) {
  if (icb->saved_relation != relation || icb->saved_block < 0 || icb->levels == 0) return 0;
  const int leaf = icb->levels;
  uint8_t* buf;
  if (icb->saved_block == 0) {
    if (read_root(icb)) return -1;
    buf = level_of(icb, 1).bufferp;
  } else {
    buf = read_child(icb, leaf, icb->saved_block);
  }
  if (!buf) return -1;
  const int c = block_count(buf), pos = icb->saved_pos;
  if (!multiuser_on() && buf[IB_COUNTER] != icb->saved_counter) return 0;
  if (pos < 1 || pos > c || key_compare(icb, entry_at(icb, buf, pos), key) != 0) return 0;
  const int next = relation == REL_GT ? pos + 1 : pos - 1;
  if (next < 1 || next > c) return 0;
  level_of(icb, leaf).pos = int16_t(next);
  return 1;
}

void forget_saved(ICB_T* icb) {
  icb->saved_relation = REL_NONE;
  icb->saved_block = -1;
  icb->saved_pos = -1;
}

// Inserts: nothing is written unless every block that must take an entry has room, the root
// never splits, and the new blocks have numbers.
int check_room(ICB_T* icb) {
  const int es = entry_size(icb);
  int splits = 0;
  for (int l = icb->levels; l >= 1; --l) {
    if (block_free(level_of(icb, l).bufferp) >= es) break;
    if (l == 1) {
      set_error(23);
      return 1;
    }
    ++splits;
  }
  uint32_t next = root_word32(icb, level_of(icb, 1).bufferp, IB0_NEXT_BLOCK);
  if (next + uint32_t(splits) > uint32_t(INDEX_MAX_BLOCK)) {
    set_error(23);
    return 1;
  }
  return 0;
}

// One driver operation. *damage is set when a failure may have left the buffers unlike the
// file (a read or write failed, a block was damaged); end states and refusals leave it clear.
int do_access(ICB_T* icb, const uint8_t* key, int32_t* recno, int operation, int relation, bool* damage) {
  *damage = true;
  const bool change = operation == BT_INSERT || operation == BT_DELETE;
  if (change) relation = REL_EQ;
  int end = END_NONE, cmp = 0, stepped = 0;
  if (operation == BT_NEIGHBOUR && (relation == REL_GT || relation == REL_LT)) {
    stepped = neighbour_step(icb, key, relation);
    if (stepped < 0) return 1;
  }
  if (!stepped) {
    forget_saved(icb);
    if (read_root(icb)) return 1;
    if (operation == BT_FIRST || operation == BT_LAST) {
      if (edge_search(icb, operation == BT_LAST, &end)) return 1;
    } else {
      if (full_search(icb, key, relation, &end, &cmp)) return 1;
      if (relation == REL_LT || relation == REL_LE) {
        if (step_back(icb, relation, cmp, &end)) return 1;
      } else if (relation == REL_EQ) {
        end = (level_of(icb, icb->levels).pos < 1 || cmp != 0) ? END_MISSING : END_NONE;
      }
    }
  }
  const int leaf = icb->levels;
  ICB_LEVEL_T& lv = level_of(icb, leaf);
  if (operation == BT_INSERT) {
    *damage = false;
    if (end != END_MISSING) {
      set_error(28);
      return 1;
    }
    if (check_room(icb)) return 1;
    *damage = true;
    if (btree_insert_entry(icb, key, *recno, leaf, lv.pos < 0 ? 0 : lv.pos, false)) return 1;
    dbfile_flush(&icb->file);
    return 0;
  }
  if (operation == BT_DELETE) {
    if (end != END_NONE) {
      *damage = false;
      set_error(25);
      return 1;
    }
    return btree_delete_entry(icb, leaf);
  }
  if (end != END_NONE) {
    *damage = false;
    set_error(end);
    return 1;
  }
  *recno = entry_pointer(icb, entry_at(icb, lv.bufferp, lv.pos));
  if (operation == BT_NEIGHBOUR && (relation == REL_GT || relation == REL_LT)) {
    // The next step may stay in this leaf only when the neighbour lies in it.
    const int c = block_count(lv.bufferp);
    if ((relation == REL_GT && lv.pos < c) || (relation == REL_LT && lv.pos > 1)) {
      icb->saved_relation = uint8_t(relation);
      icb->saved_counter = lv.bufferp[IB_COUNTER];
      icb->saved_block = lv.block;
      icb->saved_pos = lv.pos;
    } else {
      forget_saved(icb);
    }
  }
  return 0;
}

}  // namespace

int btree_access(ICB_T* icb, const uint8_t* key, int32_t* recno, int operation, int relation) {
  const bool change = operation == BT_INSERT || operation == BT_DELETE;
  change ? index_write_lock(icb) : index_read_lock(icb);
  bool damage = false;
  // A split with its parent, a removal with its ancestors: written together.
  if (change) plat::critical_enter();
  int failed = do_access(icb, key, recno, operation, relation, &damage);
  change ? index_write_unlock(icb) : index_read_unlock(icb);
  if (change) plat::critical_leave();
  if (failed) {
    // What the buffers hold may no longer be what the file holds.
    if (damage) index_forget_blocks(icb);
    forget_saved(icb);
  }
  for (int l = icb->kept_levels + 1; l <= INDEX_LEVEL_SLOTS; ++l) {
    ICB_LEVEL_T& lv = level_of(icb, l);
    delete[] lv.bufferp;
    lv.bufferp = nullptr;
    lv.block = -1;
  }
  return failed;
}

}  // namespace qx
