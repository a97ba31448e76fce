// The text window of a nested program (command 331): the current text window moved back to
// just above the window that was current when the nested run saved the user interface's
// state (nested_run_window, runtime/nestrun.h).
#pragma once

namespace qx {

// Moves the current text window in the window stack to just above nested_run_window and
// paints the screen again; nothing when either is missing or they are the same window.
void restack_nested_text_window();

}  // namespace qx
