// The bookkeeping of the object commands, which build a program's user interface: the object
// being defined, the current-object stack, the private class, and object references that
// wait for an object created later, with their resolution. The entry forms' part of it goes
// through a hook that the entry-form module fills.
#pragma once
#include <cstdint>

#include "ui/object.h"

namespace qx {


// The current object (integer variable 85) is saved here by each push; 32 ids are kept.
constexpr int CURRENT_OBJECT_STACK = 32;

struct OBJ_COMMAND_STATE_T {
  int being_defined = DESKTOP_ID;  // the object being defined, by id
  int private_class = 0;     // the class that the last private-class command made, 0 none
  int16_t stack[CURRENT_OBJECT_STACK] = {};
  int depth = 0;             // pushes not yet popped; those past the stack's room store nothing
  int unresolved = 0;        // object references still waiting for their object
};
extern OBJ_COMMAND_STATE_T obj_commands;

// For each program: the DESKTOP being defined and current, at the bottom of the stack.
void reset_object_commands();

// The object being defined; the DESKTOP when it is gone (an object may destroy itself while
// it is being defined).
OBJECT_T* object_being_defined();
void set_object_being_defined(const OBJECT_T* object);

// The current object becomes `id`, the one before it saved on the stack. A push past the
// stack's 32 ids is counted but stores nothing.
void push_current_object(int id);
// The current object saved by the last push comes back and is the object being defined; a
// push that stored nothing gives back the parent of the object it ends. At the bottom
// nothing changes.
void pop_current_object();

// Resolves argument n of the argument list at `list` as an object id relative to the current
// object. 1 with the object's id in *id; 0 when it cannot be resolved yet (the object is
// created later): the error that raised is cleared and the unresolved count goes up.
int resolve_object_arg(int list, int n, int* id);

// Retries every reference still unresolved, object by object (each made current meanwhile):
// key-binding targets, object values of items, and the entry items' object references. Each
// success lowers the unresolved count; an object with a reference still waiting keeps its
// references-resolved flag clear, so that a later call tries again.
void resolve_object_refs();

// The entry forms' part, which the entry-form module gives (ui/entry.h): the next entry item
// of an entry form from an argument list (command 1115, error 68 on any other object); the
// retry of an entry form's object references, answering how many are still waiting.
struct ENTRY_FORM_HOOKS_T {
  void (*next_entry_item)(OBJECT_T* object, int list);
  int (*resolve_entry_refs)(OBJECT_T* object);
};
extern ENTRY_FORM_HOOKS_T entry_form_hooks;

}  // namespace qx
