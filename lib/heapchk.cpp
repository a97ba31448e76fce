// heap_check walks the blocks in address order and the free list beside them; heap_report
// prints the walk's result and the statistics.
#include "lib/heapchk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/svchook.h"
#include "platform/stdstream.h"

namespace qx {

static void print_stdout(const char* text) { plat::write_stdout(text, std::strlen(text)); }
static void print_stderr(const char* text) { plat::write_stderr(text, std::strlen(text)); }

void (*heap_print_hook)(const char* text) = print_stdout;

namespace {

// Offset 0 is the sentinel node and never a block, so 0 stands for "no such block yet" and prints
// as a null pointer.
const void* address_of(const HEAP_T* h, uint32_t block) {
  return block ? static_cast<const void*>(h->arena.base + block) : nullptr;
}

[[noreturn]] void walk_error(const HEAP_T* h, uint32_t prior, uint32_t prior_free,
                             bool prior_was_free) {
  console_hand_back();
  char line[160];
  print_stderr("Heap error in allocated blocks\n");
  std::snprintf(line, sizeof line, "Prior block at %p, prior free block at %p, prior_free=%d\n",
                address_of(h, prior), address_of(h, prior_free), prior_was_free ? 1 : 0);
  print_stderr(line);
  stop_with_code(42);
}

[[noreturn]] void size_error(const HEAP_T* h, bool is_free, uint32_t size, uint32_t prior_used,
                             uint32_t prior_free) {
  console_hand_back();
  char line[160];
  print_stderr(is_free ? "Free " : "In Use ");
  // The size is shown as a signed number, so an overwritten size word of 0xFFFFFFF0 appears as
  // -16.
  std::snprintf(line, sizeof line, "Block outside of normal size range, size= %ld\n",
                long(int32_t(size)));
  print_stderr(line);
  std::snprintf(line, sizeof line, "Prior used block at %p, prior free block at %p\n",
                address_of(h, prior_used), address_of(h, prior_free));
  print_stderr(line);
  stop_with_code(42);
}

}  // namespace

void heap_print_stats(const HEAP_T* h, int level, void (*print)(const char*)) {
  char line[160];
  const HEAP_STATS_T& s = h->stats;
  // Mode 3 falls through to largest_dos_block(), so avail is the room the heap may still grow
  // into, not the free bytes inside it.
  std::snprintf(line, sizeof line, " sbrk=%p   mallocs=%ld    avail=%ld\n",
                static_cast<const void*>(h->arena.base + h->brk), long(s.alloc_calls),
                long(query_free_memory(3, 0)));
  print(line);
  if (s.used_blocks) {
    std::snprintf(line, sizeof line, "  Allocated     blks=%ld  Bytes=%ld  Avg=%ld\n",
                  long(s.used_blocks), long(s.used_bytes), long(s.used_bytes / s.used_blocks));
    print(line);
  }
  // The sentinel is counted in free_fragments: a value of 3 means two real fragments, and 1 means
  // none, which also keeps the average from dividing by zero.
  if (s.free_fragments > 1) {
    uint32_t frags = s.free_fragments - 1;
    std::snprintf(line, sizeof line, "  Fragmented    blks=%ld  Bytes=%ld  Avg=%ld\n", long(frags),
                  long(s.free_bytes), long(s.free_bytes / frags));
    print(line);
  }
  if ((level == 1 || level == 2) && h->base) {
    print("\n");
    uint32_t next_free = heap_word(h, 4);
    for (uint32_t p = h->base; p < h->brk;) {
      uint32_t size = heap_word(h, p);
      // heap_check_in also calls this after its totals disagree, so the listing trusts no size
      // word: 0 would loop forever, and a size beyond the break would leave the heap.
      if (size == 0 || size > h->brk - p) break;
      if (p == next_free) {
        std::snprintf(line, sizeof line, "  Memory Fragment at %p Length %ld\n", address_of(h, p),
                      long(size));
        print(line);
        next_free = heap_word(h, p + 4);
      } else if (level == 2) {
        std::snprintf(line, sizeof line, "  Memory Used at %p Length %ld\n", address_of(h, p),
                      long(size));
        print(line);
      }
      p += size;
    }
  }
}

// Walks blocks by their sizes while next_free holds the one free node expected ahead. Because the
// free list is address-ordered, a single pass covers both structures. The break serves as the
// end-of-list value in next_free, as no block can start there.
void heap_check_in(HEAP_T* h) {
  if (!h->base) return;
  h->stats.checks_run++;
  const HEAP_GEOMETRY_T& g = h->geo;
  uint32_t next_free = heap_word(h, 4);
  if (next_free == 0) next_free = h->brk;
  uint32_t prior = 0, prior_used = 0, prior_free = 0;
  bool prior_was_free = false;
  uint64_t used = 0, free = 0;
  uint32_t p = h->base;
  while (p < h->brk) {
    // The walk stepped over a free node without landing on it, so the link points inside a block.
    // With a 64-byte block at 64 and a link to 96, p goes from 64 to 128 and passes 96.
    if (p > next_free) walk_error(h, prior, prior_free, prior_was_free);
    bool is_free = p == next_free;
    uint32_t size = heap_word(h, p);
    // Blocks of any size the heap can hold are legitimate; damage is a size that is not a
    // whole number of granules, below the smallest block, or running past the break.
    if (size < g.min_block || size % g.granule != 0 || uint64_t(p) + size > h->brk)
      size_error(h, is_free, size, prior_used, prior_free);
    if (is_free) {
      free += size;
      prior_free = p;
      uint32_t n = heap_word(h, p + 4);
      if (n == 0) {
        next_free = h->brk;
      } else {
        // Links must rise; only the last may return to the sentinel at 0.
        if (n <= p) walk_error(h, p, prior_free, true);
        next_free = n;
      }
    } else {
      used += size;
      prior_used = p;
    }
    prior = p;
    prior_was_free = is_free;
    p += size;
  }
  if (p != h->brk) walk_error(h, prior, prior_free, prior_was_free);
  // A next_free other than the break means the list still names a node the walk never reached,
  // such as one past the break.
  if (used != h->stats.used_bytes || free != h->stats.free_bytes || next_free != h->brk) {
    console_hand_back();
      char line[160];
    print_stderr("\nMemory list is BAD!  ");
    std::snprintf(line, sizeof line, "\nCalculated allocated=%ld, free=%ld\n", long(used),
                  long(free));
    print_stderr(line);
    heap_print_stats(h, 1, print_stderr);
    stop_with_code(999);
  }
}

void heap_check() { heap_check_in(&the_heap); }

// The OK line appears only if heap_check returns, so a damaged heap leaves just the heading. An
// empty heap counts as OK without a walk.
void heap_report(int level) {
  heap_print_hook("\nHeap memory report\n");
  heap_check();
  heap_print_hook("\nHeap memory is OK  ");
  heap_print_stats(&the_heap, level, heap_print_hook);
}

}  // namespace qx
