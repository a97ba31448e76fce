// The mouse layer: the last mouse event filled by the driver's callback (here the terminal's
// mouse reports through the platform seam), the mouse switch that goes with the keyboard
// mode, the event and position readers, the cursor flags and the driver calls by number.
#pragma once
#include <cstdint>

namespace qx {

struct MOUSE_EVENT_T {
  uint16_t mask = 0;     // condition mask; 0 = no event
  uint16_t buttons = 0;  // 1 left, 2 right, 4 middle
  uint16_t x = 0, y = 0; // pixels; a cell is 8 x 8
};
extern MOUSE_EVENT_T last_mouse_event;

struct MOUSE_STATE_T {
  uint8_t detected = 0;
  uint8_t cursor_enabled = 0;
  uint8_t cursor_shown = 0;
  uint8_t exit_handler = 0;
  uint16_t buttons = 0, x = 0, y = 0;  // the pointer now (driver function 3)
};
extern MOUSE_STATE_T mouse_state;

// The object system's mouse-aware key hooks: installed (1) or removed (0) by mouse_switch.
// Null until the object system fills it.
extern void (*mouse_key_hooks)(int on);

// Non-zero when a mouse can report here.
int mouse_detect();

// on: with a mouse, the text cursor, the position (320, 96), the exit handler (once) and the
// callback for every event; off: the callback removed. Both: the key hooks.
void mouse_switch(int on);
// 0 in the tools that have no use for a mouse (QXSORT, QXINDEX): mouse_switch does nothing.
// Default 1.
extern uint8_t mouse_switch_enabled;

// Stores the event as the last one, except a movement with no button held.
void mouse_event_callback(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y);

// Takes and clears the last event: 1 press / 0 release with *button 1 left, 2 right,
// 3 middle; 3 a movement with a button held (*button = buttons / 2 + 1); 0 otherwise
// (*button 0 when there was no event).
int mouse_get_event(int* button);

// The last event's position in cells (x / 8, y / 8).
void mouse_cell(int* column, int* row);
// The last event's mask (0 = none).
int mouse_event_flags();

// The cursor is shown only when enabled and hidden only when shown.
void mouse_set_cursor_enabled(int flag);
void mouse_show();
void mouse_hide();

// Driver calls by function number. The terminal draws its own pointer and has no ranges,
// cursor shapes, light pen, ratio, exclusion area or speed threshold: those calls keep their
// values and change nothing else.
void mouse_status(int* buttons, int* x, int* y);             // 3
void mouse_set_position(int x, int y);                        // 4
void mouse_press_info(int button, int* count, int* x, int* y);    // 5
void mouse_release_info(int button, int* count, int* x, int* y);  // 6
void mouse_set_x_range(int low, int high);                    // 7
void mouse_set_y_range(int low, int high);                    // 8
void mouse_set_graphics_cursor(int hot_x, int hot_y, const void* masks);  // 9
void mouse_set_text_cursor(int kind, int screen_mask, int cursor_mask);   // 10
void mouse_motion(int* dx, int* dy);                          // 11
void mouse_set_handler(int mask, void (*handler)(uint16_t, uint16_t, uint16_t, uint16_t));  // 12
void mouse_light_pen(int on);                                 // 13, 14
void mouse_set_ratio(int x, int y);                           // 15
void mouse_exclude_area(int left, int top, int right, int bottom);  // 16
void mouse_set_speed_threshold(int speed);                    // 19

// Forgets all mouse state (tests).
void mouse_reset();

}  // namespace qx
