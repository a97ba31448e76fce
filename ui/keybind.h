// Key bindings: the entries of an object's binding list (newest first), the six global
// bindings searched last, the search from the focus object through delegates and parents,
// and the delivery of a key to the object it is meant for.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// Binding flags.
enum : uint8_t {
  KB_RESOLVED = 0x01,    // the target is an object id (else the offset of its argument list)
  KB_HAS_TARGET = 0x02,  // the bound message goes to the target, not to the focus object
  KB_LOCAL = 0x04,       // applies only while the list's own object has the focus
};

// The message of an entry that passes its key straight to the global bindings.
constexpr int MSG_TO_GLOBAL_BINDINGS = 111;
// Only bits 0-13 of an entry's key are compared.
constexpr int KEY_COMPARE_MASK = 0x3FFF;

struct KEY_BINDING_T {
  int16_t target;    // object id; while unresolved, the offset of the list that names it
  uint16_t key;      // key code or key number
  uint16_t message;  // sent for the key
  uint8_t flags;
};

// The global bindings: F1 help, Alt+F4 stop, Shift+F4 print, Shift+F5 repaint, Tab and
// Shift+Tab next and previous field; each sent through 455 to the object that got the key.
constexpr int GLOBAL_BINDINGS = 6;
extern const KEY_BINDING_T global_key_bindings[GLOBAL_BINDINGS];

// The object that receives key k for object O, and in *k the message to send it; null when no
// binding applies (k unchanged). An entry still unresolved sets error 40 and applies nothing.
// Each list is searched once, so a cycle of delegates goes on with the global list.
OBJECT_T* find_key_binding(OBJECT_T* object, int* key);

// A key delivered to an object: a binding sends 455 (receiver id, bound message) to it; else
// a mouse event (309) goes to dispatch_mouse_event and any other key is sent as 55 (key).
MsgValue dispatch_key(OBJECT_T* object, int key);

// Prepends an entry {target, key, message} to the object's list: resolved unless it has a
// target (resolve_object_refs resolves it later), local when asked; the object's
// references-resolved flag is cleared. The count is 16-bit, so more than 255 bindings stay
// searchable. An allocation failing sets error 10 and adds nothing; 1 when added.
int add_key_binding(OBJECT_T* object, int key, int message, int target, int has_target,
                    int local);

}  // namespace qx
