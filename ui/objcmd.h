// The work of the object commands that build a user interface, shared by QXRUN's command group
// and the tools' start-up lines: each caller reads the operands with its own reader and hands
// the values over. Objects are made under the current object and become the object being
// defined; items, key bindings and classes go to the object system's own routines.
#pragma once
#include "ui/ui_class.h"

namespace qx {

struct OBJECT_T;
struct MENU_ITEM_T;

// 1 when id names a class in use; else error 69.
int objcmd_class_ok(int id);
// The class's handler, NULL_HANDLER for none.
CLASS_HANDLER objcmd_handler_of(int cls);

// 1089: an object named `name` of class `cls` (its record size from message 337 to the
// class's handler) under the current object; it becomes the object being defined and the
// current object. A class not in use is error 69 and makes nothing (the DESKTOP is pushed).
void objcmd_create(const char* name, int cls, int image, int slot, int access);

// 1091, 1105: the next item of the object being defined with a copy of `text` and `message`;
// null (error 68) when it holds no items. A failed copy is the internal error `check`.
MENU_ITEM_T* objcmd_next_item(const char* text, int message, const char* check);
// 1091: the item an entry form's item flags too.
void objcmd_item(const char* text, int message, const char* check);
// 1105: the next item, whose value is the object argument 1 of the list names (resolved now
// or left waiting).
void objcmd_item_object(const char* text, int message, int list, const char* check);

// 1094: a key binding of the current object; argument 1 of the list is its target.
void objcmd_key(int message, int list, int key, int has_target, int local);

// 1102: 459 and 49 to the object being defined through `send`, then its parent is current.
void objcmd_end_object(MsgValue (*send)(OBJECT_T*, int, MsgValue, MsgValue));

// 1107: a class under |parent| (a negative parent is replaced in place); its id, 0 when none
// was made (error 69 for a parent not in use).
int objcmd_class(CLASS_HANDLER handler, int parent, int colour1, int colour2);

// 1112: the class's default child slots.
void objcmd_slots(int cls, int slots);

}  // namespace qx
