// Objects of the user interface: the common base record and its flag bytes, the object list
// that addresses objects by id (the NULL object, the CLIPBOARD, the DESKTOP and the rest),
// creation, the resolution of the ids a program writes, dotted names and the delivery of an
// error to an object. Child tables are in ui/children.h, properties in ui/property.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct CHILD_TABLE_T;
struct PROPERTY_TABLE_T;
struct FOCUS_NODE_T;   // a focus-ring node (the focus rings' own record)
struct KEY_BINDING_T;  // one key binding (the event loop's own record)
struct TEXT_WINDOW_T;

// An object's key-binding list: its entries (newest first), the delegate and the count.
struct KEY_BINDINGS_T {
  KEY_BINDING_T* entries = nullptr;
  int16_t delegate = 0;  // object id searched next, 0 = none
  uint16_t count = 0;
  uint32_t search_mark = 0;  // the last binding search that passed this list
};

// Flags A.
enum : uint8_t {
  FA_DELEGATION = 0x07,      // what the default handler does with an unknown message
  FA_POSITION = 0x18,        // position mode (shift 3)
  FA_ACTIVATION = 0x60,      // activation mode (shift 5); 3 = not active
  FA_NO_AUTO_DISPLAY = 0x80,
};
// Flags B.
enum : uint8_t {
  FB_NO_IMAGE = 0x01,
  FB_SHOWN = 0x02,
  FB_RESOLVED = 0x04,     // every object reference of the object is resolved
  FB_FOCUS_GROUP = 0x08,
  FB_MODAL = 0x10,        // also the catch-all hit flag
  FB_ITEMS_AS_FIELDS = 0x20,
  FB_RING_OWNER = 0x40,
  FB_ON_DEMAND = 0x80,
};
// Flags C.
enum : uint8_t {
  FC_WRAP_NOTICE = 0x01,
  FC_PARENT_RING = 0x02,
  FC_SKIPPED = 0x04,
};

// Delegation modes (flags A bits 0-2).
enum : int { DELEGATE_PARENT = 0, DELEGATE_IGNORE = 1, DELEGATE_REPORT = 2,
             DELEGATE_NUMBER = 3, DELEGATE_RING_OWNER = 4 };

// The common base of every object record; the kinds append their own fields.
struct OBJECT_T {
  OBJECT_T* parent;
  CHILD_TABLE_T* children;     // null while the object has no children
  KEY_BINDINGS_T* keys;        // objects of kinds 0-4 only
  char* label;                 // the object's name
  PROPERTY_TABLE_T* property;  // null while the object has no property
  FOCUS_NODE_T* focus_node;    // null while it takes no part in focus
  TEXT_WINDOW_T* window;       // the text window that shows it, null while not shown
  int16_t id;
  int16_t image;               // page n > 0, virtual image -n, 0 none
  int16_t word_a, word_b;
  uint8_t cls;
  uint8_t flags_a, flags_b, flags_c;
};

inline int delegation_mode(const OBJECT_T* o) { return o->flags_a & FA_DELEGATION; }
inline int position_mode(const OBJECT_T* o) { return (o->flags_a & FA_POSITION) >> 3; }
inline int activation_mode(const OBJECT_T* o) { return (o->flags_a & FA_ACTIVATION) >> 5; }
inline void set_activation_mode(OBJECT_T* o, int mode) {
  o->flags_a = uint8_t((o->flags_a & ~FA_ACTIVATION) | ((mode & 3) << 5));
}

// Fixed ids.
enum : int { NULL_OBJECT_ID = 0, CLIPBOARD_ID = 1, DESKTOP_ID = 2 };
// The answer of a child slot that does not exist.
constexpr int NO_CHILD = 9999;

constexpr int OBJ_LIST_START = 512;
constexpr int OBJ_LIST_STEP = 512;
constexpr int OBJ_LIST_MAX = 4096;

// The object list: a slot holding the NULL object's pointer is free; the DESKTOP's slot is
// null while there is no DESKTOP.
struct OBJ_LIST_T {
  OBJECT_T** slots = nullptr;
  int capacity = 0;
  int highest = 0;  // mirrored in the interpreter's integer variable 89
};
extern OBJ_LIST_T obj_list;

// The NULL object (id 0).
OBJECT_T* null_object();
// The DESKTOP, or the NULL object while there is none.
OBJECT_T* desktop_object();
// 1 when `o` is the DESKTOP of the running program.
int is_desktop(const OBJECT_T* o);
// 1 when id names a live object (not the NULL object, not a free or empty slot).
int object_is_live(int id);
// The live object of id, else null.
OBJECT_T* live_object(int id);

// Sets the highest id and its mirror in integer variable 89.
void set_highest_object(int highest);

// The record bytes an object of the class needs at least (its kind's record).
size_t kind_record_size(int cls);

// Makes an object: record (at least its kind's), label copy, an empty key-binding list for
// kinds 0-4, the class, the lowest free id from 1 (id 2 is kept for the DESKTOP; the list
// grows by 512 to at most 4096, else error 4138), the image (-9999 = no automatic display
// and image 0), the parent with an entry {id, access} in its child table at `slot` (0 =
// append); then message 219. On any failure everything taken is released and the DESKTOP
// (the NULL object without one) is returned; a class not in use is error 69.
OBJECT_T* create_object(OBJECT_T* parent, int record_size, int cls, const char* name, int image,
                        int slot, int access);

// The object a program's id names: -n is child slot n of the current object (variable 85),
// id | 0x1000 child slot (id & 0xFFF) of the DESKTOP; an empty slot gives 9999 and a
// negative result 0; an id above the highest is error 69 and the NULL object.
OBJECT_T* object_by_id(int32_t id);
// The current object (variable 85, checked like any id).
OBJECT_T* current_object();

// "parent.label" from the top; an object without a parent or directly under the DESKTOP
// gives its label alone. One shared buffer (the next call overwrites it); what does not fit
// is cut.
constexpr size_t FULL_NAME_SIZE = 256;
const char* object_full_name(const OBJECT_T* o);

// The object of ids 1..highest whose label is the text after the last "." of `name` and whose
// full name is `name`; null when none.
OBJECT_T* find_object_by_name(const char* name);

// Delivers the pending error to an object (-1 = the focus object) as message 433 (a1 =
// error << 16 + line, a2 = its detail), with the key-read mode plain and no screen-update
// hold for the duration and the pending flag cleared; the command number, the hold count and
// the key-read mode are restored afterwards. Returns 1 when sent; 0, leaving the error
// pending, when the id names the NULL object (the caller reports it in the ordinary way).
int send_error_to_object(int32_t id, int error, int line);

// Releases every object and the object list (tests and the end of QXRUN).
void free_object_list();

}  // namespace qx
