// The object system's start and reset: the class table, the object list, the NULL object and
// the CLIPBOARD at start-up, a DESKTOP for each program, and the end of each program.
#pragma once

namespace qx {

struct OBJECT_T;

// The class table with the 28 built-in classes and their configured colours, the object list
// of 512 ids, the NULL object (id 0) and the CLIPBOARD (id 1, class 27, under the NULL
// object). Returns 1; 0 when memory is short (error 10; the object system is not usable).
// The NULL object's label failing is the internal error "ui_init : 92 ( obj_list[0]->label !=
// 0L )".
int ui_startup();

// The DESKTOP of the next program (id 2, the highest id then): focus object, focus-ring
// owner and mouse-press target, current object, send modifier 0; then message 219. Null when
// it cannot be allocated (error 10).
OBJECT_T* create_desktop();

// The end of a program: 205 through the default handler (every object of the program goes),
// then the class table back to the 28 built-in classes; the command number is kept.
void ui_shutdown();

// Releases every object, the object list and the class table, and empties the event and
// dispatch state (the end of QXRUN, and tests).
void ui_release();

}  // namespace qx
