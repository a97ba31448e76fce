// The shared work of the object commands: objects, items, key bindings, classes and slots.
#include "ui/objcmd.h"

#include <cstdlib>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/objdef.h"
#include "ui/object.h"

namespace qx {

namespace {

// Turns operands already read into objects, items, key bindings and classes. objcmd_create makes
// its object both current and being defined; item calls then fill the object being defined, key
// calls bind to the current one, and objcmd_end_object sends the closing messages before it pops.
// A reference that can't be resolved yet keeps its argument list number for a later pass.
constexpr int CLASS_ERROR = 69;
constexpr int ENTRY_MENU_CLASS = 21;
constexpr uint32_t ENTRY_ITEM_FLAGS = 0x0C00;

}  // namespace

int objcmd_class_ok(int id) {
  if (class_in_use(id)) return 1;
  set_error(CLASS_ERROR);
  return 0;
}

CLASS_HANDLER objcmd_handler_of(int cls) {
  const CLASS_T* c = class_record(cls);
  return c && c->handler ? c->handler : NULL_HANDLER;
}

void objcmd_create(const char* name, int cls, int image, int slot, int access) {
  OBJECT_T* o = desktop_object();
  if (objcmd_class_ok(cls)) {
    // The size is needed before the object exists, so 337 goes to the DESKTOP with the class id as
    // its argument.
    int size = mv_long(objcmd_handler_of(cls)(desktop_object(), 337, mv_int(cls), mv_int(0)));
    o = create_object(current_object(), size, cls, name, image, slot, access);
  }
  set_object_being_defined(o);
  // Pushed even when the class was refused, so that the pop in objcmd_end_object still has its
  // partner.
  push_current_object(o->id);
}

MENU_ITEM_T* objcmd_next_item(const char* text, int message, const char* check) {
  MENU_ITEM_T* item = take_next_item(object_being_defined());
  if (!item) return nullptr;
  mem_free(&item->mi_name);
  if (!mem_strdup(&item->mi_name, text)) internal_error(check);
  item->message = uint16_t(message);
  item->value = 0;
  return item;
}

void objcmd_item(const char* text, int message, const char* check) {
  MENU_ITEM_T* item = objcmd_next_item(text, message, check);
  if (item && object_base_class(object_being_defined()) == ENTRY_MENU_CLASS)
    reinterpret_cast<ENTRY_ITEM_T*>(item)->entry_flags |= ENTRY_ITEM_FLAGS;
}

void objcmd_item_object(const char* text, int message, int list, const char* check) {
  MENU_ITEM_T* item = objcmd_next_item(text, message, check);
  if (!item) return;
  item->flags |= MI_OBJECT;
  int id = 0;
  if (resolve_object_arg(list, 1, &id)) {
    item->value = id;
    item->flags2 |= MI2_RESOLVED;
  } else {
    // Until it resolves, value holds the list number. The item's flag tells retry_references to
    // read it so, and the object's flag makes resolve_object_refs visit the object at all.
    item->value = intptr_t(list);
    item->flags2 &= uint8_t(~MI2_RESOLVED);
    object_being_defined()->flags_b &= uint8_t(~FB_RESOLVED);
  }
}

void objcmd_key(int message, int list, int key, int has_target, int local) {
  OBJECT_T* o = current_object();
  if (!add_key_binding(o, key, message, list, has_target, local)) return;
  int id = 0;
  if (has_target && resolve_object_arg(list, 1, &id)) {
    // Relies on add_key_binding putting the new binding at entry 0.
    o->keys->entries[0].target = int16_t(id);
    o->keys->entries[0].flags |= KB_RESOLVED;
  }
}

void objcmd_end_object(MsgValue (*send)(OBJECT_T*, int, MsgValue, MsgValue)) {
  OBJECT_T* o = object_being_defined();
  int id = o->id;
  send(o, 459, mv_int(0), mv_int(0));
  // The id was taken before 459 went out, so an object destroyed by that message is noticed here
  // without touching o.
  if (live_object(id) == o || o == desktop_object()) send(o, 49, mv_int(0), mv_int(0));
  pop_current_object();
}

int objcmd_class(CLASS_HANDLER handler, int parent, int colour1, int colour2) {
  int base = std::abs(parent);
  if (!objcmd_class_ok(base)) return 0;
  int id = create_class(handler, base, colour1, colour2, 0);
  if (id && parent < 0) id = subclass_in_place(id, base);
  return id;
}

void objcmd_slots(int cls, int slots) {
  if (objcmd_class_ok(cls)) class_table.records[cls].child_slots = uint8_t(slots);
}

}  // namespace qx
