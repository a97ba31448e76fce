// The virtual byte stack: one 128 KB virtual array on which nested program runs save their
// state. Registered pointer variables that point into pushed bytes are swapped out with them
// and point into the popped copy again afterwards.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/vblock.h"

namespace qx {

constexpr uint32_t BYTE_STACK_SIZE = 131072;

extern VARRAY_T* byte_stack;
extern uint32_t byte_stack_top_page;
extern uint32_t byte_stack_top_offset;

// Makes the stack (once). Null when memory is short (error 10).
VARRAY_T* create_byte_stack();

// The top as a byte position.
uint32_t byte_stack_position();

// Pushes n bytes. 1, or 0 when a page cannot be had (error pending).
int byte_stack_push(const void* pointer, size_t n);

// Pops n bytes into `buffer`, or into a new heap block when it is null (a failure to allocate
// it, or a pop of more bytes than were pushed, is a fatal stop). Returns the buffer.
void* byte_stack_pop(void* buffer, size_t n);

// Pushes the block's bytes and its 32-bit length, then frees the block (mem_free).
int byte_stack_push_block(void** block, size_t length);
// Pops a length and that many bytes into a new block; *length_out (may be null) gets it.
void* byte_stack_pop_block(size_t* length_out);
// Pushes the text with its terminating zero as a block (the text itself stays).
int byte_stack_push_string(const char* text);

// Frees the stack.
void free_byte_stack();

}  // namespace qx
