// Page texts for printing and for the IMAGE device: a resident page copied from the image
// buffer, a non-resident one read from the program file with the windows' slots put over its
// "_" runs; every slot and window checked against the blocks in memory.
#include "runtime/formprt.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/memalloc.h"
#include "runtime/formdp.h"
#include "runtime/interp.h"

namespace qx {

namespace {

[[noreturn]] void page_buffer_failed() {
  char check[80];
  internal_check_text(check, sizeof check, "formprt", 173, "pageptr");
  internal_error(check);
}

uint8_t* new_text_block(size_t n) {
  uint8_t* text = nullptr;
  if (!mem_alloc(&text, n + 1)) page_buffer_failed();
  text[n] = 0;
  return text;
}

// The slot bytes of window w that lie inside the image buffer, and how many.
const uint8_t* window_slot(int w, size_t* n) {
  *n = 0;
  const uint8_t* r = window_record(w);
  if (!r || w < 1 || !prog.image) return nullptr;
  size_t slot = get_le16(r + WN_SLOT), length = r[WN_LENGTH];
  if (slot >= prog.image_size) return nullptr;
  *n = length < prog.image_size - slot ? length : prog.image_size - slot;
  return prog.image + slot;
}

// Puts the slots of the page's windows over the "_" runs of `text`.
void fill_windows(const uint8_t* page, uint8_t* text, size_t length) {
  int w = get_le16(page + PG_FIRST_WINDOW), last = get_le16(page + PG_LAST_WINDOW);
  size_t at = 0;
  while (at < length) {
    if (text[at] != '_' || w > last || w > prog.window_count) {
      ++at;
      continue;
    }
    const uint8_t* r = window_record(w);
    size_t length_of_window = r && w >= 1 ? r[WN_LENGTH] : 0;
    size_t n = 0;
    const uint8_t* slot = window_slot(w, &n);
    size_t room = length - at;
    if (slot) std::memcpy(text + at, slot, n < room ? n : room);
    at += length_of_window < room ? length_of_window : room;
    ++w;
  }
}

}  // namespace

uint8_t* page_image_text(int p, size_t* length) {
  *length = 0;
  const uint8_t* page = page_record(p);
  if (!page) return nullptr;
  size_t n = get_le16(page + PG_LENGTH);
  if (n == 0) return new_text_block(0);
  if (page[PG_FLAGS] & PAGE_RESIDENT) {
    size_t offset = get_le16(page + PG_TEXT);
    if (!prog.image || offset >= prog.image_size) return new_text_block(0);
    if (n > prog.image_size - offset) n = prog.image_size - offset;
    uint8_t* text = new_text_block(n);
    std::memcpy(text, prog.image + offset, n);
    *length = n;
    return text;
  }
  uint8_t* text = new_text_block(n);
  uint8_t status = 255;
  if (prog.file_open)
    file_read_at(page_text_file(), text, &status, n, int64_t(get_le16(page + PG_TEXT)) * PROGRAM_BLOCK);
  if (status) {
    mem_free(&text);
    set_error(30);
    return nullptr;
  }
  fill_windows(page, text, n);
  *length = n;
  return text;
}

void print_page(CHANNEL_T* channel, int32_t p) {
  const uint8_t* page = page_record(p);
  if (!page) return;
  intvar[IV_LINE_COUNT] =
      int32_t(uint32_t(intvar[IV_LINE_COUNT]) + uint32_t(get_le16(page + PG_LINES)));
  size_t n = 0;
  uint8_t* text = page_image_text(p, &n);
  if (!text) return;
  write_page_text(channel, text, n);
  mem_free(&text);
}

void write_page_text(CHANNEL_T* channel, const uint8_t* text, size_t length) {
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n' && text[end] != '\0') ++end;
    if (end > at) channel_write_block(channel, text + at, end - at);
    if (end >= length) break;
    if (text[end] == '\n') {
      channel_device(channel)->ops.line_end(channel);
      channel_last_status = channel->status;
      at = end + 1;
    } else {
      while (end < length && text[end] == '\0') ++end;
      at = end;
    }
  }
}

}  // namespace qx
