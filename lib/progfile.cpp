// The image buffer of a compiled program: its size, and the placing of every page's windows
// as resident page texts are read into it.
#include "lib/progfile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "lib/bytes.h"
#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"

namespace qx {

namespace {

// Sizes and fills the image buffer, in which each window gets a slot addressed by a 16-bit offset.
// program_image_size must run first, because the caller allocates the buffer from its result;
// place_program_windows then walks the pages in the same order and rewrites the page and window
// records in place. Pages count from 1 and sit at record p - 1, while window w sits at record w,
// so record 0 of the window table is not used.
uint8_t* page_of(const PROGRAM_SECTIONS_T& s, int p) { return s.page_table + size_t(p - 1) * PAGE_RECORD_SIZE; }
uint8_t* window_of(const PROGRAM_SECTIONS_T& s, int w) { return s.window_table + size_t(w) * WINDOW_RECORD_SIZE; }

[[noreturn]] void window_table_fatal(const char* kind, int w, int p, int first, int last) {
  startup_console_restore();
  std::printf("Window %s # error %d\n", kind, w);
  // Only the resident kind ("res") prints the page line.
  if (kind[0] == 'r') std::printf("Page %d  from %d to %d\n", p, first, last);
  std::fflush(stdout);
  fatal_exit();
}

}  // namespace

uint32_t program_image_size(const PROGRAM_SECTIONS_T& s) {
  uint64_t size = 8;
  // Stops as soon as the limit is reached, as the result is then error 36 whatever follows. A
  // resident text of 300 bytes and a page with windows of 10 and 20 give 8 + 300 + 30 = 338.
  for (int p = 1; p <= s.page_count && size < PROGRAM_IMAGE_LIMIT; ++p) {
    const uint8_t* r = page_of(s, p);
    if (r[PG_FLAGS] & PAGE_RESIDENT) {
      size += get_le16(r + PG_LENGTH);
      continue;
    }
    int last = get_le16(r + PG_LAST_WINDOW);
    // Keeps the loop inside the window table; place_program_windows ends the program for such a
    // page.
    if (last > s.window_count) last = s.window_count;
    for (int w = get_le16(r + PG_FIRST_WINDOW); w <= last; ++w) size += window_of(s, w)[WN_LENGTH];
  }
  if (size >= PROGRAM_IMAGE_LIMIT) {
    set_error(36);
    return 1;
  }
  return uint32_t(size);
}

void place_program_windows(PROGRAM_SECTIONS_T& s, uint8_t fill) {
  uint32_t offset = 0;
  std::vector<uint8_t> placed(size_t(s.window_count) + 1, 0);
  for (int p = 1; p <= s.page_count; ++p) {
    uint8_t* r = page_of(s, p);
    int first = get_le16(r + PG_FIRST_WINDOW), last = get_le16(r + PG_LAST_WINDOW);
    if (r[PG_FLAGS] & PAGE_RESIDENT) {
      uint32_t length = get_le16(r + PG_LENGTH);
      if (length) {
        uint8_t status = 0;
        // PG_TEXT still holds the file's block number here: block 3 is read from byte 384.
        if (offset + length > s.image_size ||
            file_read_at(s.file, s.image + offset, &status, length,
                         get_le16(r + PG_TEXT) * PROGRAM_BLOCK) != length || status) {
          set_error(30);
          return;
        }
      }
      // From here the word is an offset into the image, so the same page table cannot be placed a
      // second time.
      put_le16(r + PG_TEXT, uint16_t(offset));
      int w = first;
      // Each underscore found starts the next window in number order, which takes WN_LENGTH bytes
      // from there. In "Name: ____" a window of length 4 gets slot offset + 6 and the scan goes on
      // at 10.
      for (uint32_t at = 0; at < length;) {
        if (s.image[offset + at] != '_') {
          ++at;
          continue;
        }
        if (w > s.window_count) window_table_fatal("res", w, p, first, last);
        uint8_t* wr = window_of(s, w);
        uint32_t n = wr[WN_LENGTH];
        if (at + n > length) {
          set_error(35);
          return;
        }
        put_le16(wr + WN_SLOT, uint16_t(offset + at));
        placed[size_t(w)] = 1;
        std::memset(s.image + offset + at, fill, n);
        at += n;
        ++w;
      }
      offset += length;
      continue;
    }
    // A page that is not resident puts no text in the image; its windows lie one after another,
    // and PG_TEXT stays a block number.
    for (int w = first; w <= last; ++w) {
      if (w > s.window_count) window_table_fatal("disk", w, p, first, last);
      uint8_t* wr = window_of(s, w);
      uint32_t n = wr[WN_LENGTH];
      if (offset + n > s.image_size) {
        set_error(35);
        return;
      }
      put_le16(wr + WN_SLOT, uint16_t(offset));
      placed[size_t(w)] = 1;
      std::memset(s.image + offset, fill, n);
      offset += n;
    }
  }
  // A window that no page gave a slot has none: length 0 on no page, so that nothing reads
  // or writes the image buffer at the slot word the file holds.
  for (int w = 1; w <= s.window_count; ++w) {
    // Reached only when all pages were placed; the returns after error 30 or 35 leave the
    // remaining records as they were.
    if (placed[size_t(w)]) continue;
    uint8_t* wr = window_of(s, w);
    wr[WN_LENGTH] = 0;
    wr[WN_PAGE] = 0;
  }
}

}  // namespace qx
