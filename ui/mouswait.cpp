// The mouse-aware wait, the mouse events of the event loop and their delivery. The wait never
// polls in a loop: it blocks in the platform's input pump with the next timer as its
// time-out, so an idle program uses no processor time.
#include "ui/mouswait.h"

#include <algorithm>

#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "platform/keydec.h"
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/keyread.h"
#include "ui/obj_time.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

// Waits for a key, mouse event or timer and passes mouse events on to objects. Once
// set_mouse_input_hooks has put wait_input_event into the driver table, a read-key call through
// that table ends there; a mouse event is stored in mouse_wait.last_code and reported as KN_MOUSE.
// dispatch_mouse_event must then run before the next wait overwrites that code. A press searches
// the display stack, while other events go to ui_event.press_target or, without one, to the focus
// object.
MOUSE_WAIT_STATE_T mouse_wait;

namespace {

int (*saved_wait_key[SCREEN_DRIVERS])() = {};
bool hooks_installed = false;

void hide_cursors() {
  mouse_hide();
  hide_hardware_cursor();
}

// The code of the mouse event just taken from the mouse layer; a press is a double press
// when it follows the last single press within the double-press interval.
int take_mouse_code() {
  int button = 0;
  int kind = mouse_get_event(&button);
  int code = MOUSE_RELEASE;
  if (kind == 1) {
    uint32_t now = timer_now();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5 is 10
    // ticks. A double press clears the note, so a third quick press counts as single again.
    if (!mouse_wait.single_press_noted ||
        int64_t(uint32_t(now - mouse_wait.single_press_tick)) >= ui_settings.double_click_ticks) {
      mouse_wait.single_press_noted = 1;
      mouse_wait.single_press_tick = now;
      code = MOUSE_PRESS;
    } else {
      mouse_wait.single_press_noted = 0;
      code = MOUSE_DOUBLE_PRESS;
    }
  } else if (kind == 3) {
    code = MOUSE_MOVE;
  }
  // Buttons 1, 2 and 3 add 0, 1 and 2, so a single press of button 3 gives 261.
  return code + std::clamp(button - 1, 0, 2);
}

// The topmost shown text window that contains the cell.
TEXT_WINDOW_T* window_at(int row, int col) {
  for (TEXT_WINDOW_T* w = textwin.top; w; w = w->below) {
    if (textwin_flags(w) & TW_HIDDEN) continue;
    if (row >= w->row && row < w->row + w->height && col >= w->col && col < w->col + w->width)
      return w;
  }
  return nullptr;
}

struct HIT_T {
  int answer;
  int16_t column;
};
HIT_T ask_hit(OBJECT_T* o, int code) {
  HIT_T h = {0, 0};
  h.answer = mv_long(send_message(o, 206, mv_out_word(&h.column), mv_int(code)));
  return h;
}

MsgValue deliver_press(int code) {
  int col = 0, row = 0;
  mouse_cell(&col, &row);
  TEXT_WINDOW_T* top = window_at(row, col);
  OBJECT_T* fallback = nullptr;
  int fallback_id = 0;
  bool whole_stack = true;
  for (int i = display_stack.count - 1; i >= 0; --i) {
    // Hit tests run handlers that may remove objects, so the index, the object and the fallback
    // are each checked again after them.
    if (i >= display_stack.count) continue;  // a hit test shortened the stack
    int id = display_stack.ids[i];
    OBJECT_T* o = id > 0 ? live_object(id) : nullptr;
    if (!o) continue;
    HIT_T hit = ask_hit(o, code);
    if (live_object(id) != o || hit.answer == 0) continue;
    if (fallback && live_object(fallback_id) != fallback) fallback = nullptr;
    if (hit.answer == -2) {
      // An object hit beside its windows is only remembered, and only if its text window is the
      // topmost one at the cell; an object lower in the stack may still have a real hit in that
      // same window.
      if (!fallback && o->window && o->window == top && activation_mode(o) == 0)
        fallback = o, fallback_id = id;
      continue;
    }
    whole_stack = false;
    // This answer ends the walk, so objects further down never see the press; a fallback found
    // earlier still gets it.
    if (hit.answer == -1) break;
    if (!fallback || o->window == fallback->window || hit.answer == -3)
      return send_message(o, code, mv_int(hit.answer), mv_int(hit.column));
    break;
  }
  if (fallback && live_object(fallback_id) != fallback) fallback = nullptr;
  if (whole_stack && !fallback) ui_event.press_target = desktop_object();
  // A press that hit no item window is forgotten, so the next one cannot become a double press.
  mouse_wait.single_press_noted = 0;
  if (!fallback) return mv_int(0);
  return send_message(fallback, code, mv_int(0), mv_int(0));
}

}  // namespace

void set_mouse_input_hooks(int on) {
  if (hooks_installed && screen_drivers[DRV_TERMINAL].wait_key != wait_input_event)
    hooks_installed = false;  // the table was reset under the hooks
  // Saving twice would store wait_input_event as a driver's own operation and lose the real one.
  if (on && !hooks_installed) {
    for (int d = 0; d < SCREEN_DRIVERS; ++d) {
      saved_wait_key[d] = screen_drivers[d].wait_key;
      screen_drivers[d].wait_key = wait_input_event;
    }
    hooks_installed = true;
  } else if (!on && hooks_installed) {
    for (int d = 0; d < SCREEN_DRIVERS; ++d)
      if (screen_drivers[d].wait_key == wait_input_event) screen_drivers[d].wait_key = saved_wait_key[d];
    hooks_installed = false;
  }
}

int mouse_input_hooks_installed() { return hooks_installed ? 1 : 0; }

int base_wait_key() {
  int d = std::clamp(screen.current, 0, SCREEN_DRIVERS - 1);
  int (*own)() = hooks_installed ? saved_wait_key[d] : screen_drivers[d].wait_key;
  // wait_input_event calls this function, so calling it back from here would recurse without end;
  // the console read stands in for it, and for a missing operation.
  return own && own != wait_input_event ? own() : console_wait_key();
}

int wait_input_event() {
  show_hardware_cursor();
  if (ui_event.loop_depth > 0) mouse_show();
  timers.last_activity = timer_now();
  for (;;) {
    if (console_key_waiting()) {
      hide_cursors();
      return base_wait_key();
    }
    if (mouse_event_flags()) break;
    // Keys and mouse events are taken before timers are checked, so pending input is not held up
    // by them.
    int stopping = timers.armed ? check_timers() : ui_hooks.run_stopping();
    if (stopping) {
      hide_cursors();
      return KN_ESC;
    }
    if (ui_event.key_read_mode == KEY_READ_POLL) {
      hide_cursors();
      return KEY_NONE_POLLED;
    }
    // Timer code may have brought input in already; blocking now would leave it waiting until the
    // next wake-up.
    if (console_key_waiting() || mouse_event_flags()) continue;  // came in during a timer
    plat::input_pump(timer_wait_ms());
  }
  mouse_hide();
  mouse_wait.last_code = take_mouse_code();
  hide_hardware_cursor();
  return KN_MOUSE;
}

MsgValue dispatch_mouse_event() {
  int code = mouse_wait.last_code;
  if (code >= MOUSE_PRESS && code < MOUSE_MOVE) return deliver_press(code);
  OBJECT_T* receiver = ui_event.press_target ? ui_event.press_target : focus_object();
  // The receiver is already chosen, so this release still goes to the old target and only later
  // events go to the focus object.
  if (code < MOUSE_DOUBLE_PRESS) ui_event.press_target = ui_event.focus;
  if (receiver == null_object()) return mv_int(0);
  int id = receiver->id;
  HIT_T hit = ask_hit(receiver, code);
  if (live_object(id) != receiver) return mv_int(0);
  return send_message(receiver, code, mv_int(hit.answer), mv_int(hit.column));
}

int image_hit_test(OBJECT_T* o, int, int* column) {
  *column = 0;
  if (!o->image) return -1;
  int mouse_col = 0, mouse_row = 0;
  mouse_cell(&mouse_col, &mouse_row);
  int hit = image_window_at(o, mouse_row, mouse_col, column);
  // For a modal object, -1 stops the walk in deliver_press, so a press outside it does not reach
  // the objects beneath.
  if (hit == 0) return (o->flags_b & FB_MODAL) ? -1 : 0;
  return activation_mode(o) == 1 ? -1 : hit;
}

void mouse_wait_reset() { mouse_wait = MOUSE_WAIT_STATE_T{}; }

}  // namespace qx
