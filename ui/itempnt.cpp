// Item painting and the current and top items: the item windows of the visible page filled
// from the top item, one item or the current item repainted, and the page scrolled when the
// current item leaves it.
#include "ui/itempnt.h"

#include <algorithm>

#include "ui/image.h"
#include "ui/item.h"
#include "ui/keepwin.h"
#include "ui/scroll.h"
#include "ui/palette.h"
#include "ui/ui_send.h"
#include "ui/wintext.h"

namespace qx {

namespace {

// Callers read the id before sending a message, because a handler may destroy the object. The
// pointer is then only compared, not dereferenced.
bool alive(const OBJECT_T* o, int id) { return live_object(id) == o; }

// The entry item that joins its display options for an entry form of several records.
const ENTRY_ITEM_T* entry_item_of(MENU_OBJECT_T* m, const MENU_ITEM_T* item) {
  // Items of base class 22 are allocated as entry items whose first member is the menu item, so
  // the cast below holds for them alone.
  if (!item || object_base_class(&m->base) != 22) return nullptr;
  return reinterpret_cast<const ENTRY_ITEM_T*>(item);
}

void show_item(MENU_OBJECT_T* m, int n, const MENU_ITEM_T* item, int palette) {
  int image = m->base.image;
  if (!item) {
    show_text_in_window(image, n, "", 0, 0, nullptr);
    return;
  }
  show_text_in_window(image, n, item_display_text(m, item), item_attribute(item, 0, palette), 0,
                      entry_item_of(m, item));
}

}  // namespace

void tell_scroll_bar(MENU_OBJECT_T* m) {
  OBJECT_T* bar = owner_scroll_bar(&m->base);
  if (!bar) return;
  int top = std::max(top_index(m), 0);
  // With 30 items, top index 10 and a page of 10, both are true: 10 items lie before and 20 is
  // less than 30.
  int before = top > 0, after = top + page_size(m) < m->item_count;
  // The bar is looked up again because handling 208 may have removed or replaced it.
  if (mv_long(send_message(bar, 208, mv_int(before), mv_int(after))) && owner_scroll_bar(&m->base) == bar)
    send_message(bar, 49, mv_int(0), mv_int(0));
}

int page_size(MENU_OBJECT_T* m) {
  // Columns scrolled out of sight count too: 5 rows with 3 visible columns and 4 items per row
  // span 20 items.
  if (is_list(m)) return m->visible_rows * std::max<int>(m->visible_columns, m->items_per_row);
  return std::min(int(m->item_count), image_window_count(m->base.image));
}

int page_position(MENU_OBJECT_T* m, int i) {
  int w = grid_width(m);
  // An index of -1, as an empty list gives for its current item, ends here as not visible.
  if (w <= 0 || i < 0 || i >= m->item_count) return 0;
  int t = std::max(top_index(m), 0);
  if (!is_list(m)) {
    int k = i - t;
    return k >= 0 && k < page_size(m) ? k + 1 : 0;
  }
  // Rows and columns are counted from the top item's cell. With 4 items per row, 3 visible columns
  // and top index 5, item 11 gives r 1 and c 2, hence window 6.
  int r = i / w - t / w, c = i % w - t % w;
  if (r < 0 || r >= m->visible_rows || c < 0 || c >= m->visible_columns) return 0;
  return c + m->visible_columns * r + 1;
}

int paint_items(MENU_OBJECT_T* m) {
  OBJECT_T* o = &m->base;
  int id = o->id;
  if (m->paint_flags & PF_SELF_PAINT) {
    send_message(o, 413, mv_int(0), mv_int(0));
    return alive(o, id) ? m->current_position : 0;
  }
  {
    // The inner block ends the guard's life, so the former text window is back before the scroll
    // bar gets its messages.
    KEEP_TEXT_WINDOW_T keep;
    if (select_object_window(o, 1)) {
      int palette = object_palette(o);
      int windows = image_window_count(o->image);
      MENU_ITEM_T* item = m->top_item;
      if (is_list(m)) {
        // With 4 items per row and 3 visible columns, each row shows three items and the next
        // starts four items on.
        int advance = std::max<int>(m->visible_columns, m->items_per_row);
        for (int r = 0; r < m->visible_rows; ++r) {
          MENU_ITEM_T* cell = item;
          for (int c = 0; c < m->visible_columns; ++c) {
            int n = r * m->visible_columns + c + 1;
            if (n > windows) break;
            show_item(m, n, cell, palette);
            // The position changes only when the current item is drawn; off the page it keeps its
            // old value.
            if (cell && cell == m->current_item) m->current_position = int16_t(n);
            if (cell) cell = cell->next;
          }
          for (int k = 0; k < advance && item; ++k) item = item->next;
        }
      } else {
        int slots = std::min(int(m->item_count), windows);
        for (int n = 1; n <= slots; ++n) {
          show_item(m, n, item, palette);
          if (item && item == m->current_item) m->current_position = int16_t(n);
          if (item) item = item->next;
        }
      }
    }
  }
  if (is_list(m)) tell_scroll_bar(m);
  return alive(o, id) ? m->current_position : 0;
}

void paint_item(MENU_OBJECT_T* m, MENU_ITEM_T* item) {
  int i = item_index(m, item);
  if (i < 0) return;
  if (m->paint_flags & PF_SELF_PAINT) {
    send_message(&m->base, 414, mv_int(i), mv_int(0));
    return;
  }
  int n = page_position(m, i);
  if (!n) return;
  KEEP_TEXT_WINDOW_T keep;
  if (select_object_window(&m->base, 1)) show_item(m, n, item, object_palette(&m->base));
}

void paint_current_item(MENU_OBJECT_T* m, int highlighted) {
  KEEP_TEXT_WINDOW_T keep;
  if (!select_object_window(&m->base, 1)) return;
  int palette = object_palette(&m->base);
  int image = m->base.image;
  const MENU_ITEM_T* item = m->current_item;
  if (!item) {
    if (highlighted) {
      // The palette index is one less than the class's number, so adding one restores it, and -1
      // becomes 0.
      int colour = get_palette_entry(palette + 1, 2);
      show_text_in_window(image, 1, "", colour, 1, nullptr);
    } else {
      show_text_in_window(image, 1, "", 0, 0, nullptr);
    }
    return;
  }
  int n = m->current_position > 0 ? m->current_position : 1;
  show_text_in_window(image, n, item_display_text(m, item), item_attribute(item, highlighted, palette),
                      highlighted, entry_item_of(m, item));
}

int set_current_item(MENU_OBJECT_T* m, int n, int previous) {
  MENU_ITEM_T* item = nth_item_quiet(m, n);
  if (!item) return m->current_position;
  m->current_item = item;
  // Still on the page, so nothing is repainted here.
  if (int pos = page_position(m, n)) return m->current_position = int16_t(pos);
  int w = grid_width(m);
  if (w <= 0) return m->current_position;
  int t = std::max(top_index(m), 0);
  int row = n / w, top_row = t / w, top_col = t % w;
  int vr = std::max<int>(m->visible_rows, 1);
  // With one column, 5 visible rows and top 0, item 7 moves the top to 3 and lands in window 5.
  // Within the visible rows only the column is out of sight, so the top shifts by the step from
  // the previous item.
  int new_top;
  if (row < top_row) new_top = row * w + top_col;
  else if (row >= top_row + vr) new_top = (row - vr + 1) * w + top_col;
  else new_top = t + (n - previous);
  new_top = std::clamp(new_top, 0, std::max(m->item_count - 1, 0));
  // The new top must be set first, since page_position measures from it.
  m->top_item = nth_item_quiet(m, new_top);
  int pos = page_position(m, n);
  m->current_position = int16_t(pos ? pos : 1);
  paint_items(m);
  return m->current_position;
}

void set_top_item(MENU_OBJECT_T* m, int n) {
  MENU_ITEM_T* item = nth_item(m, n);
  if (!item) return;
  m->top_item = item;
  // The current item stays current even when the new page does not show it; its position is then
  // left as it was.
  if (int pos = page_position(m, current_index(m))) m->current_position = int16_t(pos);
  paint_items(m);
}

}  // namespace qx
