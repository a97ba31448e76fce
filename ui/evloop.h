// The modal event loop: one input event at a time delivered to the focus object until a
// message ends the loop (45), the focus returns to the DESKTOP or the run stops; and the
// activation of an object that runs such a loop for itself (a dialog).
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

// Runs the loop; its result (1 when the DESKTOP holds the focus). Screen-update holds are
// released while it waits and given back at its end.
int32_t ui_event_loop();

// Activates the object (117 or 118, on-demand objects 290 or 291; mode 1 asks for a group)
// unless it already holds the focus, runs the loop with the object modal, then deactivates
// it (119 or 120) when it had no focus node before, gives the focus back to the object that
// had it, and puts its modal flag back; each only while that object is still alive. A
// refused activation answers 0 and runs nothing.
int32_t activate_and_run(OBJECT_T* object, int mode);

}  // namespace qx
