// The object system's start and reset: the class table, the object list, the NULL object and
// the CLIPBOARD at start-up, a DESKTOP for each program, and the end of each program.
#pragma once

namespace qx {

struct OBJECT_T;

// The edit windows' screen-line buffer: room for a line of the widest screen a terminal entry
// can give (255 columns) and more, so that no later entry overruns it.
constexpr int EDIT_SCREEN_LINE_SIZE = 257;
extern char* edit_screen_line;

// Output in the text-window screen mode; the class table with the 28 built-in classes and
// their configured colours, the object list of 512 ids, the NULL object (id 0) and the
// CLIPBOARD (id 1, class 27, under the NULL object); the operation tables, the pieces of
// state a nested run keeps, the mouse-aware wait, the edit windows' screen-line buffer.
// Returns 1; 0 when memory is short (error 10; the object system is not usable). The NULL
// object's label failing is the internal error "ui_init : 92 ( obj_list[0]->label != 0L )".
int ui_startup();

// The DESKTOP of the next program (id 2, the highest id then): a root focus node; focus
// object, focus-ring owner and mouse-press target; the loop depth, exit counter, display
// stack, virtual images, recently used ring owners and object-command bookkeeping emptied;
// the DESKTOP current (variable 85) and being defined, send modifier 0; then message 219.
// Null when it cannot be allocated (error 10).
OBJECT_T* create_desktop();

// The end of a program: 205 through the default handler (every object of the program goes),
// then the class table back to the 28 built-in classes, the virtual images, link groups,
// page counts, display stack and timers released; the command number is kept.
void ui_shutdown();

// Entry points the tools' UI loader calls around a program's start-up; they do nothing.
void ui_enter_hook();
void ui_leave_hook();

// Registers the pieces of state that a nested program run keeps with the UI state save: the
// timers, the recently used ring owners, the object commands' bookkeeping.
void install_state_parts();

// Releases every object, the object list and the class table, and empties the event and
// dispatch state (the end of QXRUN, and tests).
void ui_release();

}  // namespace qx
