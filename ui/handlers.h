// The class handlers of the built-in classes and the handler-name table through which a
// program binds a class to one of them by name. Each handler answers what its class knows
// and passes everything else to the default message handler.
#pragma once
#include "ui/msgval.h"
#include "ui/ui_class.h"

namespace qx {

// The root of every handler: the behaviour every object has (ui/defmsg.h).
MsgValue default_message_handler(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// Class 0: 218 answers 0; 337 the record size of the nearest ancestor class whose handler is
// another one (40 at class 0); every other message is reported unhandled (error 98), 0.
MsgValue NULL_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
// Class 1: 219 answers 0 without the default construction; the rest is the default handler.
MsgValue DESK_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
// Answers every message with 0 (reached by name, and by the default handler's 47 and 217).
MsgValue HELP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// The handlers of the menus, lists, messages, edit windows, scroll bars, arrays, broadcast
// objects, entry forms, the trace, the clipboard and console windows. Each answers 337 with
// its record size (76 menus, lists and entry forms; 44 edit windows; 48 scroll bars; 46
// arrays; 40 the others); LIST passes what it does not answer to MENU, the
// entry forms to MENU or LIST by their kind, the others to the default handler.
MsgValue MENU_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue MESSAGE_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue LIST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue WORD_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue SCROLL_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue ATOM_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue TRACE_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue ENTRY_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue VCON_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue BROADCAST_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
MsgValue CLIP_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// The handler that the name "DATA_SET_HANDLER" binds: the data sets live above the object
// system, so QXRUN fills this at start-up; elsewhere it stays NULL_HANDLER.
extern CLASS_HANDLER data_set_handler;

// The handler bound to `name` (exact, case-sensitive: callers upper-case it first), or
// NULL_HANDLER when the table does not hold the name.
CLASS_HANDLER find_class_handler(const char* name);

}  // namespace qx
