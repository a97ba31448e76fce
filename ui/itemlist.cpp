// The items of a menu definition (commands 1090 to 1092): room for the items the program
// announces, each item taken in turn (after the last the first again), and the end of the
// list, which keeps the items the program filled and releases the rest. While the program
// fills them the items stay outside the list (their links may run in a circle), so that
// nothing walks them before the end.
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/item.h"
#include "ui/ui_class.h"

namespace qx {

namespace {

constexpr int NO_ITEMS_ERROR = 68;

void release_reserved(MENU_OBJECT_T* m) {
  mem_free(&m->reserved_items);
  m->reserved_count = m->fill_count = 0;
  m->item_cursor = nullptr;
}

// An item taken a second time (the list wrapped) starts empty again.
void reset_item(MENU_ITEM_T* item, size_t bytes) {
  MENU_ITEM_T* next = item->next;
  mem_free(&item->mi_name);
  release_owned_value(item);
  std::memset(item, 0, bytes);
  item->next = next;
}

}  // namespace

int start_item_list(OBJECT_T* o, int count) {
  MENU_OBJECT_T* m = menu_of(o);
  if (!m) {
    set_error(NO_ITEMS_ERROR);
    return 0;
  }
  if (is_list(m)) return 1;
  // An earlier list that never ended: its items were never linked into the list.
  for (int k = 0; k < m->reserved_count; ++k) free_item(m->reserved_items[k]);
  release_reserved(m);
  clear_items(m);
  if (count <= 0) return 1;
  if (count > 0xFFFF) count = 0xFFFF;
  if (!mem_alloc(&m->reserved_items, size_t(count) * sizeof(MENU_ITEM_T*))) return 0;
  for (int k = 0; k < count; ++k) {
    m->reserved_items[k] = new_item(o);
    if (!m->reserved_items[k]) {
      for (int j = 0; j < k; ++j) free_item(m->reserved_items[j]);
      release_reserved(m);
      return 0;
    }
  }
  m->reserved_count = uint16_t(count);
  return 1;
}

MENU_ITEM_T* take_next_item(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  if (m && is_list(m)) {
    MENU_ITEM_T* item = insert_item(m, m->item_count, 0, nullptr);
    if (item) m->item_cursor = item;
    return item;
  }
  if (!m || !m->reserved_items) {
    set_error(NO_ITEMS_ERROR);
    return nullptr;
  }
  MENU_ITEM_T* item = m->reserved_items[m->fill_count % m->reserved_count];
  if (m->fill_count >= m->reserved_count) reset_item(item, item_record_size(o));
  if (m->item_cursor) m->item_cursor->next = item;
  m->item_cursor = item;
  m->fill_count++;
  item->flags |= item_kind_flags(object_base_class(o));
  return item;
}

void release_items(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  if (!m) return;
  for (int k = 0; k < m->reserved_count; ++k) free_item(m->reserved_items[k]);
  release_reserved(m);
  clear_items(m);
}

void end_item_list(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  if (!m || is_list(m) || !m->reserved_items) return;
  int filled = m->fill_count < m->reserved_count ? m->fill_count : m->reserved_count;
  int last = m->fill_count ? (m->fill_count - 1) % m->reserved_count : -1;
  if (m->item_cursor) m->item_cursor->next = nullptr;
  // The items after the cursor's place that were never reached (or were passed by the wrap)
  // are not in the list.
  int kept = m->fill_count > m->reserved_count ? last + 1 : filled;
  for (int k = kept; k < m->reserved_count; ++k) free_item(m->reserved_items[k]);
  m->first_item = kept ? m->reserved_items[0] : nullptr;
  m->last_item = kept ? m->reserved_items[kept - 1] : nullptr;
  m->item_count = uint16_t(kept);
  m->current_item = m->top_item = m->first_item;
  m->current_position = 1;
  m->marked_count = 0;
  for (MENU_ITEM_T* item = m->first_item; item; item = item->next)
    if (item->flags & MI_MARKED) m->marked_count++;
  forget_known_indexes(m);
  release_reserved(m);
  m->fill_count = 1;
}

}  // namespace qx
