// QXMAINT's generic window handlers (the main window, client windows, action bars, pull-downs,
// button bars, titles, the main area and lists without double-click), the closing rules of the
// current client, the placing of an object on the screen, and the tool's handler-name table.
#pragma once
#include "ui/handlers.h"
#include "ui/util.h"

namespace qx {

// The shared names of the tools, then the 45 names of QXMAINT's classes and their handlers,
// ended by {null, NULL_HANDLER}.
extern const UI_HANDLER_NAME_T maint_handler_table[];
CLASS_HANDLER find_maint_handler(const char* name);

MsgValue MAIN(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue CLIENT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
// The client behaviour for handlers built on it: what it does not answer goes to the class
// above the class of `self`.
MsgValue CLIENT_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue MAINAREA(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue MAINAREA_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue TITLE(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue MOUSEFORWARD(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
MsgValue DOUBLECLICKLIST(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
// The screens' common client behaviour (the file list, the reindex and clean-up screens).
MsgValue SCREEN_BASE(CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

// Closes the current client window; true when the current client refuses to be left.
void close_current_client();
bool client_refuses_to_close();

// Moves `object` to (row, column) in position mode 0, 1 or 2 relative to `relative`, kept on
// the screen; the clamping alone for a base, a size and the screen's last row and column.
void place_object(int column, int row, int mode, OBJECT_T* object, OBJECT_T* relative);
void clamp_place(int base_col, int base_row, int width, int height, int last_col, int last_row,
                 int* column, int* row);

// Sends `m` to every child of `o`; with flag 1 a child that answers 0 passes it to its own.
void broadcast_to_children(OBJECT_T* o, int m, int32_t a1, int32_t a2, int flags);

// The fatal internal-error box: the message, then D (a debugger's trap), X (exit 999) or any
// other key to go on.
void internal_error_box(const char* message);
// The report of a message that a handler does not accept.
MsgValue invalid_message(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

}  // namespace qx
