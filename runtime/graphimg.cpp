// Loading and saving picture files through the kernel's row functions.
#include "runtime/graphimg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "runtime/graphkrn.h"

namespace qx {

namespace {

// Moves pictures between a binary channel and the graphics screen one row at a time. Loading
// expands each stored row with fn165, turns the pixels into the form fn38 draws with fn211 and
// puts it on the screen; saving fetches pixels with fn182 and packs them with fn164. Both
// functions take the world window with fn127 before fn120 and hand it back through fn67 at the
// end. Failures travel as the pending error, which stops the row loops.
constexpr int DAMAGED_PICTURE = 30;
constexpr size_t PICTURE_HEADER_SIZE = 6;
constexpr unsigned PICTURE_SIDE_LIMIT = 32767;

// A picture buffer from the heap; without memory the program stops with the check's text.
uint8_t* picture_buffer(size_t n, int line, const char* pointer) {
  // An empty picture asks for 0 bytes; taking 1 instead means that a null result can only be a
  // lack of memory.
  void* p = mem_alloc_retry(n > 0 ? n : 1);
  if (!p) {
    char text[80];
    internal_check_text(text, sizeof text, "graphgrp", line, pointer);
    internal_error(text);
  }
  return static_cast<uint8_t*>(p);
}

void open_picture(CHANNEL_T* ch, const char* name, int mode) {
  std::string full = std::string("BINARY: ") + (name ? name : "");
  open_channel(ch, full.c_str(), mode);
}

// Reads exactly n bytes; a short read of a damaged file is error 30.
bool read_exact(CHANNEL_T* ch, uint8_t* buffer, size_t n) {
  if (channel_read_block(ch, buffer, n) == n && !error_pending()) return true;
  set_error(DAMAGED_PICTURE);
  return false;
}

// The packed buffer is larger than the row itself: a width of 640 gives 5 + 640 + 2 = 647 bytes.
size_t compressed_size(unsigned width) { return width / 128 + width + 2; }

}  // namespace

void load_graphics_image(const char* name, int x, int y, int mode) {
  CHANNEL_T ch{};
  open_picture(&ch, name, CHANNEL_INPUT);
  // This return comes before fn127 and fn120, so there is no window to restore yet.
  if (error_pending()) {
    close_channel(&ch);
    return;
  }
  float window[4];
  graphics_kernel_fn127(window);
  graphics_kernel_fn120();
  int16_t largest_x, largest_y;
  graphics_kernel_fn144(&largest_x, &largest_y);
  uint8_t header[PICTURE_HEADER_SIZE];
  if (read_exact(&ch, header, sizeof header)) {
    unsigned width = get_le16(header), height = get_le16(header + 2);
    if (width > PICTURE_SIDE_LIMIT || height > PICTURE_SIDE_LIMIT) {
      set_error(DAMAGED_PICTURE);
    } else {
      int16_t size;
      graphics_kernel_fn264(&size, int(width) + 1);
      uint8_t* row = picture_buffer(size_t(std::max<int16_t>(size, 0)) + 6, 298, "image_row");
      uint8_t* pixels = picture_buffer(width, 301, "uncompress");
      size_t room = compressed_size(width);
      uint8_t* compressed = picture_buffer(room, 304, "compressed");
      int16_t state1 = 0, state2 = 0;
      // Rows below the device are neither read nor drawn: with y 470, height 20 and largest_y 479
      // the loop ends after ten rows.
      for (long r = y; r < long(y) + long(height) && r <= largest_y; ++r) {
        uint8_t length[2];
        if (!read_exact(&ch, length, 2)) break;
        size_t n = get_le16(length);
        // The length comes from the file, so it is checked against the buffer before the read
        // fills it.
        if (n > room) {
          set_error(DAMAGED_PICTURE);
          break;
        }
        if (!read_exact(&ch, compressed, n)) break;
        // The position starts again at 0 for each row, while state1 and state2 live outside the
        // loop and carry over.
        int16_t position = 0;
        if (graphics_kernel_fn165(&state1, pixels, &position, &state2, compressed, int(n)) != 0) {
          set_error(DAMAGED_PICTURE);
          break;
        }
        graphics_kernel_fn211(row, pixels, int(width));
        graphics_kernel_fn38(x, int(r), row, mode);
      }
      mem_free(&row);
      mem_free(&pixels);
      mem_free(&compressed);
    }
  }
  close_channel(&ch);
  graphics_kernel_fn67(window[0], window[1], window[2], window[3]);
}

void save_graphics_image(const char* name, int x1, int y1, int x2, int y2) {
  float window[4];
  graphics_kernel_fn127(window);
  graphics_kernel_fn120();
  CHANNEL_T ch{};
  open_picture(&ch, name, CHANNEL_OUTPUT);
  int16_t largest_x, largest_y;
  graphics_kernel_fn144(&largest_x, &largest_y);
  long width = 0, height = 0;
  // Both corners count: x1 = 0 and x2 = 639 give a width of 640.
  if (x2 >= x1 && y2 >= y1) {
    width = std::min<long>(long(x2) - x1 + 1, long(largest_x) + 1);
    height = std::min<long>(long(y2) - y1 + 1, long(largest_y) + 1);
  }
  uint8_t header[PICTURE_HEADER_SIZE] = {};
  put_le16(header, uint16_t(width));
  put_le16(header + 2, uint16_t(height));
  channel_write_block(&ch, header, sizeof header);
  uint8_t* pixels = picture_buffer(size_t(width), 387, "uncompress");
  uint8_t* compressed = picture_buffer(compressed_size(unsigned(width)), 390, "compressed");
  int16_t state1 = 0, state2 = 0;
  for (long r = y1; r < long(y1) + height && !error_pending(); ++r) {
    graphics_kernel_fn182(x1, int(x1 + width - 1), int(r), pixels);
    int16_t room = int16_t(width);
    graphics_kernel_fn164(&state1, compressed, &room, &state2, pixels, int(width));
    // fn164 lowers room by what it wrote, so the packed length is the difference: width 640 with
    // 400 left gives 240 bytes.
    long n = std::clamp<long>(width - room, 0, width);
    uint8_t length[2];
    put_le16(length, uint16_t(n));
    channel_write_block(&ch, length, 2);
    channel_write_block(&ch, compressed, size_t(n));
  }
  close_channel(&ch);
  mem_free(&pixels);
  mem_free(&compressed);
  graphics_kernel_fn67(window[0], window[1], window[2], window[3]);
}

}  // namespace qx
