// The memory arena of the system's own heap: one range of address space reserved with mmap
// and made usable from its start up to a committed length, which grows and shrinks as the
// heap's break moves. It stands for the DOS memory block that the program resized.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx::plat {

struct ARENA_T {
  uint8_t* base = nullptr;  // start of the reserved range (page aligned), null when none
  size_t reserved = 0;      // bytes of address space reserved
  size_t committed = 0;     // bytes from base that are readable and writable
};

// Reserves `bytes` (rounded up to whole pages) of address space, none of it usable yet.
// Returns 0, or -errno (the arena is left empty). REQUIRES: the arena is empty.
int arena_reserve(ARENA_T* arena, size_t bytes);

// Makes the first `bytes` (rounded up to whole pages) usable; pages past it are given back to
// the system and read as zeros when committed again. Returns 0, or -ENOMEM when `bytes` passes
// the reservation or the system refuses (the committed length is then unchanged).
int arena_commit(ARENA_T* arena, size_t bytes);

// Gives the whole reservation back; the arena becomes empty.
void arena_release(ARENA_T* arena);

// The system's page size in bytes.
size_t page_size();

}  // namespace qx::plat
