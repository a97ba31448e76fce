// The event loop's global state that every object's behaviour touches: the focus object,
// the current focus-ring owner and the mouse-press target, the exit counter of the innermost
// loop, the last key read, the key-read mode, and the base window of asynchronous sends.
#pragma once

namespace qx {

struct OBJECT_T;
struct TEXT_WINDOW_T;

struct EVENT_STATE_T {
  OBJECT_T* focus = nullptr;
  OBJECT_T* ring_owner = nullptr;
  OBJECT_T* press_target = nullptr;
  int loop_depth = 0;
  int exit_counter = 0;   // loops still to end
  int last_key = 0;
  int key_read_mode = 0;  // 0 plain, 1 ask the focus object (message 150), 2 polling
  TEXT_WINDOW_T* async_window = nullptr;  // message 270
  int async_send = 0;     // timer_fire is delivering a message
};
extern EVENT_STATE_T ui_event;

// The focus object, or the NULL object while there is none.
OBJECT_T* focus_object();

}  // namespace qx
