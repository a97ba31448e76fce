// The object system's state around a nested program run: save_ui_state keeps everything the
// running program's objects need in one record and leaves the object system fresh, with the built-in
// classes, no objects but the CLIPBOARD, no DESKTOP, for the nested program; restore_ui_state
// puts it all back once the nested program has ended.
#pragma once
#include <cstddef>

namespace qx {

struct UI_STATE_T;

// A piece of the state that another module owns: its bytes, a copy out that also leaves the
// piece empty for the nested program, and the copy back (after releasing what the nested
// program left). A piece with size 0 is not kept.
struct UI_STATE_PART_T {
  size_t size = 0;
  void (*save)(void* copy) = nullptr;
  void (*restore)(const void* copy) = nullptr;
};

// The pieces that the event loop, the focus rings, the object commands and the trace own.
struct UI_STATE_OPS_T {
  UI_STATE_PART_T timers;    // the timer state, saved and emptied
  UI_STATE_PART_T rings;     // the ring-owner count and list
  UI_STATE_PART_T commands;  // the object being defined, the current-object stack and depth,
                             // the private class, the unresolved-reference count
  UI_STATE_PART_T trace;     // the trace switches and the trace window
  UI_STATE_PART_T data_sets; // QXRUN's data sets: the register and the active list
};
extern UI_STATE_OPS_T ui_state_ops;

// Allocates the record and every copy first; when any allocation fails all of it is released,
// the running program's state is untouched and null is answered (error 10 pending). Then the
// state is kept and a fresh one left: a class table of the 28 built-in classes with the
// current class colours and palettes, an object list holding only the NULL object and the
// CLIPBOARD, an empty display stack, no virtual images, link groups or page counts, the
// event-loop state, timers, trace and the interpreter's display registers emptied.
UI_STATE_T* save_ui_state();

// Releases the nested program's class table, virtual images, link groups and display stack
// and puts back everything the record kept: class table, focus object (also as mouse-press
// target), ring owner, counts and stacks, the text-window state, the program text slots, the
// object list entries from id 2 on, the display stack, virtual images, link groups, page
// counts and the pieces of the other modules. The record is released.
void restore_ui_state(UI_STATE_T* record);

}  // namespace qx
