// Saving and restoring the object system's state around a nested program run: one record
// with every piece, allocated whole before anything changes.
#include "ui/uistate.h"

#include <cstring>

#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "ui/defmsg.h"
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/linkgrp.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/virtimg.h"

namespace qx {

// Swaps the object system's state out for a nested program and back in afterwards. save_ui_state
// makes its allocations first, then copies the globals into a record and resets them;
// restore_ui_state takes that record once and releases it. Ownership moves with the plain struct
// copies: the record holds the outer class table and display stack while the nested program works
// on new ones. Pieces of other modules go through ui_state_ops, whose sizes must not change
// between the two calls.
UI_STATE_OPS_T ui_state_ops;

namespace {

constexpr int PARTS = 5;

// The order here ties index i to parts[i] of the record, so save and restore must both go through
// this function. A new piece needs an entry here and a larger PARTS.
UI_STATE_PART_T* part(int i) {
  UI_STATE_PART_T* parts[PARTS] = {&ui_state_ops.timers, &ui_state_ops.rings,
                                   &ui_state_ops.commands, &ui_state_ops.trace,
                                   &ui_state_ops.data_sets};
  return parts[i];
}

}  // namespace

struct UI_STATE_T {
  OBJECT_T** objects;  // the object list's entries 0..highest
  int highest;
  DISPLAY_STACK_T display;
  char text_slots[2][PROGRAM_TEXT_SIZE];
  CLASS_TABLE_T classes;
  EVENT_STATE_T event;
  TEXT_WINDOW_T* current_window;
  uint16_t window_flags;
  int hold_count;
  uint8_t unresolved_ref, trace_on;
  VIRTUAL_IMAGES_T virtual_images;
  LINK_GROUPS_T link_groups;
  PAGE_COUNTS_T page_counts;
  // Indexed as in part(); an entry stays null when its piece has size 0.
  void* parts[PARTS];
  void* display_registers;
};

namespace {

// Frees the record and the buffers allocated for it. The objects, class records and display stack
// it refers to are not freed here, since they go back to the outer program.
void release_record(UI_STATE_T* r) {
  mem_free(&r->objects);
  for (void*& p : r->parts) mem_free(&p);
  mem_free(&r->display_registers);
  mem_free(&r);
}

// Zero bytes count as success and leave the pointer as it was, so an unused piece does not make
// the save fail.
bool alloc_copy(void** var, size_t bytes) { return bytes == 0 || mem_alloc(var, bytes); }

// The window is still one of the manager's (the nested program's windows are gone).
bool window_exists(const TEXT_WINDOW_T* w) {
  // Addresses are compared without reading through w, so w may point to a window that has already
  // been freed. A null w answers false.
  for (TEXT_WINDOW_T* x = textwin.top; x; x = x->below)
    if (x == w) return true;
  return false;
}

}  // namespace

UI_STATE_T* save_ui_state() {
  UI_STATE_T* r = nullptr;
  if (!mem_alloc(&r, sizeof(UI_STATE_T))) return nullptr;
  *r = UI_STATE_T{};
  CLASS_T* fresh = nullptr;
  // Ids start at 0, so a highest id of 5 needs 6 pointers.
  bool ok = alloc_copy(reinterpret_cast<void**>(&r->objects),
                       size_t(obj_list.highest + 1) * sizeof(OBJECT_T*)) &&
            mem_alloc(&fresh, BUILTIN_CLASSES * sizeof(CLASS_T)) &&
            alloc_copy(&r->display_registers, ui_pages.display_registers_size);
  for (int i = 0; ok && i < PARTS; ++i) ok = alloc_copy(&r->parts[i], part(i)->size);
  if (!ok) {
    mem_free(&fresh);
    release_record(r);
    return nullptr;
  }
  // The running program's objects, kept; the nested program starts with the CLIPBOARD.
  r->highest = obj_list.highest;
  std::memcpy(r->objects, obj_list.slots, size_t(r->highest + 1) * sizeof(OBJECT_T*));
  // Ids below DESKTOP_ID keep their slots, which is how the CLIPBOARD stays available to the
  // nested program. The saved highest id bounds the loop because the current one is lowered next.
  for (int id = DESKTOP_ID; id <= r->highest; ++id) obj_list.slots[id] = null_object();
  if (r->highest >= DESKTOP_ID) obj_list.slots[DESKTOP_ID] = nullptr;
  set_highest_object(r->highest < CLIPBOARD_ID ? r->highest : CLIPBOARD_ID);
  r->display = display_stack;
  // Overwritten without being freed, because the record now owns the old stack.
  display_stack = DISPLAY_STACK_T{};
  std::memcpy(r->text_slots, program_text_slot, sizeof r->text_slots);
  // A class table of the built-in classes with the colours and palettes now in force.
  r->classes = class_table;
  copy_builtin_classes(fresh);
  for (int i = 0; i < BUILTIN_CLASSES && i < class_table.count; ++i) {
    fresh[i].colour1 = class_table.records[i].colour1;
    fresh[i].colour2 = class_table.records[i].colour2;
    fresh[i].palette = class_table.records[i].palette;
  }
  // The old class records live on in r->classes, so nothing is freed here. The table takes over
  // `fresh`, which free_class_table handles at restore.
  class_table = {BUILTIN_CLASSES, fresh};
  r->event = ui_event;
  ui_event = EVENT_STATE_T{};
  r->current_window = textwin.current;
  r->window_flags = textwin.global_flags;
  r->hold_count = textwin.hold_count;
  r->unresolved_ref = dispatch.unresolved_ref;
  r->trace_on = dispatch.trace_on;
  dispatch.unresolved_ref = dispatch.trace_on = 0;
  r->virtual_images = take_virtual_images();
  r->link_groups = take_link_groups();
  r->page_counts = take_page_counts();
  for (int i = 0; i < PARTS; ++i)
    if (part(i)->size) part(i)->save(r->parts[i]);
  if (ui_pages.display_registers_size) ui_pages.save_display_registers(r->display_registers);
  ui_pages.clear_display_registers();
  return r;
}

void restore_ui_state(UI_STATE_T* r) {
  if (!r) return;
  for (int i = 0; i < PARTS; ++i)
    if (part(i)->size) part(i)->restore(r->parts[i]);
  // The nested program's table must go before the assignment, which would lose the last pointer to
  // it. The display stack below follows the same order.
  free_class_table();
  class_table = r->classes;
  ui_event = r->event;
  // The saved press target is replaced by the focus object.
  ui_event.press_target = ui_event.focus;
  textwin.global_flags = r->window_flags;
  textwin.hold_count = r->hold_count;
  if (window_exists(r->current_window)) select_text_window(r->current_window);
  std::memcpy(program_text_slot, r->text_slots, sizeof r->text_slots);
  OBJECT_T* free_mark = null_object();
  // Clears up to the nested program's highest id first. If it reached 40 and the outer program 25,
  // slots 26 to 40 would otherwise keep pointers to nested objects.
  for (int id = DESKTOP_ID; id <= obj_list.highest; ++id) obj_list.slots[id] = free_mark;
  for (int id = DESKTOP_ID; id <= r->highest && id < obj_list.capacity; ++id)
    obj_list.slots[id] = r->objects[id];
  set_highest_object(r->highest);
  free_display_stack();
  display_stack = r->display;
  put_back_virtual_images(r->virtual_images);
  put_back_link_groups(r->link_groups);
  put_back_page_counts(r->page_counts);
  dispatch.unresolved_ref = r->unresolved_ref;
  dispatch.trace_on = r->trace_on;
  if (ui_pages.display_registers_size) ui_pages.restore_display_registers(r->display_registers);
  release_record(r);
}

}  // namespace qx
