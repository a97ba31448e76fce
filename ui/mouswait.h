// The mouse-aware wait that replaces the read-key operation of every screen driver: it blocks
// for a key, a mouse event or the next timer without using the processor, turns mouse
// events into the event codes of the event loop, and delivers them to the object under the
// pointer; also the default hit test of an object's image.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// Mouse event codes (the event loop's key 309 carries one): + 0 left, 1 right, 2 middle.
enum : int {
  MOUSE_RELEASE = 253,
  MOUSE_DOUBLE_PRESS = 256,
  MOUSE_PRESS = 259,
  MOUSE_MOVE = 262,
};
// The key of an empty poll in key-read mode 2.
constexpr int KEY_NONE_POLLED = 1024;

// The mouse state of the event loop: the last event code, the tick of the last single press.
struct MOUSE_WAIT_STATE_T {
  int last_code = 0;
  uint32_t single_press_tick = 0;
  uint8_t single_press_noted = 0;  // 0: no single press is remembered
};
extern MOUSE_WAIT_STATE_T mouse_wait;

// on (only when not yet on): the read-key operation of each of the six screen drivers is
// saved and replaced by wait_input_event; off (only when on): the saved ones come back.
// The mouse switch calls it (lib/mouse's mouse_key_hooks), with or without a mouse.
void set_mouse_input_hooks(int on);
int mouse_input_hooks_installed();
// The current driver's own read-key operation (the saved one while the hooks are in).
int base_wait_key();

// Waits for input: a waiting key is read through the current driver's own read-key operation
// and returned; a mouse event gives 309 with its code stored; the run stopping gives 259 (Esc);
// key-read mode 2 gives 1024 when nothing waits. Otherwise the screen is flushed and the
// process blocks until input arrives or the next timer is due, whose firing runs inside the
// wait. A change of the terminal's size resumes the wait.
int wait_input_event();

// The mouse event just read (mouse_wait.last_code) delivered: a release, double press or
// movement to the mouse-press target (a release then makes the focus object the target); a
// press to the object under the pointer by a walk of the display stack asking each object
// for a hit (message 206). Returns the receiver's answer.
MsgValue dispatch_mouse_event();

// The default handler's hit test of the object's image at the mouse cell for event `code`:
// the window number under the cell (its column offset to *column), -2 inside the page on no
// window, -1 for either when the activation mode is 1, -1 for an object without an image;
// outside the page -1 for a modal object, else 0.
int image_hit_test(OBJECT_T* object, int code, int* column);

// Forgets the mouse state (program ends, tests).
void mouse_wait_reset();

}  // namespace qx
