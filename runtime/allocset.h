// Allocation-order helpers: a set of blocks that must all be allocated again (a nested run's
// parent blocks). A first-fit heap can hold them in one order and not in another, so when the
// plain attempt fails every order is tried.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

struct ALLOCATION_T {
  void** variable;  // where the block goes
  uint32_t size;
};

// How the set takes and gives back blocks: the program's allocation by default (null on
// failure, no error), tests put a small heap of their own here.
struct ALLOCATION_OPS_T {
  void* (*alloc)(size_t n);
  void (*free)(void* block);
};

struct ALLOCATION_SET_T {
  int count = 0, capacity = 0;
  ALLOCATION_T* entries = nullptr;
  ALLOCATION_OPS_T ops{};
};

// A set for up to n blocks (the entries from the program's heap); 0 with error 10 when memory
// is short.
int begin_allocation_set(ALLOCATION_SET_T* set, int n);
// Adds a block of `size` bytes for `variable` (a size of 0 is skipped). Beyond the capacity:
// nothing.
void add_allocation(ALLOCATION_SET_T* set, void** variable, uint32_t size);
// Rounds that each take the largest block still missing. 1 when every block was had; else
// 0, with the blocks taken so far still held.
int allocate_in_some_order(ALLOCATION_SET_T* set);
// Gives back every block of the set that is held and clears its variable.
void free_allocations(ALLOCATION_SET_T* set);
// Tries every order of the blocks, backtracking: each order allocates them one by one and
// gives them back again when one fails. 1 with every block held when an order fits, else 0
// with none held.
int find_allocation_order(ALLOCATION_SET_T* set);
// Frees the set's entries (not the blocks).
void end_allocation_set(ALLOCATION_SET_T* set);

}  // namespace qx
