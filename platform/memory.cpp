// The heap arena on Linux: an anonymous PROT_NONE mapping whose leading pages are switched to
// read-write as the heap grows, and discarded again as it shrinks.
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace qx::plat {

size_t page_size() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

static size_t round_to_pages(size_t bytes) {
  size_t p = page_size();
  return (bytes + p - 1) / p * p;
}

int arena_reserve(ARENA_T* arena, size_t bytes) {
  size_t length = round_to_pages(bytes);
  if (length == 0) return -EINVAL;
  void* p = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return -errno;
  arena->base = static_cast<uint8_t*>(p);
  arena->reserved = length;
  arena->committed = 0;
  return 0;
}

int arena_commit(ARENA_T* arena, size_t bytes) {
  if (!arena->base || bytes > arena->reserved) return -ENOMEM;
  size_t length = round_to_pages(bytes);
  if (length > arena->reserved) return -ENOMEM;
  if (length > arena->committed) {
    if (mprotect(arena->base + arena->committed, length - arena->committed,
                 PROT_READ | PROT_WRITE) != 0)
      return -ENOMEM;
  } else if (length < arena->committed) {
    uint8_t* from = arena->base + length;
    size_t count = arena->committed - length;
    // Drop the pages' contents first, then make them unusable: a later commit sees zeros.
    madvise(from, count, MADV_DONTNEED);
    mprotect(from, count, PROT_NONE);
  }
  arena->committed = length;
  return 0;
}

void arena_release(ARENA_T* arena) {
  if (arena->base) munmap(arena->base, arena->reserved);
  *arena = ARENA_T{};
}

}  // namespace qx::plat
