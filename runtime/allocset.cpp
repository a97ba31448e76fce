// The allocation-order set: the plain attempt by size and the backtracking search over every
// order of its blocks.
#include "runtime/allocset.h"

#include "lib/memalloc.h"

namespace qx {

namespace {

void* program_alloc(size_t n) { return mem_alloc_retry(n); }
void program_free(void* block) { heap_free_checked(block); }

// Places the blocks not yet marked used, one per level; on a failure the block of this level
// is given back and the next one tried.
bool search(ALLOCATION_SET_T* set, bool* used, int placed) {
  if (placed == set->count) return true;
  for (int i = 0; i < set->count; ++i) {
    if (used[i]) continue;
    ALLOCATION_T& e = set->entries[i];
    *e.variable = set->ops.alloc(e.size);
    if (!*e.variable) continue;
    used[i] = true;
    if (search(set, used, placed + 1)) return true;
    used[i] = false;
    set->ops.free(*e.variable);
    *e.variable = nullptr;
  }
  return false;
}

}  // namespace

int begin_allocation_set(ALLOCATION_SET_T* set, int n) {
  *set = ALLOCATION_SET_T{};
  set->ops = {program_alloc, program_free};
  if (n < 1) return 1;
  if (!mem_alloc(&set->entries, sizeof(ALLOCATION_T) * size_t(n))) return 0;
  set->capacity = n;
  return 1;
}

void add_allocation(ALLOCATION_SET_T* set, void** variable, uint32_t size) {
  *variable = nullptr;
  if (size == 0 || set->count >= set->capacity) return;
  set->entries[set->count++] = {variable, size};
}

int allocate_in_some_order(ALLOCATION_SET_T* set) {
  for (int round = 0; round < set->count; ++round) {
    ALLOCATION_T* largest = nullptr;
    for (int i = 0; i < set->count; ++i) {
      ALLOCATION_T& e = set->entries[i];
      if (!*e.variable && (!largest || e.size > largest->size)) largest = &e;
    }
    if (!largest) return 1;
    *largest->variable = set->ops.alloc(largest->size);
    if (!*largest->variable) return 0;
  }
  return 1;
}

void free_allocations(ALLOCATION_SET_T* set) {
  for (int i = 0; i < set->count; ++i) {
    ALLOCATION_T& e = set->entries[i];
    if (*e.variable) set->ops.free(*e.variable);
    *e.variable = nullptr;
  }
}

int find_allocation_order(ALLOCATION_SET_T* set) {
  free_allocations(set);
  bool used[16] = {};
  if (set->count > 16) return 0;
  return search(set, used, 0) ? 1 : 0;
}

void end_allocation_set(ALLOCATION_SET_T* set) {
  mem_free(&set->entries);
  set->count = set->capacity = 0;
}

}  // namespace qx
