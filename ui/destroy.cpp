// Destroying objects: 204 releases one object (its children move to its parent), 205 tears
// the desktop down deepest first; the focus state never keeps a destroyed object.
#include "ui/destroy.h"

#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "ui/bcast.h"
#include "ui/children.h"
#include "ui/defmsg.h"
#include "ui/item.h"
#include "ui/obj_time.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uiops.h"

namespace qx {

char DESKTOP_LABEL[] = "DESKTOP";
void (*destroy_object_hook)(OBJECT_T* o) = nullptr;

namespace {

constexpr int WHOLE_DESKTOP = 2;  // 204's argument while the desktop is torn down

// The objects whose 204 is running: a second 204 to one of them (from a method it runs)
// does nothing, so that no record is released twice.
struct DESTROYING_T {
  const OBJECT_T* object;
  DESTROYING_T* outer;
};
DESTROYING_T* destroying = nullptr;

bool being_destroyed(const OBJECT_T* o) {
  for (DESTROYING_T* d = destroying; d; d = d->outer)
    if (d->object == o) return true;
  return false;
}

// The focus state lets go of an object that is going away.
void forget_in_focus_state(OBJECT_T* o, OBJECT_T* desk) {
  OBJECT_T* successor = o == desk ? nullptr : desk;
  if (ui_event.focus == o) ui_event.focus = successor;
  if (ui_event.ring_owner == o) ui_event.ring_owner = successor;
  if (ui_event.press_target == o) ui_event.press_target = ui_event.focus;
  if (o->window && ui_event.async_window == o->window) ui_event.async_window = nullptr;
}

void release_key_bindings(OBJECT_T* o) {
  if (!o->keys) return;
  mem_free(&o->keys->entries);
  mem_free(&o->keys);
}

MsgValue destroy(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  int how = mv_long(a1);
  OBJECT_T* desk = desktop_object();
  bool is_desk = self == desk && desk != null_object();
  if (self->id == CLIPBOARD_ID || self == null_object()) return mv_int(0);
  if ((is_desk && how != WHOLE_DESKTOP) || being_destroyed(self)) return mv_int(0);
  DESTROYING_T mark = {self, destroying};
  destroying = &mark;
  if (ui_event.focus == self && how != WHOLE_DESKTOP) {
    set_activation_mode(self, 3);
    send_message(self, 119, mv_int(0), mv_int(0));
  }
  if (destroy_object_hook) destroy_object_hook(self);
  release_properties(self);
  timers_forget_object(self);
  focus_ops.leave_ring(self);
  forget_in_focus_state(self, desk);
  image_ops.display_stack_remove(self, 0);
  if (TEXT_WINDOW_T* w = self->window) {
    if (how) textwin_set_flags(w, textwin_flags(w) | TW_DEFERRED);  // no repaint of what it covered
    if (self->image == 0) close_text_window(w);
    else image_ops.hide_object_image(self);
    self->window = nullptr;
  }
  CLASS_T* c = class_record(self->cls);
  if (c && (c->kind_flags & CLASS_PRIVATE) && self->cls >= BUILTIN_CLASSES) {
    mem_free(&c->messages);
    c->used = 0;
    c->capacity = 0;
  }
  obj_list.slots[self->id] = is_desk ? nullptr : null_object();
  self->cls = 0;
  for (int s = 1; self->children && s <= self->children->highest; ++s) {
    int id = self->children->entries()[s - 1].id;
    OBJECT_T* child = id > 0 ? live_object(id) : nullptr;
    if (child && child->parent == self) reparent_object(child, self->parent);
  }
  free_child_table(self);
  leave_parent_table(self);
  destroying = mark.outer;
  release_object_record(self);
  return mv_int(0);
}

MsgValue tear_down(OBJECT_T*, int, MsgValue, MsgValue) {
  OBJECT_T* desk = desktop_object();
  if (desk != null_object()) {
    ui_event.focus = ui_event.ring_owner = desk;
    destroy_descendants(desk);
  }
  // Objects moved out of the desktop's tree end with the program too: their classes go.
  for (int id = DESKTOP_ID + 1; id <= obj_list.highest; ++id) {
    OBJECT_T* o = live_object(id);
    if (!o) continue;
    destroy_descendants(o);
    if (live_object(id) == o) send_message(o, 204, mv_int(1), mv_int(0));
  }
  if (desk == null_object()) return mv_int(0);
  focus_ops.free_focus_node(desk);
  send_message(desk, 204, mv_int(WHOLE_DESKTOP), mv_int(0));
  obj_list.slots[DESKTOP_ID] = nullptr;
  return mv_int(0);
}

}  // namespace

void release_object_record(OBJECT_T* o) {
  release_items(o);
  release_properties(o);
  free_child_table(o);
  release_key_bindings(o);
  if (o->label != DESKTOP_LABEL) mem_free(&o->label);
  mem_free(&o);
}

void destroy_descendants(OBJECT_T* o) {
  broadcast_to_children(o, 204, mv_int(1), mv_int(0), BC_RECURSE_BEFORE);
}

const DEF_ROW_T destroy_rows[] = {
    {204, destroy},
    {205, tear_down},
    {-1, nullptr},
};

}  // namespace qx
