// Checked allocation for QXRUN and the tools over the heap.
#include "lib/memalloc.h"

#include <cstdlib>
#include <cstring>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/heapchk.h"
#include "lib/screen.h"
#include "lib/svchook.h"
#include "platform/stdstream.h"

namespace qx {

// Wraps the heap in two families of calls that report failure as error 10. The mem_ calls count
// down to periodic heap checks and track the address range handed out, and mem_alloc can also ask
// a hook to release memory and try again. The tool_ calls keep a separate check counter and fail
// without a retry.
uint16_t heap_check_period = 0;
uint16_t heap_check_counter = 0;
uint16_t tool_check_counter = 0;
// Returns nonzero when another allocation attempt is worthwhile, 0 to give up.
int (*mem_release_page_buffer_hook)() = nullptr;
uint32_t (*mem_vblock_ram_bytes_hook)() = nullptr;
uint8_t mem_release_beep = 0;
// Lowest and highest block starts handed out so far, null before the first. Freeing does not
// narrow them, and the upper one is a start, not an end.
const void* mem_low_bound = nullptr;
const void* mem_high_bound = nullptr;

// QXRUN's periodic check: counts down; when it was 0 the check runs (with a period) and the
// counter is reloaded.
static void periodic_check() {
  // With a period of 3 the check runs on calls 1, 5, 9: the reload to 3 is followed by three calls
  // that only count down. A period of 0 turns it off.
  if (heap_check_counter == 0) {
    if (heap_check_period) heap_check();
    heap_check_counter = heap_check_period;
  } else {
    heap_check_counter--;
  }
}

// The tools' check: a success adds 1, every call adds 1 more and checks when the counter
// before that step equals the period.
static void tool_check(bool success) {
  if (success) tool_check_counter++;
  if (heap_check_period && tool_check_counter == heap_check_period) heap_check();
  tool_check_counter++;
}

void* heap_alloc_tracked(size_t n) {
  periodic_check();
  void* p = heap_alloc(n);
  if (p) {
    if (!mem_low_bound || p < mem_low_bound) mem_low_bound = p;
    if (!mem_high_bound || p > mem_high_bound) mem_high_bound = p;
  }
  return p;
}

void* mem_alloc_retry(size_t n) {
  void* p = heap_alloc_tracked(n);
  // Repeats until the allocation succeeds or the hook returns 0, so a hook must return 0 once it
  // has nothing left to release.
  while (!p && mem_release_page_buffer_hook) {
    if (mem_release_beep) screen_put_char(7);
    if (!mem_release_page_buffer_hook()) break;
    p = heap_alloc_tracked(n);
  }
  return p;
}

void* mem_alloc(void** var, size_t n) {
  *var = mem_alloc_retry(n);
  // The variable is overwritten with null on failure too, so a block it held before must be freed
  // first.
  if (!*var) set_error(10);
  return *var;
}

void heap_free_checked(void* pointer) {
  if (!pointer) return;
  // Ownership is tested before heap_free touches the block; a foreign pointer leads to the message
  // and stop code 42.
  if (!heap_owns(&the_heap, pointer)) {
    console_hand_back();
      const char* text = "Memory corrupt error type 0 - bad free\n";
    plat::write_stderr(text, std::strlen(text));
    stop_with_code(42);
  }
  heap_free(pointer);
}

// Clearing the variable makes a second call on it do nothing. Other copies of the pointer are not
// cleared.
void mem_free(void** var) {
  if (!*var) return;
  periodic_check();
  heap_free_checked(*var);
  *var = nullptr;
}

// Does not use the release hook, so the first failure is final. Assign the result only after
// testing it, or the old pointer is lost.
void* mem_realloc(void* pointer, size_t n) {
  periodic_check();
  void* p = heap_realloc(pointer, n);
  if (!p) {
    set_error(10);
    return nullptr;
  }
  if (!mem_low_bound || p < mem_low_bound) mem_low_bound = p;
  if (!mem_high_bound || p > mem_high_bound) mem_high_bound = p;
  return p;
}

char* mem_strdup(char** var, const char* text) {
  // Counts the closing NUL: "abc" takes 4 bytes.
  size_t n = std::strlen(text) + 1;
  if (!mem_alloc(var, n)) return nullptr;
  std::memcpy(*var, text, n);
  return *var;
}

uint32_t mem_available() {
  // Summed in 64 bits, since a 32-bit sum could wrap to a small number; the result is capped
  // instead.
  uint64_t total = uint64_t(largest_dos_block()) + the_heap.stats.free_bytes;
  if (mem_vblock_ram_bytes_hook) total += mem_vblock_ram_bytes_hook();
  return total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

int mem_available_int() {
  // Caps at the largest signed 16-bit value: 40000 is reported as 32767.
  uint32_t n = mem_available();
  return n > 32767 ? 32767 : int(n);
}

void* tool_alloc(size_t n) {
  void* p = heap_alloc(n);
  tool_check(p != nullptr);
  if (!p) set_error(10);
  return p;
}

void* tool_calloc(size_t n) {
  void* p = tool_alloc(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void* tool_realloc(void* pointer, size_t n) {
  void* p = heap_realloc(pointer, n);
  tool_check(p != nullptr);
  if (!p) set_error(10);
  return p;
}

void tool_free(void* pointer) {
  // Counts one step where a successful allocation counts two, and any check runs while the block
  // is still allocated.
  tool_check(false);
  heap_free(pointer);
}

char* tool_strdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* p = static_cast<char*>(tool_alloc(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

uint32_t tool_mem_available() { return query_free_memory(3, 0); }

int tool_mem_available_int() {
  uint32_t n = tool_mem_available();
  return n > 32767 ? 32767 : int(n);
}

}  // namespace qx
