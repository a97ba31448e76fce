// The pieces of state that a nested program run keeps and gives back: the timers (the nested
// program starts with none), the recently used ring owners and the object commands'
// bookkeeping.
#include <cstring>

#include "ui/focus.h"
#include "ui/obj_time.h"
#include "ui/objdef.h"
#include "ui/ui_init.h"
#include "ui/uistate.h"

namespace qx {

namespace {

// A copy of a plain record, which is then emptied for the nested program; the copy back.
template <class T, T* live>
void keep(void* copy) {
  std::memcpy(copy, live, sizeof(T));
  *live = T{};
}
template <class T, T* live>
void give_back(const void* copy) {
  std::memcpy(static_cast<void*>(live), copy, sizeof(T));
}

void keep_timers(void* copy) {
  std::memcpy(copy, &timers, sizeof timers);
  timers = TIMER_STATE_T{};
}
void give_back_timers(const void* copy) {
  restore_timers(nullptr);  // the nested program's slots go
  std::memcpy(static_cast<void*>(&timers), copy, sizeof timers);
  timers.last_activity = timer_now();
}

}  // namespace

void install_state_parts() {
  ui_state_ops.timers = {sizeof(TIMER_STATE_T), keep_timers, give_back_timers};
  ui_state_ops.rings = {sizeof(FOCUS_STATE_T), keep<FOCUS_STATE_T, &focus_state>,
                        give_back<FOCUS_STATE_T, &focus_state>};
  ui_state_ops.commands = {sizeof(OBJ_COMMAND_STATE_T), keep<OBJ_COMMAND_STATE_T, &obj_commands>,
                           give_back<OBJ_COMMAND_STATE_T, &obj_commands>};
}

}  // namespace qx
