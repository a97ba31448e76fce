// ENTRY_HANDLER: the messages of entry forms, one row each; what no row answers goes to the
// menu (class kind 1) or list (kind 2) the form is built on.
#include "lib/errstat.h"
#include "ui/entry.h"
#include "ui/handlers.h"
#include "ui/image.h"
#include "ui/msgrows.h"
#include "ui/msgutil.h"
#include "ui/ui_class.h"
#include "ui/itempnt.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Turns a message number into a small answer function through a row table; these functions unpack
// the arguments, call the form routines, and in many cases pass the message on to the menu or list
// handler. Lookups, hooks and field changes are mostly sent to the form as messages of their own.
// Such a send can end the object, so several functions note its id beforehand and ask still_alive
// before they touch the form again. The pending key, the files in play and the paint flags carry
// state from one message to the next.
constexpr int KEY_DOWN_ARROW = 273;
// The option bits a window keeps from its own record when a field's entry flags are laid over it.
constexpr uint32_t OWN_OPTION_BITS = 0x07;
using ENTRY_ANSWER = MsgValue (*)(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2);

MsgValue zero() { return mv_int(0); }

// The menu or list the form is built on.
MsgValue base(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  if (object_kind(o) == KIND_LIST) return LIST_HANDLER(o, m, a1, a2);
  return MENU_HANDLER(o, m, a1, a2);
}

// 171-186, 297-300: the fields of field n; a set answers 0, so does a missing field.
MsgValue field_part(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  // Messages 185 and 186 carry the field number in the low half of a1; 185 uses the high half as
  // the on/off switch.
  ENTRY_ITEM_T* e = entry_field(f, (m == 185 || m == 186) ? mv_lo(a1) : mv_long(a1));
  if (!e) return zero();
  int32_t v = mv_long(a2);
  switch (m) {
    case 171: e->enter_message = uint16_t(v); break;
    case 172: return mv_int(e->enter_message);
    case 173: e->exit_message = uint16_t(v); break;
    case 174: return mv_int(e->exit_message);
    case 175: e->validate_message = uint16_t(v); break;
    case 176: return mv_int(e->validate_message);
    case 177: e->file = uint8_t(v); break;
    // For a variable-bound field the file and field bytes form an argument list number, so 178 and
    // 180 answer 0 instead of a false file or field.
    case 178: return mv_int(variable_bound(e) ? 0 : e->file);
    case 179: e->field = uint8_t(v); break;
    case 180: return mv_int(variable_bound(e) ? 0 : e->field);
    case 181: e->window = uint8_t(v); break;
    case 182: return mv_int(e->window);
    // Going through set_entry_flags keeps the item's program and disabled flags in step; storing
    // entry_flags directly would leave them stale.
    case 183: set_entry_flags(e, uint32_t(v)); break;
    case 184: return mv_int(int32_t(e->entry_flags));
    case 185:
    case 186: {
      // Bit numbers 0-15 name bits 0-15; one with a high nibble names bit 16 + its low nibble.
      int b = v & 0xFF;
      // For example, 3 gives bit 3, and 0x25 gives 16 + 5 = bit 21.
      uint32_t bit = 1u << (b < 16 ? b : 16 + (b & 0x0F));
      if (m == 186) return mv_int((e->entry_flags & bit) != 0);
      set_entry_flags(e, mv_hi(a1) ? e->entry_flags | bit : e->entry_flags & ~bit);
      break;
    }
    case 297: e->object_ref2 = int16_t(v); break;
    case 298: return mv_int(e->object_ref2);
    case 299: e->object_ref1 = int16_t(v); break;
    default: return mv_int(e->object_ref1);  // 300
  }
  return zero();
}

MsgValue page(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue) {
  // The value is cut to 16 bits, so -1 becomes 65535; as an offset, page_fields then clips it to
  // the item count.
  uint16_t v = uint16_t(mv_long(a1));
  switch (m) {
    case 233: f->menu.index_offset = v; return zero();
    case 234: return mv_int(f->menu.index_offset);
    case 235: f->menu.offset_switch = v; return zero();
    default: return mv_int(f->menu.offset_switch);  // 236
  }
}

// The menu or list is given the field that move_between_fields settled on, not the one asked for.
// A refused move comes back as the starting field, so the base handler then sees a move from a
// field to itself.
MsgValue move(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  int target = move_between_fields(f, mv_long(a1), mv_long(a2));
  if (!still_alive(o, id)) return mv_int(target);
  return base(f, m, a1, mv_int(target));
}

MsgValue next(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  if (!(form_object(f)->flags_b & FB_ITEMS_AS_FIELDS)) return base(f, m, a1, a2);
  next_field(f, m == 52);
  return zero();
}

MsgValue enterable(ENTRY_FORM_T* f, int m, MsgValue, MsgValue) {
  // The search starts beside the current field, so that field itself is never the answer.
  return mv_int(next_enterable(f, current_index(&f->menu), m == 271 ? 1 : -1));
}

// 328: the first or last enterable field of the page (a1 bit 1: of the whole form).
MsgValue first_or_last(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  if (!(o->flags_b & FB_ITEMS_AS_FIELDS) || mark_mode(&f->menu) == MARK_RADIO || !f->menu.current_item)
    return base(f, m, a1, a2);
  // Bit 0 picks the direction and bit 1 the range: 3 is the first enterable field of the whole
  // form, 0 the last one of the page.
  int how = mv_long(a1);
  FIELD_RANGE_T range = (how & 2) ? FIELD_RANGE_T{0, f->menu.item_count} : page_fields(f);
  int found = -1;
  if (how & 1) {
    for (int n = range.first; n < range.end && found < 0; ++n)
      if (field_enterable(entry_field(f, n))) found = n;
  } else {
    for (int n = range.end - 1; n >= range.first && found < 0; --n)
      if (field_enterable(entry_field(f, n))) found = n;
  }
  // The answer 1 tells that no field was enterable and the current field was left alone.
  if (found < 0) return mv_int(1);
  send_ints(o, 14, found);
  return zero();
}

// 55, 203: the field's window takes the entry flags and check data, the current position
// becomes the field's window, then the menu or list handles the key or the edit.
MsgValue key_or_edit(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  // A field is edited only once what went wrong last is shown: an error left pending would
  // stop every lookup of the form.
  if (m == 203 && error_pending()) ui_hooks.handle_pending_error();
  if (MENU_ITEM_T* item = f->menu.current_item) {
    ENTRY_ITEM_T* e = as_entry(item);
    int image = o->image;
    if (e->window > 0 && e->window <= image_window_count(image)) {
      uint8_t* w = image_window_record(image, e->window);
      uint32_t own = w ? (w[4] & OWN_OPTION_BITS) : 0;
      // With entry flags 0x25 and own bits 0x02 the window gets 0x20 | 0x02 = 0x22. The field's
      // low three bits are its key, lookup and shown-only flags, so they must not reach the window
      // as options.
      set_window_options(image, e->window, (e->entry_flags & ~OWN_OPTION_BITS) | own, 2);
      if (w) {
        // The check data is stored low byte first, the same layout window_check uses.
        w[2] = uint8_t(e->check_data);
        w[3] = uint8_t(e->check_data >> 8);
      }
      if (object_base_class(o) == 21) f->menu.current_position = e->window;
    }
  }
  // This is set before the base handler runs, so that a wrap from the last field to field 0 during
  // the key counts as a forward move and is validated; move_between_fields clears the flag again.
  if (m == 55 && mv_long(a1) == KEY_DOWN_ARROW) f->menu.paint_flags |= PF_FORWARD;
  return base(f, m, a1, a2);
}

MsgValue mouse(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  int window = mv_long(a1);
  if (window > 0) {
    // Windows count from 1 and fields from 0: with top field 4, window 3 is field 4 + 3 - 1 = 6. A
    // negative top index counts as 0.
    ENTRY_ITEM_T* e = entry_field(f, (top_index(&f->menu) < 0 ? 0 : top_index(&f->menu)) + window - 1);
    // A field that cannot be entered swallows the mouse message, so the menu or list does not see
    // it.
    if (e && !field_enterable(e)) return zero();
  }
  return base(f, m, a1, a2);
}

MsgValue activate(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  MsgValue answer = base(f, m, a1, a2);
  // A field is chosen only if the base handler answered 0 and the form is alive and really has the
  // focus.
  if (mv_long(answer) != 0 || !still_alive(o, id) || focus_object() != o) return answer;
  int from = current_index(&f->menu);
  // The current field is kept if it is enterable; otherwise the search goes forward only. With no
  // current field (-1) it begins at field 0.
  int found = field_enterable(entry_field(f, from)) ? from : next_enterable(f, from, 1);
  if (found >= 0) send_ints(o, 274, found);
  else send_ints(o, 52);
  return answer;
}

// Validation is off while the base handler runs, so field moves it causes neither validate nor
// start key lookups. Afterwards only the earlier state of that one bit is put back: a form
// switched off by message 331 stays off, and changes the base handler made to other paint flags
// survive.
MsgValue deactivate(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  uint8_t was = f->menu.paint_flags & PF_NO_VALIDATE;
  f->menu.paint_flags |= PF_NO_VALIDATE;
  MsgValue answer = base(f, m, a1, a2);
  if (still_alive(o, id)) f->menu.paint_flags = uint8_t((f->menu.paint_flags & ~PF_NO_VALIDATE) | was);
  return answer;
}

MsgValue take_focus(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  MsgValue answer = base(f, m, a1, a2);
  if (mv_long(answer) != 0 || !still_alive(o, id)) return answer;
  int n = current_index(&f->menu);
  // The enter hook runs after the base handler has accepted the focus, and its answer becomes the
  // answer of the whole message.
  if (ENTRY_ITEM_T* e = entry_field(f, n)) return mv_int(send_ints(o, 198, e->enter_message, n));
  return answer;
}

MsgValue leave_focus(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  // A forward mark left over from an earlier key would make a later move to field 0 count as
  // forward.
  f->menu.paint_flags &= uint8_t(~PF_FORWARD);
  int n = current_index(&f->menu);
  int32_t refused = 0;
  // The lookup has to come before the validation, because validate_field rejects a key field that
  // is still marked as changed.
  leave_key_field(f, n);
  if (still_alive(o, id) && entry_field(f, n)) {
    // The exit hook runs only for a field that passed validation.
    if (!validate_field(f, n, false)) {
      refused = 1;
    } else if (still_alive(o, id)) {
      if (ENTRY_ITEM_T* e = entry_field(f, n)) refused = send_ints(o, 199, e->exit_message, n);
    }
  }
  if (!still_alive(o, id)) return mv_int(refused);
  // The base handler runs even after a refusal; the OR makes the answer non-zero if either side
  // objects.
  return mv_int(mv_long(base(f, m, a1, a2)) | refused);
}

MsgValue validate(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue) {
  // The sense is turned round: validate_field is true for a valid field, while the message answers
  // 0 for one.
  return mv_int(validate_field(f, mv_long(a1), true) ? 0 : 1);
}

MsgValue validation_switch(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue) {
  if (m == 332) return mv_int(validation_off(f) ? 0 : 1);
  // An argument of 0 sets the suppressing bit, so the message's value means "validation on", as
  // does the answer of 332.
  if (mv_long(a1) == 0) f->menu.paint_flags |= PF_NO_VALIDATE;
  else f->menu.paint_flags &= uint8_t(~PF_NO_VALIDATE);
  return zero();
}

MsgValue save(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue a2) {
  write_back(f, mv_long(a1), mv_long(a2));
  return zero();
}

MsgValue find(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  bool found = look_up_record(f, mv_long(a1), m == 189, mv_long(a2)) != 0;
  // Only 248 shows the record by itself after a find. The first argument 0 makes message 190 keep
  // the files in play that the lookup has just set.
  if (m == 248 && found && still_alive(o, id)) send_ints(o, 190, 0, 0);
  return zero();
}

MsgValue show(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue a2) {
  // A file in a1 replaces the set of files in play before showing. With a2 set all fields are
  // shown, so the set is not needed and stays as it was.
  if (mv_long(a1) != 0 && mv_long(a2) == 0) play_related_files(f, mv_long(a1));
  show_record(f, mv_long(a2) != 0);
  return zero();
}

MsgValue clear(ENTRY_FORM_T* f, int m, MsgValue, MsgValue) {
  clear_fields(f, m == 196);
  return zero();
}

MsgValue validate_all(ENTRY_FORM_T* f, int, MsgValue, MsgValue) { return mv_int(validate_page(f)); }

MsgValue hook(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue a2) {
  return mv_int(form_hook(f, mv_long(a1), mv_long(a2)));
}

MsgValue in_play(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue a2) {
  // A non-zero a2 makes this more than a question: the form's files in play are replaced by those
  // related to that file before a1 is tested.
  if (mv_long(a2) != 0) play_related_files(f, mv_long(a2));
  return mv_int(file_in_play(f, mv_long(a1)) ? 1 : 0);
}

// move_between_fields goes to whichever field is answered here, so returning a2 leaves its target
// unchanged.
MsgValue page_change(ENTRY_FORM_T*, int, MsgValue, MsgValue a2) { return a2; }
// Zero lets the move wrap; a non-zero answer would keep it on the starting field.
MsgValue past_last(ENTRY_FORM_T*, int, MsgValue, MsgValue) { return zero(); }

// 397-403: forms of several records, k fields each (k = the page's field count).
MsgValue records(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue) {
  int k = fields_per_record(f);
  // An empty page has no records, and k is a divisor below.
  if (k <= 0) return zero();
  MENU_OBJECT_T* menu = &f->menu;
  int top = top_index(menu) < 0 ? 0 : top_index(menu);
  int last_visible = top + page_size(menu) - 1;
  // The last page may be only partly filled, so the last visible field is held to the last item,
  // and to 0 for an empty form.
  if (last_visible >= menu->item_count) last_visible = menu->item_count - 1;
  if (last_visible < 0) last_visible = 0;
  switch (m) {
    // With 4 fields per record, record 2 starts at field 2 * 4 = 8; in the other direction, field
    // 10 gives record 10 / 4 = 2.
    case 397: return mv_int(mv_long(a1) * k);
    case 398: return mv_int((current_index(menu) < 0 ? 0 : current_index(menu)) / k);
    case 399: return mv_int(top / k);
    case 400: return mv_int(last_visible);
    case 401: return mv_int(last_visible / k);
    case 402: return mv_int(menu->item_count / k);
    // Only whole records count: 11 windows with 4 fields each give 2.
    default: return mv_int(image_window_count(form_object(f)->image) / k);  // 403
  }
}

MsgValue pending(ENTRY_FORM_T* f, int, MsgValue, MsgValue) { return mv_int(f->pending_key); }

MsgValue path(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue a2) {
  play_path_files(f, mv_long(a1), mv_long(a2));
  return zero();
}

MsgValue clear_and_show(ENTRY_FORM_T* f, int, MsgValue a1, MsgValue) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  // The value 3 only clears, with the full clear of 196; other values clear with 191 and then show
  // the record again for the files already in play.
  if (mv_long(a1) == 3) {
    send_ints(o, 196, 1);
    return zero();
  }
  send_ints(o, 191, 1);
  if (still_alive(o, id)) send_ints(o, 190, 0);
  return zero();
}

MsgValue construct(ENTRY_FORM_T* f, int m, MsgValue a1, MsgValue a2) {
  // The mark must be set explicitly, since a zero would name field 0 as a pending key.
  f->pending_key = NO_PENDING_KEY;
  clear_files_in_play(f);
  return base(f, m, a1, a2);
}

struct ENTRY_ROW_T {
  int message;
  ENTRY_ANSWER answer;
};
// Functions that serve several messages tell them apart by number, and field_part, page and
// records treat an unlisted one as their last case. A message added to their rows therefore needs
// its own case too.
const ENTRY_ROW_T entry_rows[] = {
    {171, field_part}, {172, field_part}, {173, field_part}, {174, field_part},
    {175, field_part}, {176, field_part}, {177, field_part}, {178, field_part},
    {179, field_part}, {180, field_part}, {181, field_part}, {182, field_part},
    {183, field_part}, {184, field_part}, {185, field_part}, {186, field_part},
    {297, field_part}, {298, field_part}, {299, field_part}, {300, field_part},
    {233, page}, {234, page}, {235, page}, {236, page},
    {144, move},                                  // field move with validation
    {52, next}, {115, next},                      // next / previous field
    {271, enterable}, {272, enterable},
    {328, first_or_last},
    {55, key_or_edit}, {203, key_or_edit},
    {253, mouse}, {256, mouse}, {259, mouse}, {262, mouse},
    {117, activate}, {119, deactivate}, {282, take_focus}, {283, leave_focus},
    {326, validate}, {331, validation_switch}, {332, validation_switch},
    {187, save}, {188, find}, {189, find}, {248, find},
    {190, show}, {191, clear}, {196, clear}, {192, validate_all},
    {198, hook}, {199, hook}, {200, hook},
    {211, in_play}, {277, past_last}, {278, page_change},
    {397, records}, {398, records}, {399, records}, {400, records}, {401, records},
    {402, records}, {403, records},
    {448, pending}, {453, path}, {454, clear_and_show},
    {219, construct},
};

}  // namespace

MsgValue ENTRY_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // The lookup is built from the rows once, at the first message, and shared by all forms.
  static const MESSAGE_ROWS_T<ENTRY_ANSWER> rows(entry_rows);
  ENTRY_FORM_T* f = entry_form_of(o);
  // An object whose base class is not 21 or 22 has no form state to work on, so its kind alone
  // picks the handler.
  if (!f) {
    if (object_kind(o) == KIND_LIST) return LIST_HANDLER(o, m, a1, a2);
    return MENU_HANDLER(o, m, a1, a2);
  }
  if (ENTRY_ANSWER answer = rows.find(m)) return answer(f, m, a1, a2);
  return base(f, m, a1, a2);
}

}  // namespace qx
