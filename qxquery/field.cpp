// The file and field lists of the print-field and criteria screens: a file list whose items
// are the query's files, and below it one visible field list that shows the field items of the
// current file by swapping in that file's item list from a per-file table shared by both
// screens.
#include <string>
#include <vector>

#include "qxquery/qctrl.h"
#include "qxquery/qui.h"
#include "ui/util.h"
#include "ui/children.h"
#include "ui/item.h"
#include "ui/object.h"

namespace qx {

namespace {

// The part of a list record that holds its items.
struct ITEM_PART_T {
  MENU_ITEM_T* first_item = nullptr;
  MENU_ITEM_T* current_item = nullptr;
  MENU_ITEM_T* top_item = nullptr;
  MENU_ITEM_T* last_item = nullptr;
  uint16_t item_count = 0;
  int16_t current_position = 1;
  uint16_t marked_count = 0;
};

struct FILE_FIELDS_T {
  int file = 0;
  ITEM_PART_T items;
};
// One entry per file of the query, shared by both visible field lists; it grows with the files.
std::vector<FILE_FIELDS_T> field_lists;

// What each visible field list shows: the file and its entry in the table (file 0: none).
struct FIELD_VIEW_T {
  int object_id = 0;
  int file = 0;
  int table_index = -1;
};
std::vector<FIELD_VIEW_T> field_views;

FIELD_VIEW_T& view_of(OBJECT_T* o) {
  for (FIELD_VIEW_T& v : field_views)
    if (v.object_id == o->id) return v;
  field_views.push_back({o->id, 0, -1});
  return field_views.back();
}

MENU_OBJECT_T* as_list(OBJECT_T* o) {
  return o && object_kind(o) ? reinterpret_cast<MENU_OBJECT_T*>(o) : nullptr;
}

ITEM_PART_T take_part(MENU_OBJECT_T* m) {
  return {m->first_item, m->current_item, m->top_item, m->last_item,
          m->item_count, m->current_position, m->marked_count};
}

void put_part(MENU_OBJECT_T* m, const ITEM_PART_T& p) {
  m->first_item = p.first_item;
  m->current_item = p.current_item;
  m->top_item = p.top_item;
  m->last_item = p.last_item;
  m->item_count = p.item_count;
  m->current_position = p.current_position;
  m->marked_count = p.marked_count;
  m->search_length = 0;
  m->item_cursor = nullptr;
  // The remembered item places belong to the list that was there before.
  for (KNOWN_INDEX_T& k : m->known) k = {nullptr, 0};
  m->known_next = 0;
}

int table_index(int file) {
  for (size_t i = 0; i < field_lists.size(); ++i)
    if (field_lists[i].file == file) return int(i);
  return -1;
}

// The visible list's items go back into the entry of the file it shows.
void store_shown(MENU_OBJECT_T* m, const FIELD_VIEW_T& v) {
  if (v.file && v.table_index >= 0 && size_t(v.table_index) < field_lists.size())
    field_lists[size_t(v.table_index)].items = take_part(m);
}

void show_file(OBJECT_T* o, int f) {
  MENU_OBJECT_T* m = as_list(o);
  FIELD_VIEW_T& v = view_of(o);
  if (!m || v.file == f) return;
  const int t = table_index(f);
  if (t < 0) return;
  store_shown(m, v);
  put_part(m, field_lists[size_t(t)].items);
  v.file = f;
  v.table_index = t;
  qsend_obj(o, 49);
}

// Every visible list lets go of the items it shows (they belong to the table's entries).
void detach_views() {
  for (FIELD_VIEW_T& v : field_views) {
    if (MENU_OBJECT_T* m = as_list(live_object(v.object_id)); m && v.file) put_part(m, {});
    v.file = 0;
    v.table_index = -1;
  }
}

void free_field_lists() {
  // What the visible lists show goes back into the entries first: the items appended while a
  // list showed its file are in the list's own record until then.
  for (const FIELD_VIEW_T& v : field_views) {
    MENU_OBJECT_T* m = as_list(live_object(v.object_id));
    if (!m || !v.file || v.table_index < 0 || size_t(v.table_index) >= field_lists.size())
      continue;
    ITEM_PART_T& kept = field_lists[size_t(v.table_index)].items;
    if (m->item_count >= kept.item_count) kept = take_part(m);
  }
  detach_views();
  for (FILE_FIELDS_T& e : field_lists) {
    for (MENU_ITEM_T* it = e.items.first_item; it;) {
      MENU_ITEM_T* next = it->next;
      free_item(it);
      it = next;
    }
  }
  field_lists.clear();
}

// The items of file f's field list, also while a visible list shows them.
MENU_ITEM_T* first_field_item(int f) {
  for (const FIELD_VIEW_T& v : field_views)
    if (v.file == f)
      if (MENU_OBJECT_T* m = as_list(live_object(v.object_id))) return m->first_item;
  const int t = table_index(f);
  return t < 0 ? nullptr : field_lists[size_t(t)].items.first_item;
}

// The item with that value, searched from the last, made current (item 0 when none).
void make_value_current(OBJECT_T* o, int32_t value) {
  const int n = qsend_obj(o, 21);
  int found = 0;
  for (int i = n - 1; i >= 0; --i)
    if (mv_long(query_send(o, 62, mv_int(i), mv_int(0))) == value) {
      found = i;
      break;
    }
  qsend_obj(o, 14, found);
}

OBJECT_T* field_list_of(OBJECT_T* o) {
  const int id = child_slot_id(o, 1);
  return id == NO_CHILD || id <= 0 ? nullptr : live_object(id);
}

MsgValue text_answer(const std::string& s) {
  static std::string kept;
  kept = s;
  return mv_text(kept.c_str());
}

}  // namespace

MsgValue DBMS_DISPLAY_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  OBJECT_T* fields = field_list_of(object);
  switch (message) {
    case 1040: {
      query_send(object, 57, mv_int(52), a2);
      const int last = qsend_obj(object, 21) - 1;
      qsend_obj(object, 14, last);
      qsend_obj(object, 63, last, mv_long(a1));
      if (fields) qsend_obj(fields, 1044, mv_long(a1));
      return mv_int(0);
    }
    case 1032:
      if (fields) query_send(fields, 1032, a1, a2);
      return mv_int(0);
    case 144:
      if (fields) qsend_obj(fields, 1046, mv_long(query_send(object, 62, a2, mv_int(0))));
      return query_parent_class(object, message, a1, a2);
    case 1049: {
      const int32_t id = mv_long(a1);
      qsend_obj(object, 14, (id >> 8) & 0xFF);
      if (fields) {
        qsend_obj(fields, 24, 0);
        qsend_obj(fields, 14, id & 0xFF);
      }
      return mv_int(0);
    }
    case 1050: {
      const int file_item = std::max(qsend_obj(object, 13), 0);
      const int field_item = fields ? std::max(qsend_obj(fields, 13), 0) : 0;
      return mv_int((file_item << 8) + field_item);
    }
    case 1052: {
      const int32_t id = mv_long(a1);
      const int32_t file = mv_long(query_send(object, 62, mv_int((id >> 8) & 0xFF), mv_int(0)));
      const int32_t field =
          fields ? mv_long(query_send(fields, 62, mv_int(id & 0xFF), mv_int(0))) : 0;
      return mv_int((file << 8) + field);
    }
    case 1056: {
      for (MENU_ITEM_T* it = first_field_item(mv_long(a1)); it; it = it->next)
        if (!(it->flags & MI_OWNED) && it->value == mv_long(a2))
          return text_answer(it->mi_name ? it->mi_name : "");
      const char* unknown = UiText(2);
      return text_answer(std::string(unknown ? unknown : "") + std::to_string(mv_long(a2)));
    }
    case 110: {
      const int n = qsend_obj(object, 21);
      for (int i = n - 1; i >= 0; --i)
        if (mv_long(query_send(object, 62, mv_int(i), mv_int(0))) == mv_long(a1))
          return text_answer(item_text(object->id, i));
      return text_answer(item_text(object->id, 0));
    }
    case 1063: make_value_current(object, mv_long(a1)); return mv_int(0);
    case 1045:
      if (fields) qsend_obj(fields, 1045);
      qsend_obj(object, 59);
      ShowQueryStatus();
      return mv_int(0);
    case 1051:
      if (fields) qsend_obj(fields, 1051);
      return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue FIELD_LIST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  MENU_OBJECT_T* m = as_list(object);
  switch (message) {
    case 156:
      qsend_obj(object, 31, MARK_RADIO);
      if (view_of(object).file) put_part(m, {});
      view_of(object) = {object->id, 0, -1};
      qsend_obj(object, 59);
      return query_parent_class(object, message, a1, a2);
    case 1032: {
      query_send(object, 57, mv_int(1043), a2);
      qsend_obj(object, 63, qsend_obj(object, 21) - 1, mv_long(a1));
      return mv_int(0);
    }
    case 1044: {
      const int f = mv_long(a1);
      field_lists.push_back({f, {}});
      query_controller.field_list_count = int(field_lists.size());
      qsend_obj(object, 1046, f);
      return mv_int(0);
    }
    case 1046: show_file(object, mv_long(a1)); return mv_int(0);
    case 1051:
      if (m) store_shown(m, view_of(object));
      return mv_int(0);
    case 1045:
      free_field_lists();
      query_controller.field_list_count = 0;
      ShowQueryStatus();
      return mv_int(0);
    case 1064: make_value_current(object, mv_long(a1)); return mv_int(0);
    case 204:
      // The list goes: the items it shows belong to the table, which goes with it.
      free_field_lists();
      query_controller.field_list_count = 0;
      return query_parent_class(object, message, a1, a2);
    case 1029: {
      OBJECT_T* screen = object->parent ? object->parent->parent : nullptr;
      const int n = qsend_obj(object, 21);
      for (int i = 0; i < n; ++i) {
        qsend_obj(object, 14, i);
        if (screen) qsend_obj(screen, 1032);
      }
      return mv_int(0);
    }
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
