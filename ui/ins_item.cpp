// Inserting an item into a menu or list: the new item linked in before a position, its text
// copied, and the kind flags its object's base class gives it.
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/item.h"

namespace qx {

namespace {

constexpr int ITEM_RANGE_ERROR = 4150;
constexpr int MAX_ITEMS = 0xFFFF;  // the item count is a 16-bit number

}  // namespace

uint8_t item_kind_flags(int base) {
  switch (base) {
    case 10: case 11: case 21: case 22: return MI_EDIT;
    case 8: case 9: case 24: case 25: return MI_MARKER;
    default: return 0;
  }
}

MENU_ITEM_T* insert_item(MENU_OBJECT_T* m, int position, int message, const char* text) {
  if (position < 0 || position > m->item_count || m->item_count >= MAX_ITEMS) {
    set_error(ITEM_RANGE_ERROR);
    return nullptr;
  }
  MENU_ITEM_T* item = new_item(&m->base);
  if (!item) return nullptr;
  if (text && !mem_strdup(&item->mi_name, text)) internal_error("ins_item : 95 ( item->mi_name != 0L )");
  item->message = uint16_t(message);
  item->flags = item_kind_flags(object_base_class(&m->base));
  if (position == 0) {
    item->next = m->first_item;
    m->first_item = item;
  } else {
    MENU_ITEM_T* before = nth_item_quiet(m, position - 1);
    item->next = before->next;
    before->next = item;
  }
  shift_known_indexes(m, position, 1, nullptr);
  if (position == m->item_count) m->last_item = item;
  if (m->item_count == 0) {
    m->current_item = m->top_item = item;
    m->current_position = 1;
  }
  m->item_count++;
  return item;
}

}  // namespace qx
