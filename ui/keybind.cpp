// Key bindings: the global list, the search along binding lists, delegates and parents, the
// delivery of a key, and the entries that the object commands add.
#include "ui/keybind.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/memalloc.h"
#include "ui/mouswait.h"
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx {

const KEY_BINDING_T global_key_bindings[GLOBAL_BINDINGS] = {
    {0, 274, 47, KB_RESOLVED},              // F1: help
    {0, 282, 165, KB_RESOLVED},             // Alt+F4: the run stops
    {0, 258, 166, KB_RESOLVED},             // Shift+F4: the screen printed
    {0, 284, 114, KB_RESOLVED},             // Shift+F5: the screen repainted
    {0, KN_TAB, 52, KB_RESOLVED},           // Tab: next field
    {0, KN_SHIFT_TAB, 115, KB_RESOLVED},    // Shift+Tab: previous field
};

namespace {

uint32_t search_count = 0;  // marks the lists one search has passed

const KEY_BINDING_T* find_entry(const KEY_BINDING_T* entries, int count, int key) {
  for (int i = 0; i < count; ++i)
    if ((entries[i].key & KEY_COMPARE_MASK) == key) return &entries[i];
  return nullptr;
}

}  // namespace

OBJECT_T* find_key_binding(OBJECT_T* object, int* key) {
  const int k = *key;
  const uint32_t mark = ++search_count;
  OBJECT_T* s = object;
  // Each turn searches the list of s; a null s stands for the global list.
  for (;;) {
    if (s && !s->keys) {
      s = s->parent;
      continue;
    }
    KEY_BINDINGS_T* list = s ? s->keys : nullptr;
    if (list) list->search_mark = mark;
    const KEY_BINDING_T* e = list ? find_entry(list->entries, list->count, k)
                                  : find_entry(global_key_bindings, GLOBAL_BINDINGS, k);
    bool pass_on = !e;
    if (e && !(e->flags & KB_RESOLVED)) {
      set_error(40);
      return nullptr;
    }
    if (e && (e->flags & KB_LOCAL) && s != object) pass_on = true;
    if (pass_on) {
      if (!list) return nullptr;  // the global list was the last
      OBJECT_T* next = list->delegate ? live_object(list->delegate) : nullptr;
      if (!next) next = s->parent;
      // A list already passed (a cycle of delegates) sends the search to the global list.
      s = next && (!next->keys || next->keys->search_mark != mark) ? next : nullptr;
      continue;
    }
    if (e->message == MSG_TO_GLOBAL_BINDINGS) {
      if (!list) return nullptr;
      s = nullptr;
      continue;
    }
    *key = e->message;
    return (e->flags & KB_HAS_TARGET) ? object_by_id(e->target) : object;
  }
}

MsgValue dispatch_key(OBJECT_T* object, int key) {
  int bound = key;
  if (OBJECT_T* receiver = find_key_binding(object, &bound)) {
    int id = receiver == null_object() ? 0 : receiver->id;
    return send_message(object, 455, mv_int(id), mv_int(bound));
  }
  if (key == KN_MOUSE) return dispatch_mouse_event();
  return send_message(object, 55, mv_int(key), mv_int(0));
}

int add_key_binding(OBJECT_T* object, int key, int message, int target, int has_target,
                    int local) {
  KEY_BINDINGS_T* list = object ? object->keys : nullptr;
  if (!list || list->count == UINT16_MAX) return 0;
  KEY_BINDING_T* grown = nullptr;
  if (!mem_alloc(&grown, (list->count + 1u) * sizeof(KEY_BINDING_T))) return 0;
  if (list->count) std::memcpy(grown + 1, list->entries, list->count * sizeof(KEY_BINDING_T));
  uint8_t flags = uint8_t((has_target ? KB_HAS_TARGET : KB_RESOLVED) | (local ? KB_LOCAL : 0));
  grown[0] = {int16_t(target), uint16_t(key), uint16_t(message), flags};
  mem_free(&list->entries);
  list->entries = grown;
  list->count++;
  object->flags_b &= uint8_t(~FB_RESOLVED);
  return 1;
}

}  // namespace qx
