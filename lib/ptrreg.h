// The registry of pointer variables that point into blocks which the virtual byte stack may
// move or swap out: when bytes move, every registered variable pointing into them follows.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

struct POINTER_NODE_T {
  void** variable;          // the registered pointer variable
  POINTER_NODE_T* next;
  uint32_t saved_position;  // byte-stack position while swapped out
  uint16_t swapped_out;
};

extern POINTER_NODE_T* pointer_registry;

// Registers the variable (a new node at the head). Nothing when memory is short (error 10).
void pointer_registry_add(void** variable);

// Unlinks and frees the node of the variable; nothing when it is not registered.
void pointer_registry_remove(void** variable);

// Every registered variable that is not swapped out and points into old .. old + length - 1
// is moved by new - old.
void pointer_registry_moved(const void* old_address, const void* new_address, size_t length);

// Every registered variable that is not swapped out and points into the range keeps
// position + (its pointer - address), is set to null and marked swapped out.
void pointer_registry_swap_out(const void* address, size_t length, uint32_t position);

// Every swapped-out variable whose saved position lies in position .. position + length - 1
// points again to new_address + (saved - position) and is unmarked.
void pointer_registry_swap_in(uint32_t position, void* new_address, size_t length);

}  // namespace qx
