// The system's own heap: first-fit allocation from an address-ordered circular free list with
// coalescing on free, grown and shrunk at its break inside one memory arena in 1 KB steps.
// Blocks are addressed by their offset in the arena; the caller's pointer follows the block's
// header. The check and report of the heap are in heapchk.h, the checked wrappers in memalloc.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

namespace qx {

// The shape of blocks: header bytes before the caller's pointer, the granule every block size
// is a multiple of, and the smallest block. The free-list link lives in the first 8 bytes of a
// block (the 32-bit size, then the 32-bit offset of the next free block).
struct HEAP_GEOMETRY_T {
  uint32_t header;
  uint32_t granule;
  uint32_t min_block;
};

// Pointers 16-byte aligned: the geometry of the running programs.
constexpr HEAP_GEOMETRY_T HEAP_ALIGNED = {16, 16, 32};
// A 4-byte size word and even sizes of at least 8: the original rounding, kept for tests.
constexpr HEAP_GEOMETRY_T HEAP_COMPACT = {4, 2, 8};

struct HEAP_STATS_T {
  uint32_t used_blocks = 0;
  uint32_t free_fragments = 1;  // the sentinel counts
  uint32_t used_bytes = 0;
  uint32_t free_bytes = 0;
  uint32_t alloc_calls = 0;
  uint32_t checks_run = 0;      // heap_check walks made
};

struct HEAP_T {
  plat::ARENA_T arena;
  HEAP_GEOMETRY_T geo = HEAP_ALIGNED;
  uint32_t start = 0;     // offset of the first block (the sentinel node lies at offset 0)
  uint32_t brk = 0;       // the break: end of the heap
  uint32_t top = 0;       // top of memory: the break may not pass it
  uint32_t kb_units = 0;  // committed size in 1 KB units
  uint32_t base = 0;      // the heap base block (the first block ever allocated), 0 = none
  uint32_t rover = 0;     // free-list node after which the last allocation or free happened
  HEAP_STATS_T stats;
};

// The heap of the running program.
extern HEAP_T the_heap;

constexpr size_t HEAP_DEFAULT_RESERVE = size_t(1) << 30;

// Sets up `heap` over a fresh arena of `reserve` bytes with the given geometry: statistics
// cleared, no heap base, then a 1-byte allocation that becomes the heap base block.
// Returns 1, or 0 when the arena cannot be had. REQUIRES: 64 <= reserve < 4 GB.
int heap_setup(HEAP_T* heap, size_t reserve, HEAP_GEOMETRY_T geo);

// Gives the heap's arena back; every pointer into it becomes invalid.
void heap_teardown(HEAP_T* heap);

// heap_setup of the_heap with the default reservation and aligned geometry (once; a second
// call does nothing). Returns 1, or 0 when no arena could be reserved.
int heap_init();

// A block of at least `size` bytes, or null (size 0, a size the heap cannot hold, or memory
// short). Sizes are 32-bit: a larger size gives null, never a smaller block.
void* heap_alloc_in(HEAP_T* heap, size_t size);
void* heap_alloc(size_t size);
void* heap_alloc_long(size_t size);

// Frees a block; null is ignored. A pointer outside the heap's extent ends the program with
// "\nMemory error\n" and exit code 42.
void heap_free_in(HEAP_T* heap, void* pointer);
void heap_free(void* pointer);

// A block of the new size holding the old contents (the same pointer when the rounded size is
// unchanged); null when it cannot be had, the old block then staying valid and unchanged.
void* heap_realloc_in(HEAP_T* heap, void* pointer, size_t size);
void* heap_realloc(void* pointer, size_t size);
void* heap_realloc_long(void* pointer, size_t size);

// Moves the break up by n bytes; returns the old break, or UINT32_MAX when it would pass the
// top of memory or the arena refuses. n = 0 gives the current break.
uint32_t heap_grow(HEAP_T* heap, uint32_t n);

// Sets the break, resizing the arena in 1 KB units; 1, or 0 when the arena refuses (the top
// of memory then becomes what the arena holds).
int heap_set_break(HEAP_T* heap, uint32_t address);

// Gives the heap's top back down to `address`.
void heap_release_top(HEAP_T* heap, uint32_t address);

// Moves the block to the lowest free place below it that can hold it and returns the new
// pointer; the same pointer when none fits (or for null).
void* heap_move_block_down_in(HEAP_T* heap, void* pointer);
void* heap_move_block_down(void* pointer);

// Bytes of memory outside the heap that it may still grow into.
uint32_t largest_dos_block();

// Free memory outside the heap: mode 1 gives 65536, mode 2 `value`, other modes
// largest_dos_block().
uint32_t query_free_memory(int mode, uint32_t value);

// Size of the block that holds `pointer`, header included. REQUIRES: a live heap pointer.
uint32_t heap_block_size(const HEAP_T* heap, const void* pointer);

// 1 when `pointer` lies inside the heap's extent (heap base to the break).
int heap_owns(const HEAP_T* heap, const void* pointer);

// Reports heap damage and stops: "\nMemory error\n" on the standard error stream with the
// console handed back first, exit code 42.
[[noreturn]] void heap_memory_error();

// Raw access to the block words, for the check and the tests.
uint32_t heap_word(const HEAP_T* heap, uint32_t offset);
void heap_set_word(HEAP_T* heap, uint32_t offset, uint32_t value);

}  // namespace qx
