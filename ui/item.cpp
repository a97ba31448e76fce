// Items of menu and list objects: addressing by index (with a few remembered positions so
// that appending and painting need no walk from the first item), creation and release,
// deletion with its current and top rules, clearing, item values, display texts, palettes
// and attributes.
#include "ui/item.h"

#include <cstring>
#include <initializer_list>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/uicolor.h"
#include "ui/itempnt.h"
#include "ui/palette.h"
#include "ui/ui_class.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Keeps a menu's items as a singly linked list with first, last, current and top pointers, counts
// and a small table of remembered positions. Lookups by index or by item use that table and refill
// it, so an insertion or deletion must call shift_known_indexes, and clearing must empty it. The
// remaining functions work on one item or object: its value, its shown text, its palette and
// attribute.
constexpr int ITEM_RANGE_ERROR = 4150;
constexpr int CURRENT = -99;

void remember(MENU_OBJECT_T* m, MENU_ITEM_T* item, int index) {
  // An item takes one slot at most, so that a lookup cannot meet two different indexes for it. A
  // new item overwrites the slots in turn.
  for (KNOWN_INDEX_T& k : m->known)
    if (k.item == item) {
      k.index = index;
      return;
    }
  m->known[m->known_next] = {item, index};
  m->known_next = uint8_t((m->known_next + 1) % KNOWN_INDEXES);
}

// Item n (0 <= n < count), walking from the nearest remembered item at or before it.
MENU_ITEM_T* walk_to(MENU_OBJECT_T* m, int n) {
  if (n == m->item_count - 1 && m->last_item) return m->last_item;
  MENU_ITEM_T* item = m->first_item;
  int i = 0;
  // With items remembered at 3 and 40, item 42 is reached from 40 in two steps. Entries past n are
  // no help because the links only run forward.
  for (const KNOWN_INDEX_T& k : m->known)
    if (k.item && k.index <= n && k.index > i) item = k.item, i = k.index;
  while (item && i < n) item = item->next, ++i;
  if (item) remember(m, item, n);
  return item;
}

}  // namespace

MENU_OBJECT_T* menu_of(OBJECT_T* o) {
  int kind = object_kind(o);
  return kind == KIND_MENU || kind == KIND_LIST ? reinterpret_cast<MENU_OBJECT_T*>(o) : nullptr;
}

int object_kind(const OBJECT_T* o) {
  const CLASS_T* c = o ? class_record(o->cls) : nullptr;
  return c ? class_kind(*c) : KIND_PLAIN;
}

int object_base_class(const OBJECT_T* o) {
  const CLASS_T* c = o ? class_record(o->cls) : nullptr;
  return c ? c->base : 0;
}

size_t item_record_size(const OBJECT_T* o) {
  int base = object_base_class(o);
  // new_item allocates this size, so an item may be treated as an ENTRY_ITEM_T only under base
  // class 21 or 22.
  return base == 21 || base == 22 ? sizeof(ENTRY_ITEM_T) : sizeof(MENU_ITEM_T);
}

MENU_ITEM_T* nth_item_quiet(MENU_OBJECT_T* m, int n) {
  if (n == CURRENT) return m->current_item;
  if (n < 0 || n >= m->item_count) return nullptr;
  return walk_to(m, n);
}

MENU_ITEM_T* nth_item(MENU_OBJECT_T* m, int n) {
  MENU_ITEM_T* item = nth_item_quiet(m, n);
  if (!item && n != CURRENT) set_error(ITEM_RANGE_ERROR);
  return item;
}

int item_index(MENU_OBJECT_T* m, const MENU_ITEM_T* item) {
  if (!item) return -1;
  if (item == m->last_item) return m->item_count - 1;
  for (const KNOWN_INDEX_T& k : m->known)
    if (k.item == item) return k.index;
  int i = 0;
  for (MENU_ITEM_T* p = m->first_item; p; p = p->next, ++i)
    if (p == item) {
      remember(m, p, i);
      return i;
    }
  return -1;
}

void shift_known_indexes(MENU_OBJECT_T* m, int position, int delta, const MENU_ITEM_T* removed) {
  for (KNOWN_INDEX_T& k : m->known) {
    if (!k.item) continue;
    if (k.item == removed) k = KNOWN_INDEX_T{};
    else if (k.index >= position + (delta < 0 ? 1 : 0)) k.index += delta;
  }
}

void forget_known_indexes(MENU_OBJECT_T* m) {
  for (KNOWN_INDEX_T& k : m->known) k = KNOWN_INDEX_T{};
}

MENU_ITEM_T* new_item(const OBJECT_T* o) {
  size_t bytes = item_record_size(o);
  MENU_ITEM_T* item = nullptr;
  if (!mem_alloc(&item, bytes)) return nullptr;
  std::memset(item, 0, bytes);
  return item;
}

void release_owned_value(MENU_ITEM_T* item) {
  if (item->flags & MI_OWNED) {
    void* block = reinterpret_cast<void*>(item->value);
    mem_free(&block);
    item->value = 0;
  }
  item->flags &= uint8_t(~MI_OWNED);
}

void free_item(MENU_ITEM_T* item) {
  if (!item) return;
  mem_free(&item->mi_name);
  release_owned_value(item);
  mem_free(&item);
}

void delete_item(MENU_OBJECT_T* m, int n) {
  if (m->item_count == 0) return;
  MENU_ITEM_T* item = nth_item(m, n);
  if (!item) return;
  if (n == CURRENT) n = item_index(m, item);
  MENU_ITEM_T* before = n > 0 ? nth_item_quiet(m, n - 1) : nullptr;
  if (item == m->current_item) {
    if (m->top_item == m->last_item && m->item_count > 1 && n > 0) {
      // With five items and the last one both top and current at position 1, the top moves to
      // index 3 and the position becomes 2; the step below then makes item 3 current and takes the
      // position back to 1. The item is still linked while set_top_item runs.
      int position = m->current_position + 1;  // the current item now stands one lower
      set_top_item(m, n - 1);
      m->current_position = int16_t(position);
    }
    if (item->next) {
      // The next item moves up into the same row, so current_position stays.
      m->current_item = item->next;
    } else {
      m->current_item = before;
      m->current_position--;
    }
  }
  if (item == m->top_item) m->top_item = item->next ? item->next : before;
  if (before) before->next = item->next;
  else m->first_item = item->next;
  if (item == m->last_item) m->last_item = before;
  if (item->flags & MI_MARKED && m->marked_count) m->marked_count--;
  shift_known_indexes(m, n, -1, item);
  m->item_count--;
  if (m->item_count == 0) {
    m->current_item = m->top_item = nullptr;
    m->first_item = m->last_item = nullptr;
  }
  // Deleting the only item took the position down to 0, but positions start at 1.
  if (m->current_position < 1) m->current_position = 1;
  free_item(item);
}

void clear_items(MENU_OBJECT_T* m) {
  for (MENU_ITEM_T* item = m->first_item; item;) {
    MENU_ITEM_T* next = item->next;
    free_item(item);
    item = next;
  }
  m->first_item = m->current_item = m->top_item = m->last_item = nullptr;
  m->item_count = m->marked_count = 0;
  forget_known_indexes(m);
}

void set_item_value(MENU_ITEM_T* item, MsgValue value, int owned) {
  release_owned_value(item);
  if (owned == 1 && value.kind == MV_TEXT) {
    char* copy = nullptr;
    if (mem_strdup(&copy, mv_string(value))) {
      item->value = reinterpret_cast<intptr_t>(copy);
      item->flags |= MI_OWNED;
    }
  } else {
    item->value = mv_long(value);
  }
  item->flags2 |= MI2_RESOLVED;
}

const char* item_display_text(MENU_OBJECT_T* m, const MENU_ITEM_T* item) {
  const char* text = item->mi_name ? item->mi_name : "";
  if (!(item->flags & MI_MARKER)) return text;
  bool marked = item->flags & MI_MARKED;
  int which = mark_mode(m) == MARK_CHECK ? (marked ? UM_CHECKED : UM_UNCHECKED)
                                         : (marked ? UM_RADIO_ON : UM_RADIO_OFF);
  // The text is built in the shared valstr buffer, so it lasts only until that buffer is written
  // again. It is cut at room characters, and the terminator needs one byte more.
  char* out = ui_hooks.acc.valstr;
  size_t room = size_t(ui_hooks.max_string_length());
  size_t n = 0;
  for (const char* part : {static_cast<const char*>(ui_settings.marker[which]), text})
    for (const char* c = part; *c && n < room; ++c) out[n++] = *c;
  out[n] = 0;
  *ui_hooks.acc.valstr_length = uint16_t(n);
  return out;
}

int object_palette(const OBJECT_T* o) {
  int guard = OBJ_LIST_MAX;
  for (const OBJECT_T* p = o; p && guard-- > 0; p = p->parent) {
    const CLASS_T* c = class_record(p->cls);
    // Class palettes count from 1, with 0 for none: 3 is answered as 2, and item_attribute adds
    // the 1 again.
    if (c && c->palette) return c->palette - 1;
  }
  return -1;
}

int item_attribute(const MENU_ITEM_T* item, int highlighted, int palette) {
  bool marked = item->flags & MI_MARKED, disabled = item->flags & MI_DISABLED;
  if (!marked && !disabled) return highlighted ? get_palette_entry(palette + 1, 2) : 0;
  // A marked item with a marker already shows its mark in the text, so it does not get the 4.
  // Highlighted and disabled gives 2 + 1 = 3; marked and disabled without a marker gives 4 + 1 =
  // 5.
  int entry = (marked && !(item->flags & MI_MARKER) ? 4 : 0) | (highlighted ? 2 : 0) |
              (disabled ? 1 : 0);
  return get_palette_entry(palette + 1, entry);
}

}  // namespace qx
