// First-fit heap over the arena: allocation, free with coalescing and release of the top,
// reallocation, break movement and the move of a block to a lower free place.
#include "lib/heap.h"

#include <cstdlib>
#include <cstring>

#include "lib/svchook.h"
#include "platform/stdstream.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QX_POISON(p, n) ((void)(p), (void)(n))
#define QX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qx {

HEAP_T the_heap;

namespace {

constexpr uint32_t SENTINEL = 0;
constexpr uint64_t MAX_BLOCK = 0xFFFFFFF0u;

uint32_t size_of(const HEAP_T* h, uint32_t block) { return heap_word(h, block); }
uint32_t next_of(const HEAP_T* h, uint32_t block) { return heap_word(h, block + 4); }
void set_size(HEAP_T* h, uint32_t block, uint32_t v) { heap_set_word(h, block, v); }
void set_next(HEAP_T* h, uint32_t block, uint32_t v) { heap_set_word(h, block + 4, v); }

uint64_t round_up(uint64_t n, uint32_t g) { return (n + g - 1) / g * g; }

void* user_pointer(HEAP_T* h, uint32_t block) { return h->arena.base + block + h->geo.header; }

// Under the address sanitizer the caller's bytes of free blocks, and the slack after a used
// block's requested size, are poisoned, so that a use after free or an overrun is reported.
// Headers stay readable. Only with a header that holds the free-list link itself.
void poison_free(HEAP_T* h, uint32_t block, uint32_t size) {
  if (h->geo.header >= 16 && size > h->geo.header)
    QX_POISON(h->arena.base + block + h->geo.header, size - h->geo.header);
}

void unpoison_used(HEAP_T* h, uint32_t block, uint32_t size, size_t requested) {
  if (h->geo.header < 16) return;
  uint8_t* user = h->arena.base + block + h->geo.header;
  QX_UNPOISON(user, requested);
  if (size - h->geo.header > requested) QX_POISON(user + requested, size - h->geo.header - requested);
}

void unpoison_all(HEAP_T* h, uint32_t block, uint32_t size) {
  if (h->geo.header >= 16) QX_UNPOISON(h->arena.base + block + h->geo.header, size - h->geo.header);
}

// Takes `need` bytes from the free block `cur` whose list predecessor is `prev`: split when
// more than a smallest block remains, else the whole block leaves the list.
uint32_t take_free_block(HEAP_T* h, uint32_t prev, uint32_t cur, uint32_t need) {
  uint32_t s = size_of(h, cur);
  uint32_t taken;
  if (uint64_t(s) > uint64_t(need) + h->geo.min_block) {
    uint32_t rest = cur + need;
    if (h->geo.header >= 16) QX_UNPOISON(h->arena.base + rest, h->geo.header);
    set_size(h, rest, s - need);
    set_next(h, rest, next_of(h, cur));
    set_next(h, prev, rest);
    set_size(h, cur, need);
    taken = need;
  } else {
    set_next(h, prev, next_of(h, cur));
    h->stats.free_fragments--;
    taken = s;
  }
  h->rover = prev;
  h->stats.used_blocks++;
  h->stats.used_bytes += taken;
  h->stats.free_bytes -= taken;
  return cur;
}

// The block of a caller's pointer, or a stop when it does not lie in the heap's extent.
uint32_t block_of(const HEAP_T* h, const void* pointer) {
  if (!heap_owns(h, pointer)) heap_memory_error();
  return uint32_t(static_cast<const uint8_t*>(pointer) - h->arena.base) - h->geo.header;
}

}  // namespace

uint32_t heap_word(const HEAP_T* heap, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, heap->arena.base + offset, 4);
  return v;
}

void heap_set_word(HEAP_T* heap, uint32_t offset, uint32_t value) {
  std::memcpy(heap->arena.base + offset, &value, 4);
}

void heap_memory_error() {
  console_hand_back();
  const char* text = "\nMemory error\n";
  plat::write_stderr(text, std::strlen(text));
  stop_with_code(42);
}

int heap_owns(const HEAP_T* h, const void* pointer) {
  if (!h->arena.base || !h->base || !pointer) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pointer);
  const uint8_t* low = h->arena.base + h->base + h->geo.header;
  const uint8_t* high = h->arena.base + h->brk;
  if (p < low || p >= high) return 0;
  return (uint32_t(p - h->arena.base) - h->geo.header) % h->geo.granule == 0;
}

uint32_t heap_block_size(const HEAP_T* h, const void* pointer) {
  return size_of(h, block_of(h, pointer));
}

int heap_set_break(HEAP_T* h, uint32_t address) {
  uint64_t units = uint64_t(address) / 1024 + 1;
  if (units != h->kb_units) {
    uint64_t bytes = units * 1024;
    if (bytes > h->top) bytes = h->top;
    if (plat::arena_commit(&h->arena, size_t(bytes)) != 0) {
      h->top = uint32_t(h->arena.committed);
      h->kb_units = uint32_t(h->arena.committed / 1024);
      return 0;
    }
    h->kb_units = uint32_t(units);
  }
  h->brk = address;
  return 1;
}

uint32_t heap_grow(HEAP_T* h, uint32_t n) {
  uint64_t target = uint64_t(h->brk) + n;
  if (target < h->start || target > h->top) return UINT32_MAX;
  uint32_t old = h->brk;
  if (!heap_set_break(h, uint32_t(target))) return UINT32_MAX;
  QX_UNPOISON(h->arena.base + old, n);  // memory given back earlier may still be poisoned
  return old;
}

void heap_release_top(HEAP_T* h, uint32_t address) { heap_set_break(h, address); }

int heap_setup(HEAP_T* h, size_t reserve, HEAP_GEOMETRY_T geo) {
  *h = HEAP_T{};
  h->geo = geo;
  if (plat::arena_reserve(&h->arena, reserve) != 0) return 0;
  h->top = uint32_t(h->arena.reserved > 0xFFFFF000u ? 0xFFFFF000u : h->arena.reserved);
  // The sentinel node of the free list takes the first granules of the arena.
  h->start = uint32_t(round_up(8, geo.granule));
  if (h->start < geo.header) h->start = uint32_t(round_up(geo.header, geo.granule));
  // User pointers are aligned as the header: blocks start on header-aligned offsets.
  h->start = uint32_t(round_up(h->start, geo.header > geo.granule ? geo.header : geo.granule));
  if (!heap_set_break(h, h->start)) {
    plat::arena_release(&h->arena);
    return 0;
  }
  set_size(h, SENTINEL, 0);
  set_next(h, SENTINEL, SENTINEL);
  h->rover = SENTINEL;
  h->stats = HEAP_STATS_T{};
  h->base = 0;
  return heap_alloc_in(h, 1) != nullptr;
}

void heap_teardown(HEAP_T* h) {
  plat::arena_release(&h->arena);
  *h = HEAP_T{};
}

int heap_init() {
  if (the_heap.arena.base) return 1;
  return heap_setup(&the_heap, HEAP_DEFAULT_RESERVE, HEAP_ALIGNED);
}

void* heap_alloc_in(HEAP_T* h, size_t size) {
  if (size == 0 || !h->arena.base) return nullptr;
  h->stats.alloc_calls++;
  uint64_t need64 = round_up(uint64_t(size) + h->geo.header, h->geo.granule);
  if (need64 < h->geo.min_block) need64 = h->geo.min_block;
  if (need64 > MAX_BLOCK || need64 > h->top) return nullptr;
  uint32_t need = uint32_t(need64);

  uint32_t prev = SENTINEL;
  for (uint32_t cur = next_of(h, SENTINEL); cur != SENTINEL; prev = cur, cur = next_of(h, cur)) {
    if (size_of(h, cur) < need) continue;
    if (!h->base) heap_memory_error();  // a free block before any allocation: damage
    uint32_t block = take_free_block(h, prev, cur, need);
    unpoison_used(h, block, size_of(h, block), size);
    return user_pointer(h, block);
  }

  uint32_t block = heap_grow(h, need);
  if (block == UINT32_MAX) return nullptr;
  set_size(h, block, need);
  h->stats.used_blocks++;
  h->stats.used_bytes += need;
  if (!h->base) h->base = block;
  unpoison_used(h, block, need, size);
  return user_pointer(h, block);
}

void heap_free_in(HEAP_T* h, void* pointer) {
  if (!pointer) return;
  uint32_t block = block_of(h, pointer);
  uint32_t s = size_of(h, block);
  if (s < h->geo.min_block || uint64_t(block) + s > h->brk) heap_memory_error();
  h->stats.used_bytes -= s;
  h->stats.free_bytes += s;
  h->stats.used_blocks--;
  h->stats.free_fragments++;

  // Find the node r after which the block belongs, walking on from the rover. The walk is
  // bounded by the list's length; a longer one means the list is damaged.
  uint32_t r = h->rover;
  uint64_t steps = uint64_t(h->stats.free_fragments) + 2;
  for (;;) {
    uint32_t n = next_of(h, r);
    if (r < block && block < n) break;
    if (n <= r && (block > r || block < n)) break;
    r = n;
    if (--steps == 0) heap_memory_error();
  }
  if (r == block) heap_memory_error();  // freed twice

  uint32_t n = next_of(h, r);
  if (n != SENTINEL && block + s == n) {
    s += size_of(h, n);
    set_next(h, block, next_of(h, n));
    h->stats.free_fragments--;
  } else {
    set_next(h, block, n);
  }
  set_size(h, block, s);
  uint32_t merged = block;
  if (r != SENTINEL && r + size_of(h, r) == block) {
    set_size(h, r, size_of(h, r) + s);
    set_next(h, r, next_of(h, block));
    h->stats.free_fragments--;
    merged = r;
  } else {
    set_next(h, r, block);
  }
  h->rover = r;

  // A free block that ends at the break goes back to the arena, and the rover moves to its
  // list predecessor so that it never points into memory given back.
  uint32_t msize = size_of(h, merged);
  poison_free(h, merged, msize);
  if (merged + msize == h->brk) {
    uint32_t p = (merged == block) ? r : SENTINEL;
    while (next_of(h, p) != merged) p = next_of(h, p);
    set_next(h, p, next_of(h, merged));
    h->stats.free_bytes -= msize;
    h->stats.free_fragments--;
    heap_release_top(h, merged);
    h->rover = p;
  }
}

void* heap_realloc_in(HEAP_T* h, void* pointer, size_t size) {
  uint64_t nsize = round_up(uint64_t(size), h->geo.granule);
  uint32_t least = h->geo.min_block - h->geo.header;
  if (nsize < least) nsize = least;
  if (nsize > MAX_BLOCK) return nullptr;
  uint32_t old_bytes = 0;
  if (pointer) {
    uint32_t block = uint32_t(static_cast<uint8_t*>(pointer) - h->arena.base) - h->geo.header;
    old_bytes = heap_block_size(h, pointer) - h->geo.header;
    if (nsize == old_bytes) {
      unpoison_used(h, block, old_bytes + h->geo.header, size);
      return pointer;
    }
    unpoison_all(h, block, old_bytes + h->geo.header);  // the copy reads the whole block
  }
  void* fresh = heap_alloc_in(h, size_t(nsize));
  if (!fresh) return nullptr;
  if (pointer) {
    std::memcpy(fresh, pointer, old_bytes < nsize ? old_bytes : size_t(nsize));
    heap_free_in(h, pointer);
  }
  return fresh;
}

void* heap_move_block_down_in(HEAP_T* h, void* pointer) {
  if (!pointer) return pointer;
  uint32_t block = block_of(h, pointer);
  uint32_t s = size_of(h, block);
  uint32_t prev = SENTINEL;
  for (uint32_t cur = next_of(h, SENTINEL); cur != SENTINEL && cur < block;
       prev = cur, cur = next_of(h, cur)) {
    if (size_of(h, cur) < s) continue;
    uint32_t dest = take_free_block(h, prev, cur, s);
    unpoison_all(h, dest, s);
    unpoison_all(h, block, s);
    std::memcpy(user_pointer(h, dest), pointer, s - h->geo.header);
    heap_free_in(h, pointer);
    return user_pointer(h, dest);
  }
  return pointer;
}

void* heap_alloc(size_t size) { return heap_alloc_in(&the_heap, size); }
void* heap_alloc_long(size_t size) { return heap_alloc_in(&the_heap, size); }
void heap_free(void* pointer) { heap_free_in(&the_heap, pointer); }
void* heap_realloc(void* pointer, size_t size) { return heap_realloc_in(&the_heap, pointer, size); }
void* heap_realloc_long(void* pointer, size_t size) {
  return heap_realloc_in(&the_heap, pointer, size);
}
void* heap_move_block_down(void* pointer) { return heap_move_block_down_in(&the_heap, pointer); }

uint32_t largest_dos_block() {
  if (!the_heap.arena.base) return 0;
  uint64_t held = uint64_t(the_heap.kb_units) * 1024;
  return held >= the_heap.top ? 0 : uint32_t(the_heap.top - held);
}

uint32_t query_free_memory(int mode, uint32_t value) {
  if (mode == 1) return 65536;
  if (mode == 2) return value;
  return largest_dos_block();
}

}  // namespace qx
