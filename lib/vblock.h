// The virtual block store and virtual arrays: paged stores of fixed-size elements whose pages
// live in RAM page buffers or in the swap file, or come from a file of their own. The store
// owns every page buffer and evicts the least recently used unlocked page when it needs one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

enum VPAGE_STATE : uint16_t { VP_RAM = 1, VP_EMS = 2, VP_XMS = 3, VP_FILE = 4, VP_NONE = 5 };

enum : uint8_t {
  VA_OWN_FILE = 1,     // pages come from the array's own file
  VA_WRITE_BACK = 2,   // changed pages are written back to that file when the array is freed
  VA_WRITE_ALL = 4,    // every page counts as changed
  VA_LOCK_CURRENT = 8  // the current page stays locked while it is current
};

struct VPAGE_T {
  uint8_t* buffer;   // while in RAM
  uint32_t slot;     // swap-file slot while on file (arrays without a file of their own)
  uint16_t age;      // stamp from the LRU clock
  uint16_t state;    // VPAGE_STATE
  uint8_t lock;      // bit 0 changed; bits 1-7 count locks (a lock adds 2)
};

constexpr uint32_t VARRAY_MAX_PAGES = 65535;

struct VARRAY_T {
  VPAGE_T* pages;
  VARRAY_T* next;
  uint8_t* current_buffer;
  uint32_t ram_pages;
  uint32_t element_size;       // rounded up to a multiple of 4
  uint32_t per_page;           // elements per page
  uint32_t bytes_per_page;
  uint32_t page_count;
  uint32_t last_page_bytes;
  uint32_t element_count;
  int64_t current_page;        // -1 = none
  int64_t first_current;       // first element of the current page, -1 = none
  int64_t last_current;
  uint32_t growth;             // pages added when the array grows
  uint16_t number;
  uint8_t flags;
  POOLED_FILE_T* file;         // the own file
  int64_t base_offset;         // byte offset of page 0 in it
};

struct VBLOCK_STORE_T {
  uint16_t lru_clock;
  uint32_t vm_kb;
  uint32_t wanted_buffers;
  uint32_t locked_pages;
  uint32_t buffers_made;
  uint32_t releasable_bytes;
  VARRAY_T* arrays;
  int swap_handle;             // -1 = none
  uint32_t swap_capacity;      // slots
  uint32_t swap_high;          // slots used so far
  uint8_t* swap_released;      // a bit per slot: released, may be taken again
  uint16_t next_number;
  uint32_t ram_bytes;
  uint8_t beep_mode;
  uint32_t page_size;
  uint8_t* free_buffers;       // linked through their first bytes
  uint32_t free_count;
  uint8_t started;
};

extern VBLOCK_STORE_T vblock_store;

// Starts the store on first use: page size (QXVBLOCK, else the memory options), the swap
// slots, the RAM page buffers. A second call does nothing.
void init_virtual_memory();

// Frees every virtual array, closes the swap file and gives the buffers back; the store can
// be started again.
void shutdown_virtual_memory();

// A new array with every page on its own file (VA_OWN_FILE) or not there yet. Null when
// memory is short (error 10) or the sizes cannot be held.
VARRAY_T* create_virtual_array(uint32_t element_size, uint32_t element_count, uint8_t flags,
                               POOLED_FILE_T* file, int64_t base_offset);

// Element i; an index past the element count grows the array first. Null when the page
// cannot be had or the array cannot grow.
uint8_t* virtual_array_element(VARRAY_T* array, uint32_t i);

// Makes the page current and returns its buffer, or null.
uint8_t* load_vblock_page(VARRAY_T* array, uint32_t page);

void vblock_mark_dirty(VARRAY_T* array);
// Lock counting: a fourth locked page is error 4152 (and not locked); unlocking a page that
// holds no lock is error 4153.
void vblock_lock_current(VARRAY_T* array);
void vblock_unlock_page(VARRAY_T* array, uint32_t page);
void vblock_unlock_current(VARRAY_T* array);

// The page count becomes the larger of `pages` and the present count + the growth. 1, or 0
// (error 10) when the counts would pass their bounds or memory is short.
int virtual_array_grow(VARRAY_T* array, uint32_t pages);

// Releases page k: its buffer or slot goes back and the page reads as zeros again.
void vblock_release_page(VARRAY_T* array, uint32_t page);

// Releases every page (writing changed pages back to an own file with VA_WRITE_BACK) and
// frees the array. An array that is not in the store ends the program (exit code 42).
void free_virtual_array(VARRAY_T* array);

// Evicts the least recently used unlocked page in RAM; 1 when one left.
int vblock_evict_page();

// Maps the expanded-memory frame slots again after a child program ran. Expanded memory is
// not present, so no slot holds a page and nothing is to be mapped.
void restore_ems_mapping();

// Where the swap file is made: the TMP directory, else the current one.
const char* swap_directory();

}  // namespace qx
