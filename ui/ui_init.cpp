// Start-up of the object system, the DESKTOP of each program and the end of a program.
#include "ui/ui_init.h"

#include <algorithm>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "ui/destroy.h"
#include "ui/dispstk.h"
#include "ui/focus.h"
#include "ui/image.h"
#include "ui/linkgrp.h"
#include "ui/virtimg.h"
#include "ui/handlers.h"
#include "ui/mouswait.h"
#include "ui/obj_time.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/palette.h"
#include "ui/trace.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx {

namespace {

// Brings the object system up once, gives each program a fresh DESKTOP, and tears both levels down
// again. ui_startup builds the class table first, then the object list and its NULL object,
// because record sizes come from the classes and create_object needs both. create_desktop then
// resets focus, event and display state around a new root object; ui_shutdown ends one program,
// while ui_release drops everything including the shared lists.
constexpr int CLIPBOARD_RECORD = 44;
constexpr int CLIPBOARD_ACCESS = 0x4001;

// The record the NULL object and every DESKTOP are copies of.
OBJECT_T desktop_template() {
  OBJECT_T t = {};
  t.label = DESKTOP_LABEL;
  t.id = DESKTOP_ID;
  t.cls = 1;
  t.flags_a = 0x60;
  t.flags_b = 0x41;
  t.flags_c = 0x01;
  return t;
}

OBJECT_T* copy_of_template(size_t bytes) {
  OBJECT_T* o = nullptr;
  if (!mem_alloc(&o, bytes)) return nullptr;
  // Clears the bytes beyond OBJECT_T too, which the template assignment does not reach, so fields
  // appended by larger kinds start at zero.
  std::memset(o, 0, bytes);
  *o = desktop_template();
  return o;
}

}  // namespace

char* edit_screen_line = nullptr;

int ui_startup() {
  switch_window_driver(0, 1);
  install_image_ops();
  install_state_parts();
  install_trace_state();
  CLASS_T* records = nullptr;
  if (!mem_alloc(&records, BUILTIN_CLASSES * sizeof(CLASS_T))) return 0;
  copy_builtin_classes(records);
  class_table = {BUILTIN_CLASSES, records};
  if (!mem_alloc(&obj_list.slots, OBJ_LIST_START * sizeof(OBJECT_T*))) return 0;
  // A slot never used is null, whereas a slot given back holds the NULL object's pointer; lookups
  // treat both as no object.
  std::fill(obj_list.slots, obj_list.slots + OBJ_LIST_START, nullptr);
  obj_list.capacity = OBJ_LIST_START;
  set_highest_object(0);
  apply_class_colours();
  OBJECT_T* null_obj = copy_of_template(kind_record_size(0));
  if (!null_obj) return 0;
  // Drops the template's shared label pointer so that the NULL object gets its own copy.
  null_obj->label = nullptr;
  if (!mem_strdup(&null_obj->label, "NULL")) internal_error("ui_init : 92 ( obj_list[0]->label != 0L )");
  null_obj->id = NULL_OBJECT_ID;
  null_obj->cls = 0;
  null_obj->flags_b = 0x05;
  // Must be in place before the CLIPBOARD is created: take_free_id compares slots with it, and a
  // failed create_object returns it while no DESKTOP exists.
  obj_list.slots[NULL_OBJECT_ID] = null_obj;
  ui_event = EVENT_STATE_T{};
  dispatch = DISPATCH_STATE_T{};
  // With the highest id still 0, this object takes id 1.
  OBJECT_T* clip = create_object(nullptr, CLIPBOARD_RECORD, 27, "CLIPBOARD", 0, 1, CLIPBOARD_ACCESS);
  if (clip == null_obj) return 0;
  clip->parent = null_obj;
  // The console was taken (and the mouse switched) before: the mouse-aware wait goes in now
  // and follows every later mouse switch.
  mouse_key_hooks = set_mouse_input_hooks;
  set_mouse_input_hooks(1);
  if (!edit_screen_line && !mem_alloc(&edit_screen_line, EDIT_SCREEN_LINE_SIZE)) return 0;
  return 1;
}

OBJECT_T* create_desktop() {
  // Asks the handler directly, since no DESKTOP can receive a send yet. A negative answer counts
  // as 0, and the class's own record size is the minimum.
  int size = mv_long(DESK_HANDLER(null_object(), 337, mv_int(1), mv_int(0)));
  OBJECT_T* desk = copy_of_template(std::max(size_t(std::max(size, 0)), kind_record_size(1)));
  if (!desk) return nullptr;
  if (!mem_alloc(&desk->keys, sizeof(KEY_BINDINGS_T))) {
    mem_free(&desk);
    return nullptr;
  }
  *desk->keys = KEY_BINDINGS_T{};
  obj_list.slots[DESKTOP_ID] = desk;
  set_highest_object(DESKTOP_ID);
  clear_display_stack();
  free_virtual_images();
  focus_ops.create_root_node(desk);
  // The press target becomes the new DESKTOP too: the old one is gone or, in a nested run,
  // the caller's.
  ui_event.focus = ui_event.ring_owner = ui_event.press_target = desk;
  ui_event.loop_depth = ui_event.exit_counter = 0;
  focus_state = FOCUS_STATE_T{};
  *ui_hooks.send_modifier = 0;
  reset_object_commands();
  // Sent last, so that the handler finds the DESKTOP registered, focused and with cleared state.
  send_message(desk, 219, mv_int(0), mv_int(0));
  return desk;
}

void ui_shutdown() {
  int command = ui_hooks.current_command();
  // Bypasses send_message, so no class mapping can divert 205, and runs while the program's own
  // classes are still in the table.
  default_message_handler(desktop_object(), 205, mv_int(0), mv_int(0));
  resize_class_table(BUILTIN_CLASSES);
  free_virtual_images();
  free_link_groups();
  free_page_counts();
  clear_display_stack();
  clear_timers();
  ui_hooks.set_current_command(command);
}

void ui_release() {
  if (mouse_key_hooks == set_mouse_input_hooks) mouse_key_hooks = nullptr;
  set_mouse_input_hooks(0);
  clear_timers();
  free_object_list();
  free_class_table();
  free_display_stack();
  free_virtual_images();
  free_link_groups();
  free_page_counts();
  // Also drops the focus, ring owner and press target pointers, whose objects have just been
  // released.
  ui_event = EVENT_STATE_T{};
  dispatch = DISPATCH_STATE_T{};
  focus_state = FOCUS_STATE_T{};
  obj_commands = OBJ_COMMAND_STATE_T{};
  mouse_wait_reset();
  mem_free(&edit_screen_line);
}

void ui_enter_hook() {}
void ui_leave_hook() {}

}  // namespace qx
