// The byte stack over a virtual array whose element is one page.
#include "lib/bytestk.h"

#include <cstring>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/ptrreg.h"

namespace qx {

// Keeps a last-in, first-out run of bytes in pages of virtual memory, with the top held as a page
// number plus an offset in that page. A push copies forward from the top and a pop copies backward
// from it, so pops must mirror the pushes in reverse order and size. Blocks and strings are stored
// as their bytes followed by a 32-bit length, which a block pop reads first. The pointer registry
// gets the same start position on both ways.
VARRAY_T* byte_stack = nullptr;
uint32_t byte_stack_top_page = 0;
uint32_t byte_stack_top_offset = 0;

VARRAY_T* create_byte_stack() {
  // An array left from a store that is no longer started is not reused; a new one is made and the
  // top goes back to 0.
  if (byte_stack && vblock_store.started) return byte_stack;
  init_virtual_memory();
  uint32_t page = vblock_store.page_size;
  byte_stack = create_virtual_array(page, BYTE_STACK_SIZE / page, 0, nullptr, 0);
  byte_stack_top_page = byte_stack_top_offset = 0;
  return byte_stack;
}

uint32_t byte_stack_position() {
  return byte_stack_top_page * vblock_store.page_size + byte_stack_top_offset;
}

int byte_stack_push(const void* pointer, size_t n) {
  if (!create_byte_stack()) return 0;
  // Must run before the copy moves the top: the position passed is where these bytes will start.
  pointer_registry_swap_out(pointer, n, byte_stack_position());
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  uint32_t page_size = vblock_store.page_size;
  while (n > 0) {
    uint8_t* b = virtual_array_element(byte_stack, byte_stack_top_page);
    if (!b) return 0;
    size_t k = page_size - byte_stack_top_offset;
    if (k > n) k = n;
    std::memcpy(b + byte_stack_top_offset, p, k);
    vblock_mark_dirty(byte_stack);
    p += k;
    n -= k;
    byte_stack_top_offset += uint32_t(k);
    // A full page moves the top to offset 0 of the next, so the offset stays below the page size
    // between calls.
    if (byte_stack_top_offset == page_size) {
      byte_stack_top_page++;
      byte_stack_top_offset = 0;
    }
  }
  return 1;
}

void* byte_stack_pop(void* buffer, size_t n) {
  if (!byte_stack || n > byte_stack_position()) fatal_exit();
  if (!buffer && !mem_alloc(&buffer, n ? n : 1)) fatal_exit();
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t page_size = vblock_store.page_size;
  size_t left = n;
  while (left > 0) {
    // Offset 0 means the remaining bytes end on the page before.
    if (byte_stack_top_offset == 0) {
      vblock_release_page(byte_stack, byte_stack_top_page);
      byte_stack_top_page--;
      byte_stack_top_offset = page_size;
    }
    size_t k = byte_stack_top_offset < left ? byte_stack_top_offset : left;
    uint8_t* b = virtual_array_element(byte_stack, byte_stack_top_page);
    if (!b) fatal_exit();
    byte_stack_top_offset -= uint32_t(k);
    left -= k;
    std::memcpy(out + left, b + byte_stack_top_offset, k);
  }
  if (byte_stack_top_offset == 0 && byte_stack_top_page < byte_stack->page_count)
    vblock_release_page(byte_stack, byte_stack_top_page);
  // The top is now back where the matching push started.
  pointer_registry_swap_in(byte_stack_position(), buffer, n);
  return buffer;
}

int byte_stack_push_block(void** block, size_t length) {
  if (!byte_stack_push(*block, length)) return 0;
  uint32_t n = uint32_t(length);
  if (!byte_stack_push(&n, sizeof n)) return 0;
  // Freed only after both pushes succeed; on failure the caller still owns the block.
  mem_free(block);
  return 1;
}

void* byte_stack_pop_block(size_t* length_out) {
  uint32_t n = 0;
  byte_stack_pop(&n, sizeof n);
  void* block = byte_stack_pop(nullptr, n);
  if (length_out) *length_out = n;
  return block;
}

int byte_stack_push_string(const char* text) {
  size_t n = std::strlen(text) + 1;
  uint32_t len = uint32_t(n);
  return byte_stack_push(text, n) && byte_stack_push(&len, sizeof len);
}

void free_byte_stack() {
  // Once the store has stopped, the pointer is only forgotten.
  if (byte_stack && vblock_store.started) free_virtual_array(byte_stack);
  byte_stack = nullptr;
  byte_stack_top_page = byte_stack_top_offset = 0;
}

}  // namespace qx
