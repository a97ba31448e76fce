// Timers and timer_fire. A slot is advanced before its message goes out and is not fired
// again while that message is being delivered, so a method that waits for input itself (a
// message box) neither recurses into its own timer nor loses a re-arm of a once timer.
#include "ui/obj_time.h"

#include <climits>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "platform/clock.h"
#include "ui/image.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"

namespace qx {

TIMER_STATE_T timers;

namespace {

bool tick_before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
bool armed_mode(int mode) { return mode >= TIMER_ONCE && mode <= TIMER_IDLE; }

uint32_t interval_ticks(int32_t hundredths) {
  int64_t t = int64_t(hundredths) * 182 / 1000;
  if (t < 1) t = 1;
  if (t > INT32_MAX) t = INT32_MAX;
  return uint32_t(t);
}

// A fired message may have cleared or exchanged the list: the walk goes on only from a slot
// that is still in it.
bool slot_live(const TIMER_SLOT_T* slot) {
  for (const TIMER_SLOT_T* s = timers.head; s; s = s->next)
    if (s == slot) return true;
  return false;
}

void free_slots(TIMER_SLOT_T* head) {
  while (head) {
    TIMER_SLOT_T* next = head->next;
    mem_free(&head);
    head = next;
  }
}

// 1 while w is still a window of the window manager's stack.
bool window_open(const TEXT_WINDOW_T* w) {
  for (const TEXT_WINDOW_T* t = textwin.top; t; t = t->below)
    if (t == w) return true;
  return false;
}

}  // namespace

uint32_t timer_now() { return uint32_t(plat::clock_ticks()); }

int set_timer(int n, OBJECT_T* target, int message, int32_t interval, int mode) {
  if (n < 0 || n > timers.count) return 0;
  TIMER_SLOT_T* slot = nullptr;
  int number = timers.count;
  if (n > 0) {
    for (slot = timers.head; number > n; --number) slot = slot->next;
  } else {
    for (slot = timers.head; slot && slot->mode != TIMER_FREE; --number) slot = slot->next;
    if (!slot) {
      if (!mem_alloc(&slot, sizeof *slot)) internal_error("obj_time : 92 ( slot != 0L )");
      *slot = TIMER_SLOT_T{};
      slot->next = timers.head;
      timers.head = slot;
      number = ++timers.count;
    }
  }
  uint32_t now = timer_now();
  slot->target = target;
  slot->message = uint16_t(message);
  slot->mode = uint16_t(mode);
  if (mode != TIMER_FREE) {
    slot->interval = interval_ticks(interval);
    slot->due = now + slot->interval;
    if (mode != TIMER_OFF) timers.armed = 1;
  }
  timers.last_activity = now;
  return number;
}

int check_timers() {
  if (!timers.armed) return ui_hooks.run_stopping();
  uint32_t now = timer_now();
  for (TIMER_SLOT_T* slot = timers.head; slot;) {
    TIMER_SLOT_T* next = slot->next;
    if (armed_mode(slot->mode) && !slot->firing && tick_before(slot->due, now)) {
      bool idle_enough = uint32_t(now - timers.last_activity) >= slot->interval;
      bool fire = slot->mode != TIMER_IDLE || idle_enough;
      if (slot->mode == TIMER_ONCE) slot->mode = TIMER_OFF;
      else if (slot->mode == TIMER_IDLE) slot->due = now + slot->interval;
      else slot->due += slot->interval;
      if (fire && slot->target) {
        slot->firing = 1;
        timer_fire(slot->target, slot->message, mv_int(0), mv_int(0));
        if (!slot_live(slot)) break;
        slot->firing = 0;
        if (ui_hooks.run_stopping()) break;
        next = slot->next;
      }
    }
    slot = next;
  }
  return ui_hooks.run_stopping();
}

int timer_wait_ms() {
  if (!timers.armed) return -1;
  int64_t now_ms = plat::clock_ops().monotonic_ms();
  int64_t now_ticks = now_ms * 182 / 10000;
  uint32_t now = uint32_t(now_ticks);
  bool any = false;
  int32_t soonest = 0;
  for (const TIMER_SLOT_T* s = timers.head; s; s = s->next) {
    if (!armed_mode(s->mode) || s->firing) continue;
    int32_t d = int32_t(s->due - now);
    if (!any || d < soonest) soonest = d;
    any = true;
  }
  if (!any) return -1;
  if (soonest < 0) return 0;
  // The first millisecond of the tick after the due tick.
  int64_t wake_tick = now_ticks + soonest + 1;
  int64_t wake_ms = (wake_tick * 10000 + 181) / 182;
  int64_t wait = wake_ms - now_ms;
  return wait < 0 ? 0 : wait > INT_MAX ? INT_MAX : int(wait);
}

int any_timer_armed() {
  for (const TIMER_SLOT_T* s = timers.head; s; s = s->next)
    if (armed_mode(s->mode)) return 1;
  return 0;
}

void clear_timers() {
  free_slots(timers.head);
  timers = TIMER_STATE_T{};
}

TIMER_STATE_T* save_timers() {
  TIMER_STATE_T* copy = nullptr;
  if (!mem_alloc(&copy, sizeof *copy)) return nullptr;
  *copy = timers;
  timers = TIMER_STATE_T{};
  return copy;
}

void restore_timers(TIMER_STATE_T* copy) {
  clear_timers();
  if (copy) {
    timers = *copy;
    mem_free(&copy);
  }
  timers.last_activity = timer_now();
}

void timers_forget_object(const OBJECT_T* object) {
  for (TIMER_SLOT_T* s = timers.head; s; s = s->next) {
    if (s->target != object) continue;
    s->target = nullptr;
    if (armed_mode(s->mode)) s->mode = TIMER_OFF;
  }
}

MsgValue timer_fire(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  TEXT_WINDOW_T* window = current_text_window();
  int image = current_image();
  void* saved = ui_hooks.save_async_state();
  if (!saved) return mv_int(0);
  ui_event.async_send++;
  select_text_window(window_open(ui_event.async_window) ? ui_event.async_window : nullptr);
  // The answer is taken as an integer: a text answer would live in the accumulator that is
  // restored below.
  int32_t answer = mv_long(send_message(object, message, a1, a2));
  ui_event.async_send--;
  if (current_text_window() != window) select_text_window(window_open(window) ? window : nullptr);
  if (current_image() != image) select_image(image);
  ui_hooks.restore_async_state(saved);
  return mv_int(answer);
}

}  // namespace qx
