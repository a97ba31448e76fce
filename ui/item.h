// Item lists of menu and list objects (class kinds 1 and 2, and the entry forms built on
// them): the item record, the menu object that holds the ordered list, and the operations
// that address, insert, delete, clear, copy, sort, search and paint items. Painting is in
// ui/itempnt.h, link groups in ui/linkgrp.h, wildcard patterns in ui/wildcard.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/msgval.h"
#include "ui/object.h"

namespace qx {

// Item flags.
enum : uint8_t {
  MI_DISABLED = 0x01,
  MI_MARKED = 0x02,
  MI_OWNED = 0x04,     // the value is a heap block the item owns
  MI_PROGRAM = 0x08,   // the program's flag (messages 39/40)
  MI_EDIT = 0x10,      // edited in place instead of reading a key
  MI_MARKER = 0x20,    // shown with a mark marker
  MI_CHANGED = 0x40,   // changed (link groups)
  MI_OBJECT = 0x80,    // the value is an object id
};
// Item flags 2.
enum : uint8_t { MI2_RESOLVED = 0x01, MI2_LINKED = 0x02 };

struct MENU_ITEM_T {
  char* mi_name;        // the item's text (a heap copy), null for none
  MENU_ITEM_T* next;    // null after the last
  intptr_t value;       // program value, object id (MI_OBJECT) or owned block (MI_OWNED)
  uint16_t message;     // sent when the item is chosen
  uint8_t flags, flags2;
};

// The item of the entry forms (base classes 21 and 22): a menu item and the fields that
// bind it to a database field or a program variable.
struct ENTRY_ITEM_T {
  MENU_ITEM_T item;
  uint32_t entry_flags;
  uint16_t check_data;
  uint16_t enter_message, exit_message, validate_message;
  int16_t object_ref2, object_ref1;
  uint8_t file, field, window;
};

// Menu flags.
enum : uint8_t {
  MF_SEARCH = 0x03,        // 0 first letter, 1 incremental pattern, 2 first capital, 3 none
  MF_MARK = 0x0C,          // 0 none, 1 single, 2 check boxes, 3 radio buttons (shift 2)
  MF_WRAP = 0x10,
  MF_PAGE_COLOURED = 0x20,
  MF_PROPAGATE = 0x40,     // changed-flag propagation
  MF_BACK_TO_TOP = 0x80,
};
enum : uint8_t { PF_NO_VALIDATE = 0x01, PF_SELF_PAINT = 0x02, PF_FORWARD = 0x04 };

enum MARK_MODE { MARK_NONE = 0, MARK_SINGLE = 1, MARK_CHECK = 2, MARK_RADIO = 3 };
enum SEARCH_MODE { SEARCH_FIRST_LETTER = 0, SEARCH_PATTERN = 1, SEARCH_CAPITAL = 2, SEARCH_NONE = 3 };

// Where an item's index is known without walking the list: a few remembered pairs that
// inserts and deletes keep right and every reordering forgets.
struct KNOWN_INDEX_T {
  MENU_ITEM_T* item;
  int index;
};
constexpr int KNOWN_INDEXES = 3;

// The record of menu and list objects: the object's base, then the list.
struct MENU_OBJECT_T {
  OBJECT_T base;
  MENU_ITEM_T* first_item;
  MENU_ITEM_T* current_item;   // null when the list is empty
  MENU_ITEM_T* top_item;       // first item shown
  OBJECT_T* scroll_bar;        // a list's SCROLL_BAR child
  uint16_t item_count;
  int16_t current_position;    // window number (1-based) of the current item
  uint16_t marked_count;
  uint16_t search_length;
  uint16_t done_message;
  uint16_t index_offset;
  uint16_t offset_switch;
  uint8_t horizontal;
  uint8_t items_per_row;       // 0 = the visible column count
  uint8_t visible_rows;
  uint8_t visible_columns;
  uint8_t menu_flags;
  uint8_t paint_flags;
  // Kept beside the record: the last item, and the item list of commands 1090-1092 while the
  // program fills it.
  MENU_ITEM_T* last_item;
  KNOWN_INDEX_T known[KNOWN_INDEXES];
  uint8_t known_next;
  MENU_ITEM_T** reserved_items;
  uint16_t reserved_count, fill_count;
  MENU_ITEM_T* item_cursor;
};

// The record size a menu, list or entry-form object answers to 337.
constexpr int MENU_RECORD_SIZE = 76;

// The object as a menu object (class kind 1 or 2), else null.
MENU_OBJECT_T* menu_of(OBJECT_T* object);
// The kind and the built-in class the object's class descends from (0 for none).
int object_kind(const OBJECT_T* object);
int object_base_class(const OBJECT_T* object);
inline int mark_mode(const MENU_OBJECT_T* m) { return (m->menu_flags & MF_MARK) >> 2; }
inline int search_mode(const MENU_OBJECT_T* m) { return m->menu_flags & MF_SEARCH; }
inline bool is_list(const MENU_OBJECT_T* m) { return object_kind(&m->base) == 2; }
// The bytes of one item of the object's class: entry items for base classes 21 and 22.
size_t item_record_size(const OBJECT_T* object);

// Item n (0-based; -99 the current item); outside 0..count-1 error 4150 and null.
MENU_ITEM_T* nth_item(MENU_OBJECT_T* menu, int n);
// The same without the error.
MENU_ITEM_T* nth_item_quiet(MENU_OBJECT_T* menu, int n);
// The 0-based position of the item, -1 when it is not in the list.
int item_index(MENU_OBJECT_T* menu, const MENU_ITEM_T* item);
// The indexes of the current and the top item (-1 for none).
inline int current_index(MENU_OBJECT_T* m) { return m->current_item ? item_index(m, m->current_item) : -1; }
inline int top_index(MENU_OBJECT_T* m) { return m->top_item ? item_index(m, m->top_item) : -1; }

// A zeroed item of the object's item size, null with error 10 when memory is short.
MENU_ITEM_T* new_item(const OBJECT_T* object);
// Releases the item's text and owned value and the item itself.
void free_item(MENU_ITEM_T* item);
// Releases an owned value (the item's value becomes 0 and unowned).
void release_owned_value(MENU_ITEM_T* item);
// The kind flags an item gets from its object's base class: 0x10 (edit in place) for 10, 11,
// 21 and 22; 0x20 (marker) for 8, 9, 24 and 25.
uint8_t item_kind_flags(int base_class);

// Inserts a new item before position `position` (0..count; count appends): its message, a
// copy of the text (none for a null text), the kind flags of the object's base class (0x10
// edit in place for 10, 11, 21 and 22; 0x20 marker for 8, 9, 24 and 25). An empty list makes
// it current and top. Error 4150 for a position outside 0..count (or a list of 65535 items).
// Returns the item, null when none was made.
MENU_ITEM_T* insert_item(MENU_OBJECT_T* menu, int position, int message, const char* text);

// Deletes item n: nothing on an empty list, error 4150 outside 0..count-1. A deleted current
// item passes on to the next one (the previous one when it was the last, first making the
// item before it the top item when the last item was the top); a deleted top item passes on
// to its successor; the marked count follows; the item is released.
void delete_item(MENU_OBJECT_T* menu, int n);

// Releases every item with its text and owned value; count, marked count, first, current and
// top items become 0.
void clear_items(MENU_OBJECT_T* menu);

// Commands 1090-1092 (the items of a menu definition): room for `count` items, then each item
// taken in turn (after the last the first again), then the end of the list, which keeps the
// items that were filled. take_next_item answers the item to fill, null (error 68) for an
// object that holds no items; a list object gets a new item at its end.
int start_item_list(OBJECT_T* object, int count);
MENU_ITEM_T* take_next_item(OBJECT_T* object);
void end_item_list(OBJECT_T* object);

// Releases every item of a menu or list object, the item list of an unfinished definition
// included; nothing for other objects.
void release_items(OBJECT_T* object);

// Copies `count` items of `source` from index `from` over the items of `destination` from
// index `to` (cpy_item). A list destination that is too short is extended with empty items
// (message 57); a menu destination that is too short, or a source that runs out, ends the
// copy. Only the fields both items have are copied (a plain source leaves an entry item's
// entry fields as they were); the text and an owned value are copied into blocks of the
// destination's own; its old text and owned value are released.
void copy_items(MENU_OBJECT_T* source, int from, MENU_OBJECT_T* destination, int to, int count);

// The source items of a copy, taken before the destination changes (so that a list can copy
// its own items while it grows).
struct ITEM_SNAPSHOT_T {
  MENU_ITEM_T** items = nullptr;
  int count = 0;
  bool entry = false;  // the items are entry items
};
// Items from..from+count-1 of the source (fewer when the source ends first); an empty
// snapshot when memory is short (error 10).
ITEM_SNAPSHOT_T take_item_snapshot(MENU_OBJECT_T* source, int from, int count);
// copy_items from a snapshot.
void copy_item_snapshot(const ITEM_SNAPSHOT_T& items, MENU_OBJECT_T* destination, int to);
void release_item_snapshot(ITEM_SNAPSHOT_T* items);

// Releases an owned old value and stores the new one: a text value given as owned is copied
// into a block the item owns; any other value is stored as it is and not owned. The value is
// marked resolved.
void set_item_value(MENU_ITEM_T* item, MsgValue value, int owned);

// The text an item shows: with the marker flag the marker (check box when the menu's mark
// mode is 2, radio button otherwise; marked or not) and the text, composed in the string
// accumulator (cut at its room); else the item's text.
const char* item_display_text(MENU_OBJECT_T* menu, const MENU_ITEM_T* item);

// The palette index (0..7) of the object: the palette number of its class, of its parent's
// class and so on up, the first non-zero one minus one; -1 when none has one.
int object_palette(const OBJECT_T* object);
// The screen attribute of an item: for a disabled or marked one, palette entry (4 when
// marked without marker) | (2 when highlighted) | (1 when disabled); otherwise entry 2 when
// highlighted, else 0 (the window's own colour).
int item_attribute(const MENU_ITEM_T* item, int highlighted, int palette);

// Sorts the items by text (stable merge sort, collating comparison, the shorter text padded
// with blanks): direction 1 ascending, -1 descending.
void sort_items(MENU_OBJECT_T* menu, int direction);

// The index of the first item at or after `from` whose text matches the wildcard pattern,
// -1 when none.
int find_item_matching(MENU_OBJECT_T* menu, const char* pattern, int from);

// The width of the item grid: items per row, or the visible columns when that is 0.
inline int grid_width(const MENU_OBJECT_T* m) {
  return m->items_per_row ? m->items_per_row : m->visible_columns;
}

// The known indexes after an item was inserted at `position` or removed from it, and after
// any reordering. Code that links items itself calls forget_known_indexes afterwards and
// keeps last_item right.
void shift_known_indexes(MENU_OBJECT_T* menu, int position, int delta, const MENU_ITEM_T* removed);
void forget_known_indexes(MENU_OBJECT_T* menu);

}  // namespace qx
