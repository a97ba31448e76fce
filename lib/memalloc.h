// The checked allocation wrappers: QXRUN's (periodic heap check, release of virtual-memory page
// buffers when memory is short, error 10, the bad-free check) and the tools' (the same contract
// without the page-buffer retry and the bad-free check, with a one-time check).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// The heap-check period (QXMEM option t); 0 = no periodic check.
extern uint16_t heap_check_period;

// Set by the virtual block store: gives one page buffer back to the heap when it can (evicting
// a page if need be) and returns 1; 0 when nothing more can be released. Null = no store.
extern int (*mem_release_page_buffer_hook)();

// Set by the virtual block store: bytes held in its RAM page pool.
extern uint32_t (*mem_vblock_ram_bytes_hook)();

// Bell before each page-buffer release (QXMEM option s).
extern uint8_t mem_release_beep;

// The lowest and highest block addresses heap_alloc_tracked returned (kept for the report).
extern const void* mem_low_bound;
extern const void* mem_high_bound;

// The periodic check, then heap_alloc; no error on failure (null).
void* heap_alloc_tracked(size_t n);

// heap_alloc_tracked, retried while the virtual block store can give up a page buffer. Null
// when nothing more can be released.
void* mem_alloc_retry(size_t n);

// *var = mem_alloc_retry(n); when that is null, error 10. Returns *var.
void* mem_alloc(void** var, size_t n);
template <class T>
T* mem_alloc(T** var, size_t n) {
  return static_cast<T*>(mem_alloc(reinterpret_cast<void**>(var), n));
}

// Frees *var with heap_free_checked and clears it; nothing when *var is null.
void mem_free(void** var);
template <class T>
void mem_free(T** var) {
  mem_free(reinterpret_cast<void**>(var));
}

// A pointer outside the heap's extent (heap base to break) prints "Memory corrupt error type
// 0 - bad free\n" and ends the program with exit code 42; else heap_free. Null is ignored.
void heap_free_checked(void* pointer);

// heap_realloc; error 10 when the result is null (the old block then stays valid).
void* mem_realloc(void* pointer, size_t n);

// mem_alloc of strlen(text) + 1 and a copy of the text. Returns *var (null: error 10).
char* mem_strdup(char** var, const char* text);

// Free memory: outside the heap + free bytes inside it + the store's RAM page pool.
uint32_t mem_available();
// The same, at most 32767.
int mem_available_int();

// The tools' wrappers.
void* tool_alloc(size_t n);
void* tool_calloc(size_t n);
void* tool_realloc(void* pointer, size_t n);
void tool_free(void* pointer);
char* tool_strdup(const char* text);
uint32_t tool_mem_available();
int tool_mem_available_int();

// The check counters (QXRUN's counts down, the tools' up).
extern uint16_t heap_check_counter;
extern uint16_t tool_check_counter;

}  // namespace qx
