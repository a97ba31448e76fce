// Timers: slots in a list whose head is the newest (numbered from 1 at the oldest), fired
// inside the input wait; the timer state saved and restored around nested runs; and
// timer_fire, the delivery of a message from outside the program's flow of control with the
// interpreter's state kept around it.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

enum : uint16_t {
  TIMER_OFF = 0,
  TIMER_ONCE = 1,
  TIMER_REPEAT = 2,
  TIMER_IDLE = 3,  // fires when no input has come for the interval
  TIMER_FREE = 4,
};

struct TIMER_SLOT_T {
  OBJECT_T* target;
  uint32_t due;       // clock tick at which it is next due
  uint32_t interval;  // clock ticks, 1..2^31-1
  uint16_t message;
  uint16_t mode;
  TIMER_SLOT_T* next;  // the next older slot
  uint8_t firing;      // its message is being delivered: not fired again meanwhile
};

// Ticks are the PC clock's 18.2 per second, kept in 32 bits and compared by differences.
struct TIMER_STATE_T {
  uint32_t last_activity = 0;  // tick of the last input activity
  uint8_t armed = 0;           // a slot was given mode 1-3 since the last reset
  int count = 0;
  TIMER_SLOT_T* head = nullptr;
};
extern TIMER_STATE_T timers;

// The clock tick now (32 bits of the platform's tick count).
uint32_t timer_now();

// Slot n (1..count) or, for 0, the newest free slot or a new one at the head; target,
// message and mode stored; unless the mode is 4, due = now + the interval in ticks (1/100 s
// x 182 / 1000, computed in 64 bits and kept in 1..2^31-1). The last input activity becomes
// now. Returns the slot number; 0 for n < 0 or above the count. A slot that cannot be
// allocated is the internal error "obj_time : 92 ( slot != 0L )".
int set_timer(int n, OBJECT_T* target, int message, int32_t interval, int mode);

// Fires every due slot of mode 1-3 (strictly before now; an idle slot only after the
// interval without input): the slot is advanced first (once off, repeat by its interval, idle
// from now), then its message is sent through timer_fire with arguments 0. Returns 1 when
// the run is stopping.
int check_timers();

// Milliseconds until the tick after the earliest due slot of mode 1-3 (0 when one is due
// already), or -1 when no slot is armed: the input wait's time-out.
int timer_wait_ms();

// 1 when a slot has mode 1, 2 or 3.
int any_timer_armed();

// Frees every slot and resets the state.
void clear_timers();

// A copy of the state (null with error 10 when memory is short); the live state is reset.
TIMER_STATE_T* save_timers();
// Frees the live slots, puts the copy back and releases it; the last activity becomes now.
void restore_timers(TIMER_STATE_T* copy);

// Turns off the slots aimed at an object that is going away.
void timers_forget_object(const OBJECT_T* object);

// The message sent with the interpreter's state saved around it (its text window, page and
// display registers, the value type, both string accumulators) and the program's base
// window selected. When that state cannot be saved (no memory) nothing is sent and the
// answer is 0.
MsgValue timer_fire(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

}  // namespace qx
