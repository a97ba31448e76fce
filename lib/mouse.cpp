// The mouse layer: the last event, the switch, the readers and the driver calls, over the
// platform's mouse seam (xterm mouse reports).
#include "lib/mouse.h"

#include "platform/exits.h"
#include "platform/mouse.h"

namespace qx {

// Keeps what the platform's mouse reports say in three records that are read in different ways.
// mouse_switch registers on_report with the platform; each report then updates the pointer in
// mouse_state and the counters in driver, and goes on to mouse_event_callback, which may store it
// in last_mouse_event. That record holds a single event, so a newer stored one replaces an unread
// one. mouse_get_event takes the event, mouse_status reads the pointer, and the press, release and
// motion readers clear their sums as they report them.
MOUSE_EVENT_T last_mouse_event;
MOUSE_STATE_T mouse_state;
void (*mouse_key_hooks)(int on) = nullptr;

namespace {

struct DRIVER_VALUES_T {
  int x_low = 0, x_high = 639, y_low = 0, y_high = 199;
  int text_kind = 0, screen_mask = 0x77FF, cursor_mask = 0x7700;
  int ratio_x = 8, ratio_y = 16, speed = 64, light_pen = 0;
  // Index 0 is the left button, 1 the right, 2 the middle. Counts run since the last reading; the
  // positions are those of the latest press or release.
  int press_count[3] = {0, 0, 0}, release_count[3] = {0, 0, 0};
  int press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};
  int motion_x = 0, motion_y = 0;
} driver;

void mouse_exit() { plat::mouse_ops().set_callback(nullptr); }

// Every report reaches this first: the pointer's state, the counters, then the last event.
void on_report(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y) {
  // The movement is taken against the old position, so this must come before mouse_state.x and y
  // are overwritten: from x 320 to 328 adds 8.
  driver.motion_x += int(x) - int(mouse_state.x);
  driver.motion_y += int(y) - int(mouse_state.y);
  mouse_state.buttons = buttons;
  mouse_state.x = x;
  mouse_state.y = y;
  static const uint16_t press[3] = {2, 8, 32}, release[3] = {4, 16, 64};
  // Each bit is tested by itself, so a mask of 10 (2 + 8) counts a press for both the left and the
  // right button.
  for (int b = 0; b < 3; ++b) {
    if (mask & press[b]) ++driver.press_count[b], driver.press_x[b] = x, driver.press_y[b] = y;
    if (mask & release[b])
      ++driver.release_count[b], driver.release_x[b] = x, driver.release_y[b] = y;
  }
  mouse_event_callback(mask, buttons, x, y);
}

}  // namespace

int mouse_detect() { return plat::mouse_ops().detect(); }

uint8_t mouse_switch_enabled = 1;

void mouse_switch(int on) {
  if (!mouse_switch_enabled) return;
  if (mouse_detect()) {
    mouse_state.detected = 1;
    if (on) {
      mouse_set_text_cursor(0, 0x77FF, 0x7700);
      // Pixels: at 8 to a cell this is column 40, row 12.
      mouse_set_position(320, 96);
      mouse_set_ratio(15, 15);
      if (!mouse_state.exit_handler) mouse_state.exit_handler = 1;
      plat::add_exit_handler(mouse_exit);
      // The callback is in place before reporting is turned on, so the first report finds its
      // receiver.
      plat::mouse_ops().set_callback(on_report);
      plat::mouse_ops().set_reporting(1);
    } else {
      plat::mouse_ops().set_callback(nullptr);
      plat::mouse_ops().set_reporting(0);
    }
  }
  // Runs even when no mouse was detected; only mouse_switch_enabled at 0 keeps the hooks from
  // being called.
  if (mouse_key_hooks) mouse_key_hooks(on);
}

void mouse_event_callback(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y) {
  // The earlier event stays, so a click not yet read survives the pointer moving on. The pointer
  // and motion sums were already updated by on_report.
  if (mask == 1 && buttons == 0) return;  // a movement with nothing held is not stored
  last_mouse_event = {mask, buttons, x, y};
}

int mouse_get_event(int* button) {
  MOUSE_EVENT_T e = last_mouse_event;
  // Only the mask is cleared: the event cannot be taken twice, but mouse_cell still gives its
  // position afterwards.
  last_mouse_event.mask = 0;
  int b = 0, result = 0;
  // The cases match a single condition exactly; a combined mask falls to the default and counts
  // only if it holds the movement bit.
  switch (e.mask) {
    case 2: result = 1, b = 1; break;
    case 4: result = 0, b = 1; break;
    case 8: result = 1, b = 2; break;
    case 16: result = 0, b = 2; break;
    case 32: result = 1, b = 3; break;
    case 64: result = 0, b = 3; break;
    default:
      // Buttons 1, 2 and 4 give 1, 2 and 3; left and right held together (3) give 2.
      if (e.mask & 1) result = 3, b = e.buttons / 2 + 1;
      break;
  }
  if (button) *button = b;
  return result;
}

void mouse_cell(int* column, int* row) {
  if (column) *column = last_mouse_event.x / 8;
  if (row) *row = last_mouse_event.y / 8;
}

int mouse_event_flags() { return last_mouse_event.mask; }

void mouse_set_cursor_enabled(int flag) {
  mouse_state.cursor_enabled = flag ? 1 : 0;
  // Disabling also hides the cursor; enabling does not show it, which takes a mouse_show call
  // afterwards.
  if (!flag) mouse_hide();
}
void mouse_show() {
  if (mouse_state.cursor_enabled && !mouse_state.cursor_shown) mouse_state.cursor_shown = 1;
}
void mouse_hide() {
  if (mouse_state.cursor_shown) mouse_state.cursor_shown = 0;
}

void mouse_status(int* buttons, int* x, int* y) {
  if (buttons) *buttons = mouse_state.buttons;
  if (x) *x = mouse_state.x;
  if (y) *y = mouse_state.y;
}

void mouse_set_position(int x, int y) {
  mouse_state.x = uint16_t(x);
  mouse_state.y = uint16_t(y);
  // The last event moves along, so mouse_cell agrees with mouse_status. Its mask is untouched, so
  // no event appears, and the jump is not added to the motion sums.
  last_mouse_event.x = uint16_t(x);
  last_mouse_event.y = uint16_t(y);
}

static void info(int* counts, int* xs, int* ys, int button, int* count, int* x, int* y) {
  // A button number outside 0 to 2 reads the left button.
  int b = button >= 0 && button < 3 ? button : 0;
  if (count) *count = counts[b];
  if (x) *x = xs[b];
  if (y) *y = ys[b];
  // Cleared even when the caller passed no count pointer; the position stays for the next call.
  counts[b] = 0;
}
void mouse_press_info(int button, int* count, int* x, int* y) {
  info(driver.press_count, driver.press_x, driver.press_y, button, count, x, y);
}
void mouse_release_info(int button, int* count, int* x, int* y) {
  info(driver.release_count, driver.release_x, driver.release_y, button, count, x, y);
}
void mouse_set_x_range(int low, int high) { driver.x_low = low, driver.x_high = high; }
void mouse_set_y_range(int low, int high) { driver.y_low = low, driver.y_high = high; }
void mouse_set_graphics_cursor(int, int, const void*) {}
void mouse_set_text_cursor(int kind, int screen_mask, int cursor_mask) {
  driver.text_kind = kind, driver.screen_mask = screen_mask, driver.cursor_mask = cursor_mask;
}
void mouse_motion(int* dx, int* dy) {
  if (dx) *dx = driver.motion_x;
  if (dy) *dy = driver.motion_y;
  driver.motion_x = driver.motion_y = 0;
}
void mouse_set_handler(int mask, void (*handler)(uint16_t, uint16_t, uint16_t, uint16_t)) {
  (void)handler;
  plat::mouse_ops().set_callback(mask ? on_report : nullptr);
}
void mouse_light_pen(int on) { driver.light_pen = on; }
void mouse_set_ratio(int x, int y) { driver.ratio_x = x, driver.ratio_y = y; }
void mouse_exclude_area(int, int, int, int) {}
void mouse_set_speed_threshold(int speed) { driver.speed = speed; }

// Clears the three records only: the platform callback, the key hooks and mouse_switch_enabled
// stay as they are.
void mouse_reset() {
  last_mouse_event = {};
  mouse_state = {};
  driver = {};
}

}  // namespace qx
