// Moving between the fields of an entry form: the field move with its key-field lookup,
// validation and hooks (message 144), the next and previous enterable field, the next and
// previous field keys (52, 115) with the hand-over of the focus past the last field, and the
// validation of one field or of the page.
#include "lib/errstat.h"
#include "ui/entry.h"
#include "ui/image.h"
#include "ui/msgutil.h"
#include "ui/pagehook.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

constexpr int LOOKUP_ERROR = 90;
enum : int { ENTER_HOOK = 198, EXIT_HOOK = 199, VALIDATE_HOOK = 200, KEY_CHANGED = 248,
             PAGE_CHANGE = 278, PAST_LAST = 277 };

bool alive(ENTRY_FORM_T* f, int id) { return still_alive(form_object(f), id); }

// The field window takes the field's high option word and check data; the field's text is
// then checked against the window's check kind. 1 when it passes.
bool window_check(ENTRY_FORM_T* f, const ENTRY_ITEM_T* e) {
  int image = form_object(f)->image;
  if (e->window > image_window_count(image)) return true;
  uint8_t* w = image_window_record(image, e->window);
  if (!w) return true;
  w[6] = uint8_t(e->entry_flags >> 16);
  w[7] = uint8_t(e->entry_flags >> 24);
  w[2] = uint8_t(e->check_data);
  w[3] = uint8_t(e->check_data >> 8);
  const char* text = e->item.mi_name ? e->item.mi_name : "";
  return entry_hooks.check_window_text(image_window_index(image, e->window), text) == 0;
}

}  // namespace

bool validate_field(ENTRY_FORM_T* f, int n, bool forced) {
  ENTRY_ITEM_T* e = entry_field(f, n);
  if (!e || validation_off(f)) return true;
  if (!forced && !variable_bound(e) && !file_in_play(f, e->file)) return true;
  int id = form_object(f)->id;
  if (e->window > 0 && !window_check(f, e)) return false;
  if (((e->entry_flags & EF_LOOKUP) && !file_holds_record(e)) || changed_key_field(e)) {
    set_error(LOOKUP_ERROR);
    return false;
  }
  int32_t answer = send_ints(form_object(f), VALIDATE_HOOK, e->validate_message, n);
  return answer == 0 || !alive(f, id);
}

void leave_key_field(ENTRY_FORM_T* f, int n) {
  ENTRY_ITEM_T* e = entry_field(f, n);
  if (!e || !changed_key_field(e) || validation_off(f)) return;
  f->pending_key = int16_t(n);
  send_ints(form_object(f), KEY_CHANGED, key_find_mode(e));
}

int next_enterable(ENTRY_FORM_T* f, int from, int step) {
  for (int n = from + step; n >= 0 && n < f->menu.item_count; n += step)
    if (field_enterable(entry_field(f, n))) return n;
  return -1;
}

int move_between_fields(ENTRY_FORM_T* f, int from, int to) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  int count = f->menu.item_count;
  // 1. The direction: a wrap to field 0 while a forward move is under way counts as forward.
  bool forward = to > from || (to == 0 && (f->menu.paint_flags & PF_FORWARD));
  f->menu.paint_flags &= uint8_t(~PF_FORWARD);
  if (!entry_field(f, to)) return from;
  // 2. Leaving the field.
  leave_key_field(f, from);
  if (!alive(f, id)) return from;
  if (forward && entry_field(f, from)) {
    if (!validate_field(f, from, false) || !alive(f, id)) return from;
    ENTRY_ITEM_T* e = entry_field(f, from);
    if (e && send_ints(o, EXIT_HOOK, e->exit_message, from)) return from;
    if (!alive(f, id)) return from;
  }
  // 3. The next enterable field from the target, in the move's direction.
  int target = to;
  while (target >= 0 && target < f->menu.item_count && !field_enterable(entry_field(f, target)))
    target += forward ? 1 : -1;
  if (target < 0 || target >= f->menu.item_count) return from;
  // 4. Moving forward: past the last field, off the page, and the fields passed validated.
  if (forward) {
    if (target < from && send_ints(o, PAST_LAST)) return from;
    FIELD_RANGE_T page = page_fields(f);
    if (target < page.first || target >= page.end) {
      target = send_ints(o, PAGE_CHANGE, from, target);
      if (!alive(f, id) || !entry_field(f, target)) return from;
    }
    for (int k = (from + 1) % count; k != target && k != from; k = (k + 1) % count) {
      if (!validate_field(f, k, false)) {
        target = k;
        break;
      }
      if (!alive(f, id)) return from;
    }
  }
  // 5. Entering the target.
  ENTRY_ITEM_T* t = entry_field(f, target);
  if (t && send_ints(o, ENTER_HOOK, t->enter_message, target)) return from;
  return target;
}

void next_field(ENTRY_FORM_T* f, bool forward) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  int current = current_index(&f->menu);
  int next = next_enterable(f, current, forward ? 1 : -1);
  if (next >= 0) {
    send_ints(o, 14, next);
    return;
  }
  if (forward) f->menu.paint_flags |= PF_FORWARD;
  FIELD_RANGE_T page = page_fields(f);
  bool single = page.end - page.first == 1;
  if (single && send_ints(o, forward ? 333 : 334, 2) == id) {
    leave_key_field(f, current);
    if (alive(f, id)) send_ints(o, 326, current);
    return;
  }
  send_ints(focus_object(), forward ? 209 : 210);
}

int validate_page(ENTRY_FORM_T* f) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  FIELD_RANGE_T page = page_fields(f);
  for (int n = page.first; n < page.end && alive(f, id); ++n) {
    if (validate_field(f, n, true)) continue;
    if (!alive(f, id)) return 1;
    int old = current_index(&f->menu);
    if (old != n) {
      if (ENTRY_ITEM_T* e = entry_field(f, old)) send_ints(o, EXIT_HOOK, e->exit_message, old);
      if (!alive(f, id)) return 1;
      send_ints(o, 274, n);
      if (!alive(f, id)) return 1;
      if (ENTRY_ITEM_T* e = entry_field(f, n)) send_ints(o, ENTER_HOOK, e->enter_message, n);
    }
    return 1;
  }
  return 0;
}

}  // namespace qx
