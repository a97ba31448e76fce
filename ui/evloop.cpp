// The event loop and activate_and_run.
#include "ui/evloop.h"

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/textwin.h"
#include "ui/item.h"
#include "ui/keybind.h"
#include "ui/keyread.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Runs the input loop and the modal activation built on it; both talk to objects through numbered
// messages, whose answer comes back as an integer. Each turn takes a key from the focus object's
// in-place item editor or from the key reader, then dispatches it to whichever object holds the
// focus by then. A nonzero answer ends the loop. Loops can nest, and they share the depth and the
// exit counter in ui_event.
int ask(OBJECT_T* o, int m, int a1 = 0) { return mv_long(send_message(o, m, mv_int(a1), mv_int(0))); }
bool stopping() { return ui_hooks.run_stopping() != 0; }

// The focus object edits its current item in place instead of reading a key.
bool edits_item_in_place(OBJECT_T* f) {
  MENU_OBJECT_T* m = menu_of(f);
  return m && m->current_item && (m->current_item->flags & MI_EDIT);
}

}  // namespace

int32_t ui_event_loop() {
  ui_event.loop_depth++;
  int holds = 0;
  release_screen_updates(&holds);
  int32_t result = 0;
  do {
    OBJECT_T* f = focus_object();
    if (is_desktop(f) || f == null_object()) {
      result = 1;
    } else {
      int key;
      if (edits_item_in_place(f)) {
        key = ask(f, 203);
      } else {
        if (error_pending()) ui_hooks.handle_pending_error();
        ask(focus_object(), 213, 1);
        key = get_key_event();
        ask(focus_object(), 213, 0);
      }
      if (key != KN_MOUSE) clear_error_line();
      ui_event.last_key = key;
      if (!stopping()) result = mv_long(dispatch_key(focus_object(), key));
    }
    // Each loop that ends here takes one off the counter: a 2 set inside a nested loop ends that
    // loop and then the one around it, a result of 0 becoming 1.
    if (ui_event.exit_counter) {
      if (result == 0) result = 1;
      ui_event.exit_counter--;
      break;
    }
  } while (result == 0 && !stopping());
  restore_screen_updates(holds);
  if (--ui_event.loop_depth == 0) mouse_hide();
  return result;
}

int32_t activate_and_run(OBJECT_T* object, int mode) {
  int id = object->id;
  bool had_node = ask(object, 1) != 0;
  // The message may have destroyed the object, so the id read beforehand is checked before the
  // pointer is used again.
  if (live_object(id) != object) return 0;
  OBJECT_T* previous = nullptr;
  int previous_id = 0;
  bool as_group = (object->flags_b & FB_FOCUS_GROUP) || mode == 1;
  if (!had_node || object != ui_event.focus) {
    if (had_node) {
      previous = ui_event.focus;
      previous_id = previous ? previous->id : 0;
    }
    int m = as_group ? 118 : 117;
    if (object->flags_b & FB_ON_DEMAND) m = as_group ? 291 : 290;
    if (ask(object, m)) return 0;
    if (live_object(id) != object) return 0;
  }
  // The earlier flag is kept because the object may already be modal in an outer run, which must
  // find it still set.
  uint8_t was_modal = object->flags_b & FB_MODAL;
  object->flags_b |= FB_MODAL;
  int32_t result = ui_event_loop();
  bool alive = live_object(id) == object;
  if (alive && !had_node) ask(object, as_group ? 120 : 119);
  if (previous && live_object(previous_id) == previous) ask(previous, 117);
  if (live_object(id) == object)
    object->flags_b = uint8_t((object->flags_b & ~FB_MODAL) | was_modal);
  return result;
}

}  // namespace qx
