// Nested program runs (command 73): the running program's blocks and its state record go
// onto the virtual byte stack, the child runs through the program run loop, and the parent
// comes back as it was. Also the place of the report output's wrap-window list, which the
// state record saves, empties for the child and puts back.
#pragma once
#include <cstdint>

namespace qx {

struct WRAP_WINDOW_T;     // a wrap-window record of the report output
struct TEXT_WINDOW_T;

// The report output's wrap-window list (head and tail). A nested run keeps it in its state
// record: the child starts with an empty list, and at its return the records it left are
// freed (the free_wrap_windows hook) and the parent's come back. The database commands'
// constraint sets go the same way through their take and give hooks.
extern WRAP_WINDOW_T* wrap_list_head;
extern WRAP_WINDOW_T* wrap_list_tail;

// The text window that was current when the innermost nested run saved the user-interface
// state (command 331 raises the child's windows to just above it); null outside a nested run
// and while the object system keeps the state itself.
extern TEXT_WINDOW_T* nested_run_window;

// Runs `program` (a program name and its arguments, at most 255 characters) nested with the
// chain options `mode` (bits 0-1 files: 3 shares the parent's, 0 gives the child an empty file
// table and restores the parent's, 2 closes what the child opened; bit 2 keeps the channels).
// Error 24 while records are locked; error 10 (nothing run) when the state cannot be saved;
// error 89 through the fatal stop when too little machine stack is left for another level.
// The parent's variables, indicators, windows, pages, files and channels come back; the
// parent's blocks that cannot be had again in any order end the run (fatal stop).
void run_subprogram(const char* program, int mode);

// Fills the hook of command 73.
void install_nested_run_hook();

}  // namespace qx
