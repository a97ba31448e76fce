// Object geometry: positions, moves with the children that follow, item grids and the scroll
// bar's place.
#include "ui/objgeom.h"

#include <algorithm>

#include "lib/textwin.h"
#include "ui/children.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/pagehook.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

// The screen place of the image's origin for this object: its text window's when it has one.
void screen_origin(OBJECT_T* o, int* row, int* col) {
  if (o->window) {
    *row = o->window->row, *col = o->window->col;
    return;
  }
  image_origin(o->image, row, col);
}

// The caller has already moved the text window. A page image adds the offsets to its page's
// origin; a virtual image ignores them and copies the window's new place.
void shift_page_origin(OBJECT_T* o, int rows, int cols) {
  uint8_t* pg = ui_pages.page_record(image_index(o->image));
  if (!pg) return;
  int row = 0, col = 0;
  if (o->image > 0) {
    image_origin(o->image, &row, &col);
    // 254 is the highest origin written, because 255 marks a full-screen page: column 250 moved by
    // 10 is stored as 254.
    pg[pagerec::ROW] = uint8_t(std::clamp(row + rows, 0, 254));
    pg[pagerec::COLUMN] = uint8_t(std::clamp(col + cols, 0, 254));
    return;
  }
  // The page has an origin of its own unless both bytes are 0 or either is 255; a single zero byte
  // still counts as an origin.
  bool own = !(pg[pagerec::ROW] == 0 && pg[pagerec::COLUMN] == 0) &&
             pg[pagerec::ROW] != pagerec::FULL_SCREEN && pg[pagerec::COLUMN] != pagerec::FULL_SCREEN;
  if (own && o->window) {
    pg[pagerec::ROW] = uint8_t(std::clamp<int>(o->window->row, 0, 254));
    pg[pagerec::COLUMN] = uint8_t(std::clamp<int>(o->window->col, 0, 254));
  }
}

}  // namespace

void object_position(OBJECT_T* o, int* row, int* col) {
  *row = *col = 0;
  if (o->image) {
    image_origin(o->image, row, col);
    return;
  }
  int16_t r = 0, c = 0;
  // Both words start at 0, so an object that writes no answer to 224 is placed at 0,0.
  send_message(o, 224, mv_out_word(&r), mv_out_word(&c));
  *row = r, *col = c;
}

void current_item_position(OBJECT_T* o, int* row, int* col) {
  *row = *col = 0;
  MENU_OBJECT_T* m = menu_of(o);
  if (!m || !m->current_item || !o->image) return;
  window_position(o->image, m->current_position > 0 ? m->current_position : 1, row, col);
}

void move_object_by(OBJECT_T* o, int rows, int cols, int, int) {
  if (rows == 0 && cols == 0) return;
  int id = o->id;
  // The window must move first, since shift_page_origin reads its new place for a virtual image.
  if (o->window) move_text_window(o->window, o->window->row + rows, o->window->col + cols);
  if (o->image) shift_page_origin(o, rows, cols);
  else send_message(o, 225, mv_int(rows), mv_int(cols));
  // A message may have destroyed the object, so its saved id must still lead to the same record
  // before the child table is read.
  if (live_object(id) != o) return;
  int cursor = 1;
  for (int guard = 0; guard <= MAX_CHILD_SLOT; ++guard) {
    OBJECT_T* child = next_child_object(o, &cursor);
    if (!child || child == desktop_object() || child == null_object()) break;
    if (child->parent == o && position_mode(child) != 0) move_object_by(child, rows, cols, 0, 0);
    if (live_object(id) != o) return;
  }
}

// Each window's row is compared only with the one before it, so the windows must be numbered row
// by row. Windows in rows 5,5,6,6 send 417 with 2,1 and 127 with 2,2; rows 5,5,6 are unequal and
// send 0,0 and 3,1.
void set_item_grid(OBJECT_T* o) {
  int count = image_window_count(o->image);
  int rows = 0, per_row = -1, in_row = 0, last_row = -1;
  bool equal = true;
  auto close_row = [&] {
    if (per_row < 0) per_row = in_row;
    else if (per_row != in_row) equal = false;
    in_row = 0;
  };
  for (int n = 1; n <= count; ++n) {
    int row = 0, col = 0;
    window_position(o->image, n, &row, &col);
    if (n > 1 && row != last_row) close_row();
    if (n == 1 || row != last_row) rows++;
    in_row++;
    last_row = row;
  }
  // No later window closes the last row, so its length is compared here.
  if (count) close_row();
  int items_per_row = 0, horizontal = 0, columns = count, visible_rows = 1;
  if (count && equal) {
    items_per_row = rows > 1 ? per_row : 0;
    horizontal = per_row > 1;
    columns = per_row;
    visible_rows = rows;
  }
  int id = o->id;
  send_message(o, 417, mv_int(items_per_row), mv_int(horizontal));
  if (live_object(id) == o) send_message(o, 127, mv_int(columns), mv_int(visible_rows));
}

int scroll_bar_place(OBJECT_T* o, int* row, int* col) {
  *row = *col = 0;
  MENU_OBJECT_T* m = menu_of(o);
  int count = o->image ? image_window_count(o->image) : 0;
  if (!m || m->visible_columns == 0 || grid_width(m) == 0 || count == 0) return -1;
  int top = 0, left = 0;
  screen_origin(o, &top, &left);
  const uint8_t* first = image_window_record(o->image, 1);
  // The minimum keeps the window number inside an image with fewer windows than visible columns.
  const uint8_t* end_of_row = image_window_record(o->image, std::min<int>(m->visible_columns, count));
  const uint8_t* last = image_window_record(o->image, std::min(m->visible_rows * m->visible_columns, count));
  if (!first || !end_of_row || !last) return -1;
  *row = top + first[winrec::ROW];
  *col = left + end_of_row[winrec::COLUMN] + end_of_row[winrec::LENGTH];
  // Windows from row 3 to row 10 span 8 rows and leave 6 track cells; a single row comes to -1,
  // the same answer as no bar.
  return last[winrec::ROW] - first[winrec::ROW] + 1 - 2;
}

}  // namespace qx
