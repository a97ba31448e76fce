// The virtual block store: page buffers, the LRU clock, eviction to the swap file or the own
// file, loading pages back, locks, growth, and the release of buffers to the heap.
#include "lib/vblock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/memalloc.h"
#include "lib/memopts.h"
#include "lib/screen.h"
#include "lib/svchook.h"
#include "platform/envtab.h"
#include "platform/swapfile.h"

namespace qx {

// Shares one pool of equal page buffers among arrays that may be larger than the pool.
// virtual_array_element turns an index into a page, uses the current buffer when that page is
// current and otherwise calls load_vblock_page, which takes a free buffer or evicts the unlocked
// page with the oldest stamp. The arrays all draw on this one store, so loading a page of one can
// take a buffer from another. An element pointer therefore holds only until the next call that may
// need a buffer, unless its page is locked.
VBLOCK_STORE_T vblock_store{};

namespace {

VBLOCK_STORE_T& S = vblock_store;

// The link to the next free buffer overwrites the first bytes of this one, so page data has to be
// saved before its buffer comes here.
void push_free(uint8_t* buffer) {
  std::memcpy(buffer, &S.free_buffers, sizeof(uint8_t*));
  S.free_buffers = buffer;
  S.free_count++;
}

uint8_t* pop_free() {
  uint8_t* b = S.free_buffers;
  if (!b) return nullptr;
  std::memcpy(&S.free_buffers, b, sizeof(uint8_t*));
  S.free_count--;
  return b;
}

// Stamps rise by one until the 16-bit clock is full. Then the ages are halved plus one, so 0xFFFF
// becomes 0x8000, and the clock restarts at 0x8002. Old stamps keep their order, though neighbours
// may tie, and stay below the next stamp, 0x8003.
uint16_t next_stamp() {
  if (S.lru_clock == 0xFFFF) {
    for (VARRAY_T* a = S.arrays; a; a = a->next)
      for (uint32_t k = 0; k < a->page_count; ++k)
        a->pages[k].age = uint16_t(a->pages[k].age / 2 + 1);
    S.lru_clock = 0x8002;
  }
  return ++S.lru_clock;
}

// Swap slots: the lowest released slot, else the next unused one below the capacity.
bool take_slot(uint32_t* slot) {
  for (uint32_t i = 0; i < S.swap_high; ++i) {
    if (S.swap_released[i / 8] & (1u << (i % 8))) {
      S.swap_released[i / 8] &= uint8_t(~(1u << (i % 8)));
      *slot = i;
      return true;
    }
  }
  if (S.swap_high >= S.swap_capacity) return false;
  *slot = S.swap_high++;
  return true;
}

void release_slot(uint32_t slot) {
  if (slot < S.swap_high) S.swap_released[slot / 8] |= uint8_t(1u << (slot % 8));
}

// The file is made at the first eviction that needs it. When file handles run out, a pooled file
// is closed and the creation tried again, until nothing more can be closed. A failure sets the
// capacity to 0, after which take_slot finds no slot.
bool make_swap_file() {
  if (S.swap_handle >= 0) return true;
  std::string name;
  int fd;
  for (;;) {
    fd = plat::swap_create(swap_directory(), &name);
    if (fd != -EMFILE && fd != -ENFILE) break;
    if (!file_pool_close_lru()) break;
  }
  if (fd < 0) {
    S.swap_capacity = 0;
    set_error(39);
    set_error_detail(name.empty() ? swap_directory() : name.c_str());
    return false;
  }
  S.swap_handle = fd;
  return true;
}

uint32_t page_bytes(const VARRAY_T* a, uint32_t page) {
  return page + 1 == a->page_count ? a->last_page_bytes : a->bytes_per_page;
}

// Without this, virtual_array_element would go on using current_buffer after the buffer had gone
// to another page.
void stop_being_current(VARRAY_T* a, uint32_t page) {
  if (a->current_page != int64_t(page)) return;
  a->current_page = a->first_current = a->last_current = -1;
  a->current_buffer = nullptr;
}

bool is_locked(const VPAGE_T& p) { return (p.lock >> 1) != 0; }

// Sends one RAM page to its file; its buffer goes back to the free list.
bool page_out(VARRAY_T* a, uint32_t k) {
  VPAGE_T& p = a->pages[k];
  // Only an own-file page can skip the write when unchanged, because its file still holds it. A
  // swap page is written each time, since load_vblock_page gave up its slot when the page was read
  // back.
  bool changed = (p.lock & 1) || (a->flags & VA_WRITE_ALL);
  uint32_t n = page_bytes(a, k);
  if (a->flags & VA_OWN_FILE) {
    if (changed) {
      uint8_t status = 0;
      file_write_at(a->file, p.buffer, &status, n, a->base_offset + int64_t(k) * a->bytes_per_page);
      if (status != 0) {
        set_error(39);
        set_error_detail("WRITE");
        return false;
      }
    }
  } else {
    uint32_t slot = 0;
    if (!make_swap_file() || !take_slot(&slot)) return false;
    if (plat::swap_write(S.swap_handle, p.buffer, n, int64_t(slot) * S.page_size) != int64_t(n)) {
      release_slot(slot);
      set_error(39);
      set_error_detail("WRITE");
      return false;
    }
    p.slot = slot;
  }
  if (S.beep_mode == 2) screen_put_char(7);
  // The page's fields change only from here on, after the write; a failed write has returned
  // earlier and leaves the page usable in RAM.
  push_free(p.buffer);
  p.buffer = nullptr;
  p.state = VP_FILE;
  p.lock &= uint8_t(~1u);
  p.age = 0;
  a->ram_pages--;
  S.ram_bytes -= S.page_size;
  stop_being_current(a, k);
  return true;
}

// A free buffer, evicting a page when none is free; null (no error) when nothing can go.
uint8_t* get_buffer_quiet() {
  // A successful eviction puts its buffer on the free list, so the next round takes it; the loop
  // ends when an eviction fails.
  for (;;) {
    if (uint8_t* b = pop_free()) return b;
    if (!vblock_evict_page()) return nullptr;
  }
}

uint8_t* get_buffer() {
  uint8_t* b = get_buffer_quiet();
  if (!b) set_error(10);
  return b;
}

// Reached through mem_release_page_buffer_hook, and may evict a page to get a buffer. The limit in
// releasable_bytes holds back four buffers: of 10 made, 6 can go.
int release_buffer_to_heap() {
  if (!S.started || S.releasable_bytes < S.page_size) return 0;
  uint8_t* b = get_buffer_quiet();
  if (!b) return 0;
  heap_free(b);
  S.releasable_bytes -= S.page_size;
  S.buffers_made--;
  return 1;
}

uint32_t ram_pool_bytes() { return S.free_count * S.page_size; }

void set_current(VARRAY_T* a, uint32_t page, uint8_t* buffer) {
  a->current_page = page;
  a->first_current = int64_t(page) * a->per_page;
  a->last_current = a->first_current + a->per_page - 1;
  a->current_buffer = buffer;
}

void shutdown_at_exit() { shutdown_virtual_memory(); }

}  // namespace

void restore_ems_mapping() {}

const char* swap_directory() {
  const char* tmp = plat::get_env("TMP");
  return tmp && *tmp ? tmp : "";
}

void init_virtual_memory() {
  if (S.started) return;
  S = VBLOCK_STORE_T{};
  // The reset above leaves 0 here, which is a valid descriptor, so "no swap file" needs its own
  // value.
  S.swap_handle = -1;
  S.page_size = mem_options.page_size;
  S.vm_kb = mem_options.vm_kb;
  S.beep_mode = mem_options.beep_mode;
  // The first number in QXVBLOCK is rounded up to a multiple of 1024, so 3000 gives 3072, and
  // counts only within the page bounds. The variable also replaces the beep mode, even when its
  // size is refused.
  if (const char* v = plat::get_env("QXVBLOCK")) {
    const char* p = v;
    while (*p && !(*p >= '0' && *p <= '9') && *p != '-') ++p;
    long size = std::strtol(p, nullptr, 10);
    size = (size + 1023) / 1024 * 1024;
    if (size >= long(VBLOCK_PAGE_MIN) && size <= long(VBLOCK_PAGE_MAX)) S.page_size = uint32_t(size);
    S.beep_mode = (std::strchr(v, 'B') || std::strchr(v, 'b')) ? 1 : 0;
  }
  // 8 MiB of swap are divided into page-size slots: 4096-byte pages give 2048 slots and a bitmap
  // of 264 bytes. Without the bitmap the capacity is 0, so its bits are never touched.
  S.swap_capacity = (8u << 20) / S.page_size;
  S.swap_released = static_cast<uint8_t*>(heap_alloc_tracked(S.swap_capacity / 8 + 8));
  if (!S.swap_released) S.swap_capacity = 0;
  else std::memset(S.swap_released, 0, S.swap_capacity / 8 + 8);
  // The store can start again after a shutdown, but the exit handler is registered once per
  // process.
  static bool registered = false;
  if (!registered) {
    std::atexit(shutdown_at_exit);
    registered = true;
  }
  S.wanted_buffers = S.vm_kb / (S.page_size / 1024);
  if (S.wanted_buffers < 4) S.wanted_buffers = 4;
  // A pool smaller than wanted is accepted when the heap runs short. A vm_kb of 64 with 4096-byte
  // pages asks for 16 buffers.
  while (S.buffers_made < S.wanted_buffers) {
    auto* b = static_cast<uint8_t*>(heap_alloc_tracked(S.page_size));
    if (!b) break;
    push_free(b);
    S.buffers_made++;
  }
  S.releasable_bytes = S.buffers_made > 4 ? (S.buffers_made - 4) * S.page_size : 0;
  S.started = 1;
  mem_release_page_buffer_hook = release_buffer_to_heap;
  mem_vblock_ram_bytes_hook = ram_pool_bytes;
}

// Arrays go first, because freeing them may still write to their own files and puts their buffers
// on the free list, which is then emptied into the heap. The final reset leaves started at 0, so a
// second call returns at once.
void shutdown_virtual_memory() {
  if (!S.started) return;
  while (S.arrays) free_virtual_array(S.arrays);
  if (S.swap_handle >= 0) plat::swap_close(S.swap_handle);
  while (uint8_t* b = pop_free()) heap_free(b);
  if (S.swap_released) heap_free(S.swap_released);
  mem_release_page_buffer_hook = nullptr;
  mem_vblock_ram_bytes_hook = nullptr;
  S = VBLOCK_STORE_T{};
  S.swap_handle = -1;
}

VARRAY_T* create_virtual_array(uint32_t element_size, uint32_t element_count, uint8_t flags,
                               POOLED_FILE_T* file, int64_t base_offset) {
  init_virtual_memory();
  // With 4096-byte pages, an element size of 10 becomes 12 and 341 elements fit a page. A count of
  // 1000 then needs 3 pages, the last holding 318 elements or 3816 bytes.
  uint64_t size = (uint64_t(element_size) + 3) / 4 * 4;
  if (size == 0 || size > S.page_size || ((flags & VA_OWN_FILE) && !file)) {
    set_error(10);
    return nullptr;
  }
  uint32_t per_page = S.page_size / uint32_t(size);
  uint64_t pages = (uint64_t(element_count) + per_page - 1) / per_page;
  if (pages == 0) pages = 1;
  if (pages > VARRAY_MAX_PAGES) {
    set_error(10);
    return nullptr;
  }
  VARRAY_T* a = nullptr;
  if (!mem_alloc(&a, sizeof(VARRAY_T))) return nullptr;
  std::memset(a, 0, sizeof *a);
  if (!mem_alloc(&a->pages, sizeof(VPAGE_T) * pages)) {
    mem_free(&a);
    return nullptr;
  }
  a->element_size = uint32_t(size);
  a->per_page = per_page;
  a->bytes_per_page = per_page * uint32_t(size);
  a->page_count = uint32_t(pages);
  // An array asked for with no elements gets one whole page. The growth below equals the starting
  // page count, so the first growth at least doubles the array.
  a->element_count = element_count ? element_count : per_page;
  uint32_t in_last = a->element_count - (a->page_count - 1) * per_page;
  a->last_page_bytes = in_last * uint32_t(size);
  a->current_page = a->first_current = a->last_current = -1;
  a->growth = a->page_count;
  a->number = S.next_number++;
  a->flags = flags;
  a->file = file;
  a->base_offset = base_offset;
  for (uint32_t k = 0; k < a->page_count; ++k)
    a->pages[k] = VPAGE_T{nullptr, 0, 0, uint16_t((flags & VA_OWN_FILE) ? VP_FILE : VP_NONE), 0};
  a->next = S.arrays;
  S.arrays = a;
  return a;
}

// Scans the pages of all arrays for the lowest age; on a tie the first one met stays. The result
// is 0 when no unlocked page is in RAM or when the chosen page cannot be written; no second choice
// is tried.
int vblock_evict_page() {
  VARRAY_T* best_array = nullptr;
  uint32_t best_page = 0;
  for (VARRAY_T* a = S.arrays; a; a = a->next)
    for (uint32_t k = 0; k < a->page_count; ++k) {
      const VPAGE_T& p = a->pages[k];
      if (p.state != VP_RAM || is_locked(p)) continue;
      if (!best_array || p.age < best_array->pages[best_page].age) {
        best_array = a;
        best_page = k;
      }
    }
  return best_array && page_out(best_array, best_page) ? 1 : 0;
}

uint8_t* load_vblock_page(VARRAY_T* a, uint32_t page) {
  if (page >= a->page_count) return nullptr;
  // The old current page is unlocked before a buffer is sought, so it is itself a candidate for
  // eviction.
  if ((a->flags & VA_LOCK_CURRENT) && a->current_page >= 0 && a->current_page != int64_t(page))
    vblock_unlock_page(a, uint32_t(a->current_page));
  VPAGE_T* p = &a->pages[page];
  if (p->state != VP_RAM) {
    uint8_t* b = get_buffer();
    if (!b) return nullptr;
    p = &a->pages[page];
    if (p->state == VP_FILE) {
      uint32_t n = page_bytes(a, page);
      // Clearing the whole buffer removes the free-list link and old data, so the bytes after a
      // short last page are zero.
      std::memset(b, 0, S.page_size);
      if (a->flags & VA_OWN_FILE) {
        // The file may end inside its last page (or before pages added by growth): what is
        // there is read and the rest stays zero; a page of which nothing can be read fails.
        uint8_t status = 0;
        size_t got =
            file_read_at(a->file, b, &status, n, a->base_offset + int64_t(page) * a->bytes_per_page);
        if (got == 0 && n > 0) {
          push_free(b);
          set_error(38);
          return nullptr;
        }
      } else {
        // The slot is released only after a full read. On failure the page keeps its slot and the
        // buffer goes back to the free list.
        if (plat::swap_read(S.swap_handle, b, n, int64_t(p->slot) * S.page_size) != int64_t(n)) {
          push_free(b);
          set_error(37);
          return nullptr;
        }
        release_slot(p->slot);
      }
    } else {
      std::memset(b, 0, S.page_size);
    }
    p->buffer = b;
    p->state = VP_RAM;
    a->ram_pages++;
    S.ram_bytes += S.page_size;
  }
  // vblock_lock_current works on the current page, so this page must become current before it is
  // locked.
  set_current(a, page, p->buffer);
  if (a->flags & VA_LOCK_CURRENT) vblock_lock_current(a);
  else p->age = next_stamp();
  return p->buffer;
}

// With 3 pages and a growth of 3, a request for 4 gives 6 pages and one for 10 gives 10. The
// element count, pages times per_page, has to fit 32 bits. The page table is replaced, so a
// VPAGE_T pointer taken earlier does not survive the call.
int virtual_array_grow(VARRAY_T* a, uint32_t pages) {
  uint64_t want = uint64_t(a->page_count) + a->growth;
  if (pages > want) want = pages;
  if (want > VARRAY_MAX_PAGES || want * a->per_page > UINT32_MAX) {
    set_error(10);
    return 0;
  }
  VPAGE_T* table = nullptr;
  if (!mem_alloc(&table, sizeof(VPAGE_T) * want)) return 0;
  std::memcpy(table, a->pages, sizeof(VPAGE_T) * a->page_count);
  for (uint64_t k = a->page_count; k < want; ++k) table[k] = VPAGE_T{nullptr, 0, 0, VP_NONE, 0};
  // The old last page of an own-file array stays as it is on the file; new pages start empty.
  mem_free(&a->pages);
  a->pages = table;
  a->page_count = uint32_t(want);
  a->element_count = uint32_t(want * a->per_page);
  a->last_page_bytes = a->bytes_per_page;
  if (a->current_page >= 0) a->current_buffer = a->pages[a->current_page].buffer;
  return 1;
}

// With 341 elements of 12 bytes to a page, index 700 is element 18 of page 2, at byte 216 of its
// buffer.
uint8_t* virtual_array_element(VARRAY_T* a, uint32_t i) {
  if (i >= a->element_count) {
    uint64_t need = uint64_t(i) / a->per_page + 1;
    if (need > VARRAY_MAX_PAGES) {
      set_error(10);
      return nullptr;
    }
    if (!virtual_array_grow(a, uint32_t(need))) return nullptr;
  }
  uint32_t page = i / a->per_page;
  uint8_t* b = (a->current_page == int64_t(page)) ? a->current_buffer : load_vblock_page(a, page);
  if (!b) return nullptr;
  // The stamp is renewed even when the page was already current, so a page in steady use does not
  // become the oldest. With VA_LOCK_CURRENT the lock keeps the page in RAM and unlocking stamps
  // it.
  if (!(a->flags & VA_LOCK_CURRENT)) a->pages[page].age = next_stamp();
  return b + (i % a->per_page) * a->element_size;
}

// Marks whichever page is current, so the call belongs after the element access and before another
// page is loaded.
void vblock_mark_dirty(VARRAY_T* a) {
  if (a->current_page >= 0) a->pages[a->current_page].lock |= 1;
}

// S.locked_pages counts pages, not locks: a second lock on the same page only adds 2 to its lock
// byte. A changed page goes from 1 to 3 and back to 1 when unlocked. The count stops at 127 so
// that it cannot run over the byte.
void vblock_lock_current(VARRAY_T* a) {
  if (a->current_page < 0) return;
  VPAGE_T& p = a->pages[a->current_page];
  if (!is_locked(p)) {
    // In a pool of four buffers, three locked pages leave one that can still be evicted.
    if (S.locked_pages >= 3) {
      set_error(4152);
      return;
    }
    S.locked_pages++;
  }
  if ((p.lock >> 1) < 127) p.lock = uint8_t(p.lock + 2);
}

void vblock_unlock_page(VARRAY_T* a, uint32_t page) {
  if (page >= a->page_count) return;
  VPAGE_T& p = a->pages[page];
  if (!is_locked(p) || S.locked_pages == 0) {
    set_error(4153);
    return;
  }
  // The page may have aged while it was locked; a new stamp puts it behind older pages in the
  // order of eviction.
  p.age = next_stamp();
  p.lock = uint8_t(p.lock - 2);
  if (!is_locked(p)) S.locked_pages--;
}

void vblock_unlock_current(VARRAY_T* a) {
  if (a->current_page >= 0) vblock_unlock_page(a, uint32_t(a->current_page));
}

// Drops the contents without writing them anywhere, even when they were changed. The array keeps
// its page count, so the indexes of other elements do not move.
void vblock_release_page(VARRAY_T* a, uint32_t k) {
  if (k >= a->page_count) return;
  VPAGE_T& p = a->pages[k];
  if (p.state == VP_RAM) {
    push_free(p.buffer);
    a->ram_pages--;
    S.ram_bytes -= S.page_size;
  } else if (p.state == VP_FILE && !(a->flags & VA_OWN_FILE)) {
    release_slot(p.slot);
  }
  if (is_locked(p) && S.locked_pages) S.locked_pages--;
  stop_being_current(a, k);
  p = VPAGE_T{nullptr, 0, 0, VP_NONE, 0};
}

void free_virtual_array(VARRAY_T* a) {
  // link addresses the pointer that leads to the array, so the head of the list and later entries
  // are unlinked the same way.
  VARRAY_T** link = &S.arrays;
  while (*link && *link != a) link = &(*link)->next;
  if (!*link) {
    console_hand_back();
    stop_with_code(42);
  }
  for (uint32_t k = 0; k < a->page_count; ++k) {
    VPAGE_T& p = a->pages[k];
    // Without VA_WRITE_BACK, changes still in RAM are dropped here, although page_out may already
    // have written changed pages evicted earlier.
    if (p.state == VP_RAM && (a->flags & VA_OWN_FILE) && (a->flags & VA_WRITE_BACK) &&
        ((p.lock & 1) || (a->flags & VA_WRITE_ALL))) {
      uint8_t status = 0;
      file_write_at(a->file, p.buffer, &status, page_bytes(a, k),
                    a->base_offset + int64_t(k) * a->bytes_per_page);
      // A failed write is reported but the loop goes on, so the remaining buffers and slots still
      // return to the store.
      if (status != 0) {
        set_error(39);
        set_error_detail("WRITE");
      }
    }
    if (p.state == VP_RAM) {
      push_free(p.buffer);
      S.ram_bytes -= S.page_size;
    } else if (p.state == VP_FILE && !(a->flags & VA_OWN_FILE)) {
      release_slot(p.slot);
    }
    if (is_locked(p) && S.locked_pages) S.locked_pages--;
  }
  *link = a->next;
  mem_free(&a->pages);
  mem_free(&a);
}

}  // namespace qx
