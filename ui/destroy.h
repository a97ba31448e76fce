// The destruction of objects: message 204 (one object), message 205 (the whole desktop,
// deepest first) and the release of an object's record and everything it owns.
#pragma once

namespace qx {

struct OBJECT_T;

// The DESKTOP's label: a constant, never released.
extern char DESKTOP_LABEL[];

// Frees the object's items (a menu or list), properties, child table, key bindings, label (unless the constant) and
// record; no message is sent and the object list is not touched.
void release_object_record(OBJECT_T* o);

// Called by 204 for every object it destroys, while the object is still whole, so that the
// program above the object system lets go of it (QXRUN's data sets). Null: nothing.
extern void (*destroy_object_hook)(OBJECT_T* o);

// Sends 204 (1) to every live descendant of the object, deepest first.
void destroy_descendants(OBJECT_T* o);

}  // namespace qx
