// The custom code table: statistics of the run-coded bytes, the Huffman tree built on a
// min-heap, its depth limited to 32 by balanced rebuilds of too deep subtrees, the codes put
// into the nine planes, and the table stored in the file's .VLD.
#include "qxfutil/wrthuff.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/savehdr.h"

namespace qx {

namespace {

constexpr int ERR_TABLE_BUILD = 76;

struct HUFF_NODE_T {
  int64_t weight = 0;  // wider than the stored 32 bits so that no sum overflows
  uint16_t symbol = 0;  // byte value + 256 for a leaf, 0 for an inner node
  HUFF_NODE_T* left = nullptr;   // the 0 branch
  HUFF_NODE_T* right = nullptr;  // the 1 branch
  HUFF_NODE_T* parent = nullptr;
};

// The build state: the leaves, the inner-node pool, the heap that later lists the leaves,
// and the next decode-node number.
struct HUFF_BUILD_T {
  HUFF_NODE_T leaves[256];
  HUFF_NODE_T pool[HUFF_INNER_POOL];
  int pool_used = 0;
  HUFF_NODE_T* heap[256] = {};
  std::vector<HUFF_NODE_T*> leaf_list;
  int next_decode = 1;
  bool failed = false;

  HUFF_NODE_T* new_inner(HUFF_NODE_T* l, HUFF_NODE_T* r) {
    if (pool_used >= HUFF_INNER_POOL) {
      failed = true;
      return nullptr;
    }
    HUFF_NODE_T* p = &pool[pool_used++];
    p->left = l;
    p->right = r;
    p->weight = (l ? l->weight : 0) + (r ? r->weight : 0);
    if (l) l->parent = p;
    if (r) r->parent = p;
    return p;
  }
};

// Sift down at position i over the heap's entries 0..last.
void sift_down(HUFF_NODE_T** heap, int i, int last) {
  for (;;) {
    int child = 2 * i + 1;
    if (child > last) return;
    if (child + 1 <= last && heap[child + 1]->weight < heap[child]->weight) ++child;
    if (!(heap[child]->weight < heap[i]->weight)) return;
    std::swap(heap[child], heap[i]);
    i = child;
  }
}

HUFF_NODE_T* build_tree(HUFF_BUILD_T* b, const uint64_t counts[256]) {
  for (int v = 0; v < 256; ++v) {
    HUFF_NODE_T& leaf = b->leaves[v];
    leaf = HUFF_NODE_T{};
    // Capped so that no sum of 256 weights overflows.
    leaf.weight = counts[v] ? int64_t(2 * std::min<uint64_t>(counts[v], uint64_t(1) << 53)) : 1;
    leaf.symbol = uint16_t(v + 256);
    b->heap[v] = &leaf;
  }
  for (int i = 127; i >= 0; --i) sift_down(b->heap, i, 255);
  for (int m = 256; m >= 2; --m) {
    HUFF_NODE_T* x = b->heap[0];
    b->heap[0] = b->heap[m - 1];
    sift_down(b->heap, 0, m - 2);
    HUFF_NODE_T* y = b->heap[0];
    b->heap[0] = b->new_inner(x, y);
    sift_down(b->heap, 0, m - 2);
  }
  return b->heap[0];
}

// Replaces the children of `root` by a balanced tree over the leaves s..e-1 of the leaf list.
void rebuild_balanced(HUFF_BUILD_T* b, HUFF_NODE_T* root, size_t s, size_t e) {
  std::vector<HUFF_NODE_T*> level(b->leaf_list.begin() + long(s), b->leaf_list.begin() + long(e));
  if (level.size() % 2) level.push_back(nullptr);
  while (level.size() > 2) {
    std::vector<HUFF_NODE_T*> up;
    for (size_t k = 0; k + 1 < level.size(); k += 2) {
      up.push_back(b->new_inner(level[k], level[k + 1]));
      if (b->failed) return;
    }
    if (up.size() % 2) up.push_back(nullptr);
    level.swap(up);
  }
  root->left = level[0];
  root->right = level.size() > 1 ? level[1] : nullptr;
  if (root->left) root->left->parent = root;
  if (root->right) root->right->parent = root;
}

int depth_of(const HUFF_NODE_T* p) {
  if (!p || p->symbol) return 0;
  return 1 + std::max(depth_of(p->left), depth_of(p->right));
}

// Collects the leaves from left to right and returns the subtree's depth, rebuilding a
// subtree deeper than `allowed` when its leaves fit a balanced one.
int limit_depth(HUFF_BUILD_T* b, HUFF_NODE_T* p, int allowed) {
  if (!p) return 0;
  if (p->symbol) {
    b->leaf_list.push_back(p);
    return 0;
  }
  size_t s = b->leaf_list.size();
  int d = 1 + std::max(limit_depth(b, p->left, allowed - 1), limit_depth(b, p->right, allowed - 1));
  if (d > allowed && allowed >= 0 && !b->failed) {
    size_t count = b->leaf_list.size() - s;
    if (allowed >= 30 || count <= (size_t(1) << allowed)) {
      rebuild_balanced(b, p, s, b->leaf_list.size());
      d = depth_of(p);
    }
  }
  return d;
}

// Writes leaf v's length and code and inserts the code into the decode planes.
void put_code(HUFF_BUILD_T* b, uint8_t* t, int v, uint32_t code, int depth) {
  t[CT_LENGTH + size_t(v)] = uint8_t(depth);
  if (depth < 1 || depth > HUFF_MAX_CODE) return;
  int nbytes = (depth + 7) / 8;
  for (int k = 0; k < nbytes; ++k)
    t[256 * size_t(5 - nbytes + k) + size_t(v)] = uint8_t(code >> (24 - 8 * k));
  unsigned node = 0;
  for (int k = 0; k < depth; ++k) {
    int bit = (code >> (31 - k)) & 1;
    if (k == depth - 1) {
      t[(bit ? CT_LEAF1 : CT_LEAF0) + node] = uint8_t(v);
      return;
    }
    size_t place = (bit ? CT_NEXT1 : CT_NEXT0) + node;
    if (t[place] == 0) {
      if (b->next_decode > 255) {
        b->failed = true;
        return;
      }
      t[place] = uint8_t(b->next_decode++);
    }
    node = t[place];
  }
}

void assign_codes(HUFF_BUILD_T* b, uint8_t* t, const HUFF_NODE_T* p, uint32_t code, int depth) {
  if (!p || b->failed) return;
  if (p->symbol) {
    put_code(b, t, p->symbol - 256, code, depth);
    return;
  }
  assign_codes(b, t, p->left, code, depth + 1);
  assign_codes(b, t, p->right, code | (uint32_t(1) << (31 - depth)), depth + 1);
}

}  // namespace

void count_record_runs(const uint8_t* rec, size_t n, uint64_t counts[256]) {
  auto starts_run = [&](size_t i) { return n - i >= 3 && rec[i] == rec[i + 1] && rec[i] == rec[i + 2]; };
  size_t i = 0;
  while (i < n) {
    if (starts_run(i)) {
      uint8_t a = rec[i];
      size_t len = 3;
      while (len < 127 && i + len < n && rec[i + len] == a) ++len;
      counts[a]++;
      counts[len]++;
      i += len;
    } else {
      size_t len = 1;
      counts[rec[i]]++;
      while (i + len < n && len < 127 && !starts_run(i + len)) {
        counts[rec[i + len]]++;
        ++len;
      }
      counts[128 + len]++;
      i += len;
    }
  }
}

bool build_huffman_table(const uint64_t counts[256], uint8_t* table) {
  std::memset(table, 0, CODE_TABLE_SIZE);
  auto b = std::make_unique<HUFF_BUILD_T>();
  HUFF_NODE_T* root = build_tree(b.get(), counts);
  b->leaf_list.reserve(256);
  int depth = b->failed ? 0 : limit_depth(b.get(), root, HUFF_MAX_CODE);
  if (!b->failed && depth <= HUFF_MAX_CODE) assign_codes(b.get(), table, root, 0, 0);
  if (b->failed || depth > HUFF_MAX_CODE) {
    std::memset(table, 0, CODE_TABLE_SIZE);
    set_error(ERR_TABLE_BUILD);
    return false;
  }
  return true;
}

bool gather_compression_stats(uint8_t* table, int n, const char* logical) {
  std::memset(table, 0, CODE_TABLE_SIZE);
  FCB_T* f = open_file_block(n);
  if (!f) {
    set_error(72);
    return false;
  }
  std::vector<uint64_t> counts(256, 0);
  set_current_file(n);
  int32_t highest = int32_t(fcb_u32(f, H_HIGHEST));
  restructure_progress(PROGRESS_START, 0, maint_format(20531, "s", {FORMAT_ARG_T::of(logical)}).c_str());
  restructure_progress(PROGRESS_TOTAL, highest);
  size_t L = size_t(fcb_record_length(f));
  for (int32_t r = 1; r <= highest && !error_pending(); ++r) {
    fcb_set_current_record(f, r);
    if (read_record(f) && record_status_of(f) == RS_UNCHANGED) count_record_runs(f->record, L, counts.data());
    restructure_progress(PROGRESS_STEP);
  }
  clear_record_buffer(f);
  if (error_pending()) return false;
  restructure_progress(PROGRESS_DONE);
  return build_huffman_table(counts.data(), table);
}

uint32_t store_compression_table(int n) {
  FCB_T* f = open_file_block(n);
  if (!f || !f->vld || !f->code_table) {
    set_error(72);
    return 0;
  }
  uint8_t block[STORED_TABLE_SIZE];
  put_le16(block, uint16_t(STORED_TABLE_SIZE));
  std::memcpy(block + 2, f->code_table->bytes, CODE_TABLE_SIZE);
  uint32_t old = fcb_u32(f, H_CODE_TABLE_OFFSET);
  uint32_t offset = old ? vld_rewrite(f->vld, block, old) : vld_store(f->vld, block);
  if (offset) fcb_set_u32(f, H_CODE_TABLE_OFFSET, offset);
  return offset;
}

int recompress_file(FILE_REF_T ref, const char* dir) {
  open_definition(ref, true);
  if (error_number() == 62) clear_error();
  if (error_pending()) return 1;
  if (def_compression(ref) != 3) {
    set_error(8274);
  } else {
    set_status(ref, ST_NEW_TABLE, true);
    set_status(ref, ST_RESTRUCTURE, true);
    bool in_place = !dir || !*dir;
    save_definition(ref, in_place, in_place ? nullptr : dir);
  }
  return release_after_save(ref);
}

}  // namespace qx
