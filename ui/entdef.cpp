// The definition of an entry form's fields (command 1115): the item with its database field or
// variable, window, hook messages, object references and entry flags, which the field's
// window takes as its options; and the retry of object references written before their
// objects.
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/entry.h"
#include "ui/image.h"
#include "ui/objdef.h"
#include "ui/pagehook.h"
#include "ui/property.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

constexpr int NOT_A_FORM = 68;
constexpr int NEXT_FIELD_MESSAGE = 52;
// The list: L0 field, L1 window, L2 enter, L3 exit, L4 validate message, L5 object
// reference 1, L6 object reference 2, L7 and L8 the low and high words of the entry flags,
// L9 check data.
enum : int { L_FIELD, L_WINDOW, L_ENTER, L_EXIT, L_VALIDATE, L_REF1, L_REF2, L_FLAGS_LO,
             L_FLAGS_HI, L_CHECK };
constexpr uint32_t OWN_OPTION_BITS = 0x07;  // the window's own check kind and required bit

int32_t list_integer(int list, int b) {
  if (b >= ui_hooks.arg_list_count(list)) return 0;
  ui_hooks.arg_list_load(list, b, VT_INTEGER);
  return *ui_hooks.acc.integer;
}

// Resolves object reference b of the list: the id, or (unresolved) the list offset.
int16_t reference(int list, int b, ENTRY_ITEM_T* e, uint32_t resolved_bit, OBJECT_T* form) {
  int id = 0;
  if (b < ui_hooks.arg_list_count(list) && resolve_object_arg(list, b, &id)) {
    e->entry_flags |= resolved_bit;
    return int16_t(id);
  }
  e->entry_flags &= ~resolved_bit;
  if (b < ui_hooks.arg_list_count(list)) form->flags_b &= uint8_t(~FB_RESOLVED);
  else e->entry_flags |= resolved_bit;  // no reference given: nothing waits
  return b < ui_hooks.arg_list_count(list) ? int16_t(list) : 0;
}

// The field window takes the entry flags as its options, keeping its own check kind and
// required bit; bit 12 makes it a window of whole numbers.
void flags_to_window(int image, int window, uint32_t flags) {
  uint8_t* w = window > 0 && window <= image_window_count(image) ? image_window_record(image, window)
                                                                  : nullptr;
  if (!w) return;
  uint32_t own = w[winrec::OPTIONS] & OWN_OPTION_BITS;
  set_window_options(image, window, (flags & ~OWN_OPTION_BITS) | own, 2);
  if (flags & EF_NO_DECIMALS) w[winrec::TYPE] = 0;
}

}  // namespace

void next_entry_item(OBJECT_T* o, int list) {
  ENTRY_FORM_T* f = entry_form_of(o);
  if (!f) {
    set_error(NOT_A_FORM);
    return;
  }
  MENU_ITEM_T* item = take_next_item(o);
  if (!item) return;
  ENTRY_ITEM_T* e = as_entry(item);
  mem_free(&item->mi_name);
  if (!mem_strdup(&item->mi_name, "")) return;
  item->message = NEXT_FIELD_MESSAGE;
  item->value = 0;
  uint32_t flags = (uint32_t(list_integer(list, L_FLAGS_LO)) & 0xFFFF) |
                   uint32_t(list_integer(list, L_FLAGS_HI)) << 16;
  e->window = uint8_t(list_integer(list, L_WINDOW));
  e->enter_message = uint16_t(list_integer(list, L_ENTER));
  e->exit_message = uint16_t(list_integer(list, L_EXIT));
  e->validate_message = uint16_t(list_integer(list, L_VALIDATE));
  e->check_data = uint16_t(list_integer(list, L_CHECK));
  int file = 0, field = 0;
  if (flags & EF_VARIABLE) {
    file = (list >> 8) & 0xFF;
    field = list & 0xFF;
  } else {
    entry_hooks.list_field(list, L_FIELD, &file, &field);
  }
  e->file = uint8_t(file);
  e->field = uint8_t(field);
  e->entry_flags = flags;
  e->object_ref1 = reference(list, L_REF1, e, EF_REF1_RESOLVED, o);
  e->object_ref2 = reference(list, L_REF2, e, EF_REF2_RESOLVED, o);
  set_entry_flags(e, e->entry_flags);
  flags_to_window(o->image, e->window, flags);
}

int resolve_entry_refs(OBJECT_T* o) {
  ENTRY_FORM_T* f = entry_form_of(o);
  if (!f) return 0;
  int waiting = 0;
  struct { uint32_t bit; int arg; int16_t ENTRY_ITEM_T::*ref; } refs[] = {
      {EF_REF1_RESOLVED, L_REF1, &ENTRY_ITEM_T::object_ref1},
      {EF_REF2_RESOLVED, L_REF2, &ENTRY_ITEM_T::object_ref2},
  };
  for (MENU_ITEM_T* item = f->menu.first_item; item; item = item->next) {
    ENTRY_ITEM_T* e = as_entry(item);
    for (const auto& r : refs) {
      if (e->entry_flags & r.bit) continue;
      int id = 0;
      // A failed retry is counted again by the resolution; it was counted when written.
      obj_commands.unresolved--;
      if (resolve_object_arg(uint16_t(e->*r.ref), r.arg, &id)) {
        e->*r.ref = int16_t(id);
        e->entry_flags |= r.bit;
      } else {
        ++waiting;
      }
    }
  }
  return waiting;
}

}  // namespace qx
