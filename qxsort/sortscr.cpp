// QXSORT's progress screens: pages of QXSORT.VRX shown at their origins with their windows,
// the list of index rows on page 1 (four rows, moving up one row from the fifth), and the
// pages of the index being created, the records read and the sort.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/screen.h"
#include "qxsort/qxsort.h"
#include "ui/util.h"

namespace qx {

namespace {

constexpr int LIST_PAGE = 1, INDEX_PAGE = 2, RECORD_PAGE = 3, SORTING_PAGE = 6;
// Row i, from 0, uses windows 4 + 3i to 6 + 3i for root name, index number and percentage, so four
// rows take windows 4 to 15.
constexpr int LIST_ROWS = 4, LIST_FIRST_WINDOW = 4, LIST_COLUMNS = 3;

bool list_shown_once = false;
int list_rows = 0;  // rows in use on page 1

struct PAGE_PLACE_T {
  int row = 0, col = 0;
  int colour = 2, window_colour = 1;
};

PAGE_PLACE_T page_place(const uint8_t* r) {
  PAGE_PLACE_T pl;
  pl.col = r[PG_COLUMN];
  pl.row = r[PG_ROW];
  // One coordinate of 255 sends both to 0: column 5 with row 255 gives 0, 0.
  if (pl.col == 255 || pl.row == 255) pl.row = pl.col = 0;
  pl.colour = r[PG_COLOUR] == 255 ? 2 : r[PG_COLOUR];
  pl.window_colour = r[PG_WINDOW_COLOUR] == 255 ? ui_program.window_colour : r[PG_WINDOW_COLOUR];
  return pl;
}

// Window w (from 1) of page p, with its record; null when the page has no such window.
uint8_t* page_window(int p, int w, const uint8_t** page) {
  const uint8_t* r = ui_page_record(p);
  if (!r || w < 1) return nullptr;
  // Window numbers count from the page's first one: with first 10 and last 12, w = 3 gives 12 and
  // w = 4 gives null, which ends the callers' loops.
  int n = get_le16(r + PG_FIRST_WINDOW) + w - 1;
  if (n > get_le16(r + PG_LAST_WINDOW)) return nullptr;
  uint8_t* wr = ui_window_record(n);
  // The slot must lie wholly inside the image, because callers read and write it without another
  // check.
  if (!wr || size_t(get_le16(wr + WN_SLOT)) + wr[WN_LENGTH] > ui_program.image_size) return nullptr;
  *page = r;
  return wr;
}

void draw_window(const uint8_t* page, const uint8_t* wr) {
  PAGE_PLACE_T pl = page_place(page);
  screen_set_attribute(wr[WN_COLOUR] == 255 ? pl.window_colour : wr[WN_COLOUR]);
  // A window's position is relative to its page's origin: row 2 on a page at row 5 is screen row
  // 7.
  screen_goto(pl.row + wr[WN_ROW], pl.col + wr[WN_COLUMN]);
  screen_write(ui_program.image + get_le16(wr + WN_SLOT), wr[WN_LENGTH]);
  screen_set_attribute(ATTR_NORMAL);
}

// Blanks the whole slot first, so a shorter text leaves nothing of the old one; a longer text is
// cut at the window's length and no NUL is stored.
void set_window_text(uint8_t* wr, const char* text) {
  uint8_t* slot = ui_program.image + get_le16(wr + WN_SLOT);
  size_t n = std::strlen(text), length = wr[WN_LENGTH];
  std::memset(slot, ' ', length);
  std::memcpy(slot, text, n < length ? n : length);
}

std::string window_text(int p, int w) {
  const uint8_t* page = nullptr;
  uint8_t* wr = page_window(p, w, &page);
  if (!wr) return "";
  return std::string(reinterpret_cast<const char*>(ui_program.image + get_le16(wr + WN_SLOT)), wr[WN_LENGTH]);
}

}  // namespace

void show_sort_page(int p) {
  const uint8_t* r = ui_page_record(p);
  if (!r) return;
  // Only a page without an origin of its own clears the screen; others are drawn over what is
  // there.
  if (r[PG_COLUMN] == 255 || r[PG_ROW] == 255) screen_clear();
  PAGE_PLACE_T pl = page_place(r);
  uint32_t length = get_le16(r + PG_LENGTH);
  std::vector<uint8_t> text;
  if (r[PG_FLAGS] & PAGE_RESIDENT) {
    // For a resident page PG_TEXT is an offset in the image; otherwise it is a block number in the
    // program file.
    uint32_t at = get_le16(r + PG_TEXT);
    if (at + length <= ui_program.image_size) text.assign(ui_program.image + at, ui_program.image + at + length);
  } else if (length) {
    text.resize(length);
    uint8_t status = 0;
    // A failed or short read drops the text, but the windows are still drawn.
    if (file_read_at(&ui_program.file, text.data(), &status, length,
                     int64_t(get_le16(r + PG_TEXT)) * PROGRAM_BLOCK) != length || status)
      text.clear();
  }
  screen_set_attribute(pl.colour);
  int line = 0;
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && text[end] != '\n') ++end;
    screen_goto(pl.row + line, pl.col);
    screen_write(text.data() + i, int(end - i));
    ++line;
    // Steps over the newline, so an empty line writes nothing yet still moves down one row.
    i = end + 1;
  }
  screen_set_attribute(ATTR_NORMAL);
  for (int w = 1;; ++w) {
    const uint8_t* page = nullptr;
    uint8_t* wr = page_window(p, w, &page);
    if (!wr) break;
    draw_window(page, wr);
  }
}

// The text is kept in the image as well as drawn, so showing the page again brings it back. A
// window the page lacks is ignored.
void put_sort_window(int p, int w, const char* text) {
  const uint8_t* page = nullptr;
  uint8_t* wr = page_window(p, w, &page);
  if (!wr) return;
  set_window_text(wr, text ? text : "");
  draw_window(page, wr);
}

void show_progress_list() {
  // Only the first showing blanks the windows; later ones redraw the rows kept in the image.
  if (!list_shown_once) {
    for (int w = 1;; ++w) {
      const uint8_t* page = nullptr;
      uint8_t* wr = page_window(LIST_PAGE, w, &page);
      if (!wr) break;
      set_window_text(wr, "");
    }
    list_shown_once = true;
  }
  show_sort_page(LIST_PAGE);
}

void add_progress_row(const char* root, int index) {
  if (!list_shown_once) show_progress_list();
  if (list_rows == LIST_ROWS) {
    // The rows move up by one: window i takes window i + 3, the new row is the fourth.
    for (int w = LIST_FIRST_WINDOW; w < LIST_FIRST_WINDOW + LIST_COLUMNS * (LIST_ROWS - 1); ++w) {
      std::string moved = window_text(LIST_PAGE, w + LIST_COLUMNS);
      put_sort_window(LIST_PAGE, w, moved.c_str());
    }
    --list_rows;
  }
  int first = LIST_FIRST_WINDOW + LIST_COLUMNS * list_rows;
  char number[16];
  std::snprintf(number, sizeof number, "%d", index);
  put_sort_window(LIST_PAGE, first, root);
  put_sort_window(LIST_PAGE, first + 1, number);
  // Clears the percentage left here by the row that moved up.
  put_sort_window(LIST_PAGE, first + 2, "");
  ++list_rows;
}

void set_progress_percent(int percent) {
  // Without a row the sum below would give window 3, which belongs to no row.
  if (list_rows == 0) return;
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", percent);
  put_sort_window(LIST_PAGE, LIST_FIRST_WINDOW + LIST_COLUMNS * (list_rows - 1) + 2, text);
}

void show_index_page(const char* index_name, uint32_t free_memory) {
  show_sort_page(INDEX_PAGE);
  char number[16];
  std::snprintf(number, sizeof number, "%u", free_memory);
  put_sort_window(INDEX_PAGE, 1, index_name);
  put_sort_window(INDEX_PAGE, 2, number);
}

void show_record_page(const char* root, int32_t read, int32_t highest) {
  show_sort_page(RECORD_PAGE);
  char a[16], b[16];
  std::snprintf(a, sizeof a, "%d", read);
  std::snprintf(b, sizeof b, "%d", highest);
  put_sort_window(RECORD_PAGE, 1, root);
  put_sort_window(RECORD_PAGE, 2, a);
  put_sort_window(RECORD_PAGE, 3, b);
}

// Redraws just the count, so show_record_page must have put the page up before.
void update_records_read(int32_t read) {
  char a[16];
  std::snprintf(a, sizeof a, "%d", read);
  put_sort_window(RECORD_PAGE, 2, a);
}

void show_sorting_page() { show_sort_page(SORTING_PAGE); }

// Leaves the old texts in the image; the next show_progress_list blanks them.
void reset_progress_screens() {
  list_shown_once = false;
  list_rows = 0;
}

}  // namespace qx
