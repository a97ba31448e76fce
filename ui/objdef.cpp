// The object commands' bookkeeping: the current-object stack and the resolution of object
// references written before their objects exist.
#include "ui/objdef.h"

#include "lib/errstat.h"
#include "ui/entry.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx {

// Keeps track of which object is current and which is being defined, and settles references to
// objects that did not exist when they were written. Creating pushes and ending pops, with the
// depth and the current id moved together. A failed resolve_object_arg raises the unresolved
// count; resolve_object_refs later revisits the objects whose FB_RESOLVED is clear, and the count
// falls as their references succeed.
OBJ_COMMAND_STATE_T obj_commands;

namespace {

constexpr int VT_INTEGER_TYPE = 3;
constexpr int REFERENCED_OBJECT_ARG = 1;  // a key binding's target, an item's object: L1

// Retries a reference whose argument list is at `list`; the counted failure is taken back,
// since the reference was counted when it was written.
bool retry(int list, int* id) {
  // With 3 waiting, a success leaves 2, while a failure goes to 4 inside resolve_object_arg and
  // back to 3 here.
  if (resolve_object_arg(list, REFERENCED_OBJECT_ARG, id)) {
    obj_commands.unresolved--;
    return true;
  }
  obj_commands.unresolved--;
  return false;
}

// The object's unresolved references tried again; the number still waiting.
int retry_references(OBJECT_T* o) {
  int waiting = 0;
  if (KEY_BINDINGS_T* keys = o->keys) {
    for (int i = 0; i < keys->count; ++i) {
      KEY_BINDING_T& e = keys->entries[i];
      // target is a list number until this flag is set and an object id afterwards, so the two
      // must change together.
      if (e.flags & KB_RESOLVED) continue;
      int id = 0;
      if (retry(e.target, &id)) {
        e.target = int16_t(id);
        e.flags |= KB_RESOLVED;
      } else {
        ++waiting;
      }
    }
  }
  if (MENU_OBJECT_T* m = menu_of(o)) {
    for (MENU_ITEM_T* item = m->first_item; item; item = item->next) {
      if (!(item->flags & MI_OBJECT) || (item->flags2 & MI2_RESOLVED)) continue;
      int id = 0;
      if (retry(int(item->value), &id)) {
        item->value = id;
        item->flags2 |= MI2_RESOLVED;
      } else {
        ++waiting;
      }
    }
    int base = object_base_class(o);
    if (base == 21 || base == 22) waiting += entry_form_hooks.resolve_entry_refs(o);
  }
  return waiting;
}

}  // namespace

ENTRY_FORM_HOOKS_T entry_form_hooks = {next_entry_item, resolve_entry_refs};

void reset_object_commands() {
  obj_commands = OBJ_COMMAND_STATE_T{};
  obj_commands.stack[0] = DESKTOP_ID;
  obj_commands.being_defined = DESKTOP_ID;
  *ui_hooks.current_object = DESKTOP_ID;
}

void push_current_object(int id) {
  OBJ_COMMAND_STATE_T& s = obj_commands;
  s.depth++;
  // Beyond the array only the depth grows, which keeps pushes and pops paired; pop_current_object
  // then finds the way back through the parent.
  if (s.depth < CURRENT_OBJECT_STACK) s.stack[s.depth] = int16_t(id);
  *ui_hooks.current_object = id;
}

void pop_current_object() {
  OBJ_COMMAND_STATE_T& s = obj_commands;
  if (s.depth <= 0) return;
  int32_t back;
  if (s.depth >= CURRENT_OBJECT_STACK) {
    OBJECT_T* ending = live_object(*ui_hooks.current_object);
    back = ending && ending->parent && ending->parent != null_object() ? ending->parent->id
                                                                       : int(DESKTOP_ID);
  } else {
    back = s.stack[s.depth - 1];
  }
  s.depth--;
  *ui_hooks.current_object = back;
  s.being_defined = back;
}

OBJECT_T* object_being_defined() {
  OBJECT_T* o = live_object(obj_commands.being_defined);
  return o ? o : desktop_object();
}

void set_object_being_defined(const OBJECT_T* object) {
  obj_commands.being_defined = object && object != null_object() ? object->id : int(DESKTOP_ID);
}

int resolve_object_arg(int list, int n, int* id) {
  // An error already pending makes the reference fail but stays pending; only an error raised by
  // this load is cleared, since a missing object just means trying again later.
  bool pending_before = error_pending();
  dispatch.unresolved_ref = 0;
  ui_hooks.arg_list_load(list, n, VT_INTEGER_TYPE);
  OBJECT_T* o = error_pending() ? nullptr : object_by_id(*ui_hooks.acc.integer);
  if ((error_pending() && !pending_before) || dispatch.unresolved_ref || !o) {
    if (!pending_before) clear_error();
    dispatch.unresolved_ref = 0;
    obj_commands.unresolved++;
    return 0;
  }
  *id = o == null_object() ? 0 : o->id;
  return 1;
}

void resolve_object_refs() {
  for (int id = 1; id <= obj_list.highest; ++id) {
    OBJECT_T* o = live_object(id);
    if (!o || (o->flags_b & FB_RESOLVED)) continue;
    // Set before the retry and only ever cleared afterwards, so a clear made during the retry is
    // not lost.
    o->flags_b |= FB_RESOLVED;
    // The references are loaded with their owner as the current object. The pop also makes the
    // previous current object the one being defined.
    push_current_object(id);
    int waiting = retry_references(o);
    pop_current_object();
    if (waiting && live_object(id) == o) o->flags_b &= uint8_t(~FB_RESOLVED);
  }
}

}  // namespace qx
