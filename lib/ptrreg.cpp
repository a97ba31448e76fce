// The pointer registry: a list of nodes pushed at its head, walked on every move.
#include "lib/ptrreg.h"

#include <cstdint>

#include "lib/memalloc.h"

namespace qx {

// Keeps registered pointer variables right while the blocks they point into move or leave memory.
// Each node holds the address of a variable, not its value, so a variable must stay in place until
// it is removed. Swapping out replaces the pointer by a position, and swapping in turns that
// position back into an address.
POINTER_NODE_T* pointer_registry = nullptr;

static bool inside(const void* p, const void* address, size_t length) {
  uintptr_t v = uintptr_t(p), a = uintptr_t(address);
  // Subtracting instead of adding length to a avoids overflow at the top of the address space.
  return v >= a && v - a < length;
}

void pointer_registry_add(void** variable) {
  POINTER_NODE_T* node = nullptr;
  // On failure error 10 is set and the list is unchanged.
  if (!mem_alloc(&node, sizeof(POINTER_NODE_T))) return;
  *node = POINTER_NODE_T{variable, pointer_registry, 0, 0};
  pointer_registry = node;
}

void pointer_registry_remove(void** variable) {
  for (POINTER_NODE_T** link = &pointer_registry; *link; link = &(*link)->next) {
    if ((*link)->variable != variable) continue;
    POINTER_NODE_T* node = *link;
    *link = node->next;
    mem_free(&node);
    return;
  }
}

void pointer_registry_moved(const void* old_address, const void* new_address, size_t length) {
  // The offset into the block is kept: for a move from 1000 to 1200, a pointer at 1010 becomes
  // 1210.
  intptr_t delta = intptr_t(new_address) - intptr_t(old_address);
  for (POINTER_NODE_T* n = pointer_registry; n; n = n->next)
    if (!n->swapped_out && *n->variable && inside(*n->variable, old_address, length))
      *n->variable = reinterpret_cast<void*>(intptr_t(*n->variable) + delta);
}

void pointer_registry_swap_out(const void* address, size_t length, uint32_t position) {
  for (POINTER_NODE_T* n = pointer_registry; n; n = n->next) {
    if (n->swapped_out || !*n->variable || !inside(*n->variable, address, length)) continue;
    // A pointer 10 bytes into a block stored at position 4096 saves 4106.
    n->saved_position = position + uint32_t(uintptr_t(*n->variable) - uintptr_t(address));
    *n->variable = nullptr;
    // Tells a pointer nulled here from one that was null already.
    n->swapped_out = 1;
  }
}

void pointer_registry_swap_in(uint32_t position, void* new_address, size_t length) {
  for (POINTER_NODE_T* n = pointer_registry; n; n = n->next) {
    // The first comparison keeps the unsigned subtraction from wrapping.
    if (!n->swapped_out || n->saved_position < position || n->saved_position - position >= length)
      continue;
    *n->variable = static_cast<uint8_t*>(new_address) + (n->saved_position - position);
    n->swapped_out = 0;
  }
}

}  // namespace qx
