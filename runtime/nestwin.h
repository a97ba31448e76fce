// The text window of a nested program (command 331): the window that was current when the
// nested run saved the user interface's state, and the move of the current text window back
// to just above it.
#pragma once

#include "lib/textwin.h"

namespace qx {

// The text window that the user-interface state save of the running nested program recorded
// (the current text window when the nested run began); null outside a nested run or when the
// save recorded none. The nested run sets it and puts the parent's back at its return.
extern TEXT_WINDOW_T* nested_run_text_window;

// Moves the current text window in the window stack to just above nested_run_text_window and
// paints the screen again; nothing when either is missing or they are the same window.
void restack_nested_text_window();

}  // namespace qx
