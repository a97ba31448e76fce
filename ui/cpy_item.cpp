// Copying items from one menu or list object into another (message 194, LIST 404 and 405):
// the source items are taken before the destination changes, so a list can copy its own.
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/item.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

// The destination's old text and owned value go; the source's fields come, each copied text
// or owned block the destination's own. Only the fields both items have are copied.
void copy_item(const MENU_ITEM_T* from, bool from_entry, MENU_ITEM_T* to, bool to_entry) {
  mem_free(&to->mi_name);
  release_owned_value(to);
  MENU_ITEM_T* next = to->next;
  if (from_entry && to_entry) {
    *reinterpret_cast<ENTRY_ITEM_T*>(to) = *reinterpret_cast<const ENTRY_ITEM_T*>(from);
  } else {
    *to = *from;
  }
  to->next = next;
  to->mi_name = nullptr;
  if (from->mi_name && !mem_strdup(&to->mi_name, from->mi_name))
    internal_error("cpy_item : 76 ( to_i->mi_name != 0L )");
  if (from->flags & MI_OWNED) {
    char* copy = nullptr;
    to->value = 0;
    to->flags &= uint8_t(~MI_OWNED);
    if (mem_strdup(&copy, reinterpret_cast<const char*>(from->value))) {
      to->value = reinterpret_cast<intptr_t>(copy);
      to->flags |= MI_OWNED;
    }
  }
}

}  // namespace

ITEM_SNAPSHOT_T take_item_snapshot(MENU_OBJECT_T* src, int from, int count) {
  ITEM_SNAPSHOT_T s;
  if (count <= 0 || from < 0) return s;
  int available = src->item_count - from;
  if (available <= 0) return s;
  if (count > available) count = available;  // past the source's end the copy stops
  if (!mem_alloc(&s.items, size_t(count) * sizeof(MENU_ITEM_T*))) return s;
  s.count = count;
  s.entry = item_record_size(&src->base) == sizeof(ENTRY_ITEM_T);
  MENU_ITEM_T* item = nth_item_quiet(src, from);
  for (int k = 0; k < count; ++k, item = item->next) s.items[k] = item;
  return s;
}

void copy_item_snapshot(const ITEM_SNAPSHOT_T& s, MENU_OBJECT_T* dst, int to) {
  if (to < 0) return;
  bool to_entry = item_record_size(&dst->base) == sizeof(ENTRY_ITEM_T);
  int id = dst->base.id;
  for (int k = 0; k < s.count; ++k) {
    MENU_ITEM_T* target = nth_item_quiet(dst, to + k);
    while (!target && is_list(dst) && dst->item_count <= to + k) {
      int had = dst->item_count;
      send_message(&dst->base, 57, mv_int(0), mv_text(""));
      if (live_object(id) != &dst->base || dst->item_count == had) return;
      target = nth_item_quiet(dst, to + k);
    }
    if (!target) return;  // a menu too short, or a list that could not grow
    if (target != s.items[k]) copy_item(s.items[k], s.entry, target, to_entry);
  }
}

void release_item_snapshot(ITEM_SNAPSHOT_T* s) {
  mem_free(&s->items);
  *s = ITEM_SNAPSHOT_T{};
}

void copy_items(MENU_OBJECT_T* src, int from, MENU_OBJECT_T* dst, int to, int count) {
  ITEM_SNAPSHOT_T s = take_item_snapshot(src, from, count);
  copy_item_snapshot(s, dst, to);
  release_item_snapshot(&s);
}

}  // namespace qx
