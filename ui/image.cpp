// Screen images: the windows of pages and virtual images, their places, colours and options,
// and the showing and hiding of an object's image in a shared text window.
#include "ui/image.h"

#include <algorithm>
#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/strutil.h"
#include "lib/textwin.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/virtimg.h"
#include "ui/wintext.h"

namespace qx {

namespace {

using namespace pagerec;
namespace wn = winrec;
// Turns image and window numbers into records of ui_pages, which the getters and setters change in
// place, and lets objects drawn from one page share a text window. Lookups run from image_index
// through image_window_index to image_window_record, so bad numbers are dealt with there. Showing
// an object adopts or opens a window and raises the page's entry in page_counts; hiding lowers it
// and closes the window with the last object. A nested run takes the counts away and puts them
// back afterwards.
constexpr uint8_t COUNT_BITS = 0xFC;  // page byte 10 bits 2-7: 4 per showing object
constexpr int MAX_BYTE_COUNT = 63;

int the_current_image;
PAGE_COUNTS_T page_counts;

uint8_t* page_of(int image) {
  int p = image_index(image);
  return p ? ui_pages.page_record(p) : nullptr;
}

int first_window(const uint8_t* pg) { return get_le16(pg + FIRST_WINDOW); }
// The page's windows that the window table holds.
int page_window_count(const uint8_t* pg) {
  // A last window beyond the table is cut back: windows 5 to 9 with a table of 7 give 7 - 5 + 1 =
  // 3.
  int first = get_le16(pg + FIRST_WINDOW), last = get_le16(pg + LAST_WINDOW);
  last = std::min(last, ui_pages.window_count());
  return last >= first && first > 0 ? last - first + 1 : 0;
}

// Room for the count of page p; false (error 10) when the block cannot grow.
bool count_room(int p) {
  if (p < page_counts.size) return true;
  // Growing to twice the need keeps rising page numbers from moving the block each time: page 10
  // gives 64 entries, page 64 then gives 130.
  int size = p + 1 < 64 ? 64 : (p + 1) * 2;
  void* grown = nullptr;
  if (page_counts.counts) grown = mem_realloc(page_counts.counts, size_t(size) * sizeof(int16_t));
  else mem_alloc(&grown, size_t(size) * sizeof(int16_t));
  if (!grown) return false;
  page_counts.counts = static_cast<int16_t*>(grown);
  std::memset(page_counts.counts + page_counts.size, 0,
              size_t(size - page_counts.size) * sizeof(int16_t));
  page_counts.size = size;
  return true;
}

void set_page_count(int p, int n) {
  if (!count_room(p)) return;
  page_counts.counts[p] = int16_t(n);
  if (uint8_t* pg = ui_pages.page_record(p)) {
    // Six bits hold the count in the page byte: 70 objects are stored there as 63, while counts
    // keeps 70. The two low bits are not part of the count and stay as they are.
    int shown = n < MAX_BYTE_COUNT ? n : MAX_BYTE_COUNT;
    pg[FLAGS] = uint8_t((pg[FLAGS] & ~COUNT_BITS) | (shown << 2));
  }
}

// A window that is closed leaves no object holding it.
void forget_window(TEXT_WINDOW_T* w) {
  // Live objects are searched whether counted or not, because find_shared_window can hand out the
  // window without raising the count.
  for (int id = 1; id <= obj_list.highest; ++id)
    if (OBJECT_T* o = live_object(id); o && o->window == w) o->window = nullptr;
}

}  // namespace

int image_index(int image) {
  if (image > 0) return image <= ui_pages.page_count() ? image : 0;
  if (image < 0) {
    const VIRTUAL_IMAGE_T* v = virtual_image(-image);
    return v && v->base_page <= ui_pages.page_count() ? v->base_page : 0;
  }
  return 0;
}

int image_window_count(int image) {
  if (image < 0) {
    const VIRTUAL_IMAGE_T* v = virtual_image(-image);
    return v && image_index(image) ? v->count : 0;
  }
  const uint8_t* pg = page_of(image);
  return pg ? page_window_count(pg) : 0;
}

int image_window_index(int image, int n) {
  int count = image_window_count(image);
  if (n < 1 || n > count) {
    set_error(12);
    n = 1;
    if (count == 0) return 0;
  }
  const uint8_t* pg = page_of(image);
  int k = n;
  if (image < 0) {
    k = virtual_image(-image)->windows[n - 1];
    if (k < 1 || k > page_window_count(pg)) return 0;  // a slot the definition never filled
  }
  // Both numbers are 1-based: with a first record of 20 and a virtual image listing 3, 1, window n
  // = 1 has k = 3 and gives 20 + 3 - 1 = 22.
  int w = first_window(pg) + k - 1;
  return w <= ui_pages.window_count() ? w : 0;
}

uint8_t* image_window_record(int image, int n) {
  int w = image_window_index(image, n);
  return w ? ui_pages.window_record(w) : nullptr;
}

void window_position(int image, int n, int* row, int* col) {
  const uint8_t* wr = image_window_record(image, n);
  *row = wr ? wr[wn::ROW] : 0;
  *col = wr ? wr[wn::COLUMN] : 0;
}

void set_window_colour(int image, int n, int colour) {
  if (uint8_t* wr = image_window_record(image, n)) wr[wn::COLOUR] = uint8_t(colour);
}

int get_window_colour(int image, int n) {
  const uint8_t* wr = image_window_record(image, n);
  return wr ? wr[wn::COLOUR] : 0;
}

void set_window_options(int image, int n, uint32_t bits, int mode) {
  uint8_t* wr = image_window_record(image, n);
  if (!wr) return;
  uint32_t now = get_le32(wr + wn::OPTIONS);
  now = mode == 2 ? bits : mode == 0 ? now & ~bits : now | bits;
  put_le32(wr + wn::OPTIONS, now);
}

int window_centring(int image, int n, int set, int value) {
  uint8_t* wr = image_window_record(image, n);
  if (!wr) return 0;
  if (set) {
    wr[wn::CENTRE] = uint8_t(value ? wr[wn::CENTRE] | 1 : wr[wn::CENTRE] & ~1);
    char text[256];
    window_text(image, n, text, sizeof text);
    // Leading blanks would otherwise be shown again as part of the text. The option is already
    // changed at this point, so the text is shown under the new setting.
    trim_left(text);
    show_text_in_window(image, n, text, 0, 0, nullptr);
  }
  return wr[wn::CENTRE] & 1;
}

void set_image_colours(int image, int colour1, int colour2) {
  uint8_t* pg = page_of(image);
  if (!pg) return;
  if (colour1) pg[WINDOW_COLOUR] = uint8_t(colour1);
  if (colour2) pg[COLOUR] = uint8_t(colour2);
}

void get_image_colours(int image, int* colour1, int* colour2) {
  const uint8_t* pg = page_of(image);
  *colour1 = pg ? pg[WINDOW_COLOUR] : 0;
  *colour2 = pg ? pg[COLOUR] : 0;
}

void image_size(int image, int* rows, int* cols) {
  const uint8_t* pg = page_of(image);
  *rows = pg ? get_le16(pg + LINES) : 0;
  *cols = pg ? pg[WIDTH] : 0;
}

void image_origin(int image, int* row, int* col) {
  const uint8_t* pg = page_of(image);
  bool full = !pg || pg[ROW] == FULL_SCREEN || pg[COLUMN] == FULL_SCREEN;
  *row = full ? 0 : pg[ROW];
  *col = full ? 0 : pg[COLUMN];
}

void select_image(int image) {
  the_current_image = image;
  ui_pages.select_page(image_index(image));
}

int current_image() { return the_current_image; }

void find_shared_window(OBJECT_T* o) {
  if (o->window || !o->image) return;
  int page = image_index(o->image);
  for (int id = 1; page && id <= obj_list.highest; ++id) {
    OBJECT_T* other = live_object(id);
    // Pages are compared, not image numbers, so page 4 and a virtual image based on page 4 share a
    // window. Page 0 ends the loop at once, or objects without a valid page would match each
    // other.
    if (other && other != o && other->window && image_index(other->image) == page) {
      o->window = other->window;
      return;
    }
  }
}

void show_object_image(OBJECT_T* o) {
  int page = image_index(o->image);
  uint8_t* pg = page ? ui_pages.page_record(page) : nullptr;
  if (!pg) {
    set_error(12);
    return;
  }
  // Taken before find_shared_window fills o->window, since an object that adopts a window still
  // has to be counted.
  bool counted = o->window == nullptr;  // an object already on the screen is only painted
  if (counted && page_display_count(page) >= 1) find_shared_window(o);
  TEXT_WINDOW_T* w = o->window;
  bool fresh = w == nullptr;
  int former = 0;
  if (fresh) {
    int row = 0, col = 0;
    image_origin(o->image, &row, &col);
    int colour = pg[COLOUR] == 255 ? 2 : pg[COLOUR];
    w = open_text_window(row, col, get_le16(pg + LINES), pg[WIDTH], colour, TW_DEFERRED);
    if (!w) return;
    o->window = w;
    select_image(o->image);
    ui_pages.draw_page(page);
  } else {
    former = textwin_flags(w);
    // Output is held back until 49 has been handled. The former flags are put back afterwards, so
    // a window that was already deferred stays deferred.
    textwin_set_flags(w, former | TW_DEFERRED);
  }
  int id = o->id;
  send_message(o, 49, mv_int(0), mv_int(0));
  // The handler of 49 may have destroyed the object, so its id is looked up again before the count
  // goes up.
  if (live_object(id) == o && counted) set_page_count(page, page_display_count(page) + 1);
  textwin_set_flags(w, fresh ? textwin_flags(w) & ~TW_DEFERRED : former);
  textwin_flush(w);
}

void hide_object_image(OBJECT_T* o) {
  TEXT_WINDOW_T* w = o->window;
  int page = image_index(o->image);
  if (!w || !page) return;
  int n = page_display_count(page);
  if (n < 1) return;
  if (n == 1) {
    // The pointers are cleared before the window is closed, so that no live object is left holding
    // it. With a count of 2 or more the window stays open for the others.
    forget_window(w);
    close_text_window(w);
  }
  set_page_count(page, n - 1);
}

void draw_object_image(OBJECT_T* o) {
  int page = image_index(o->image);
  if (!page) return;
  select_image(o->image);
  ui_pages.draw_page(page);
}

int select_object_window(OBJECT_T* o, int with_image) {
  if (!o->window || (o->flags_a & FA_NO_AUTO_DISPLAY) || !(o->flags_b & FB_SHOWN)) return 0;
  select_text_window(o->window);
  if (with_image) select_image(o->image);
  return 1;
}

int page_display_count(int page) {
  return page > 0 && page < page_counts.size ? page_counts.counts[page] : 0;
}

PAGE_COUNTS_T take_page_counts() {
  // The block itself changes hands, without a copy: the caller owns it until put_back_page_counts,
  // and counting starts again with an empty one.
  PAGE_COUNTS_T taken = page_counts;
  page_counts = PAGE_COUNTS_T{};
  return taken;
}

void put_back_page_counts(PAGE_COUNTS_T counts) {
  free_page_counts();
  page_counts = counts;
}

void free_page_counts() {
  mem_free(&page_counts.counts);
  // The size must drop to 0 along with the pointer, or page_display_count would read the released
  // block.
  page_counts = PAGE_COUNTS_T{};
}

int image_window_at(const OBJECT_T* o, int row, int col, int* column) {
  *column = 0;
  int top = 0, left = 0, rows = 0, cols = 0;
  if (o->window) {
    top = o->window->row, left = o->window->col;
    rows = o->window->height, cols = o->window->width;
  } else {
    image_origin(o->image, &top, &left);
    image_size(o->image, &rows, &cols);
  }
  if (row < top || row >= top + rows || col < left || col >= left + cols) return 0;
  int count = image_window_count(o->image);
  for (int n = 1; n <= count; ++n) {
    const uint8_t* wr = image_window_record(o->image, n);
    if (!wr) continue;
    // A window is one row high. With the page at 2,3, a window at 5,10 of length 8 covers row 7,
    // columns 13 to 20; screen column 15 answers column 2. Where windows overlap, the lowest
    // number wins.
    int wrow = top + wr[wn::ROW], wcol = left + wr[wn::COLUMN], length = wr[wn::LENGTH];
    if (row == wrow && col >= wcol && col < wcol + length) {
      *column = col - wcol;
      return n;
    }
  }
  return -2;
}

}  // namespace qx
