// The object list and objects: creation with its id and child entry, the ids a program
// writes, dotted names, and the delivery of an error to an object.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "ui/atomic.h"
#include "ui/children.h"
#include "ui/destroy.h"
#include "ui/editwin.h"
#include "ui/entry.h"
#include "ui/item.h"
#include "ui/scroll.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx {

// Maps object ids to their records and creates, finds and releases the objects behind them. Slot 0
// holds the NULL object, whose pointer also marks a slot given back, and slot 2 is reserved for
// the DESKTOP. Creation takes an id, enters the object with its parent and then announces it with
// message 219; lookups fall back to the NULL object or null, depending on the caller's needs.
// Change the highest id through set_highest_object, because the interpreter's copy must follow it.
OBJ_LIST_T obj_list;

namespace {

// The record each kind needs: the kinds whose records append fields put their sizes here.
const size_t kind_record_bytes[KIND_ARRAY + 1] = {
    sizeof(OBJECT_T), sizeof(ENTRY_FORM_T), sizeof(ENTRY_FORM_T),
    sizeof(EDIT_T), sizeof(SCROLL_OBJECT_T), sizeof(ATOM_T),
};

// The lowest free id (id 2 stays the DESKTOP's), growing the list as needed; -1 when the
// list is full (error 4138) or cannot grow (error 10).
int take_free_id() {
  // Ids are reused lowest first: with 1 and 2 taken, 3 given back and 4 live, the result is 3;
  // with 3 live as well it is 5. A plain null slot is not reused by this scan.
  OBJECT_T* free_mark = null_object();
  for (int id = 1; id <= obj_list.highest; ++id)
    if (id != DESKTOP_ID && obj_list.slots[id] == free_mark) return id;
  int id = obj_list.highest + 1;
  if (id == DESKTOP_ID) id++;
  if (id >= obj_list.capacity) {
    int grown = obj_list.capacity + OBJ_LIST_STEP;
    if (grown > OBJ_LIST_MAX) {
      set_error(4138);
      return -1;
    }
    // On failure the list and its capacity are still the old ones, so existing objects stay
    // reachable.
    void* p = mem_realloc(obj_list.slots, size_t(grown) * sizeof(OBJECT_T*));
    if (!p) return -1;
    obj_list.slots = static_cast<OBJECT_T**>(p);
    std::fill(obj_list.slots + obj_list.capacity, obj_list.slots + grown, nullptr);
    obj_list.capacity = grown;
  }
  // Without a DESKTOP, ids jump from 1 to 3. Slot 2 then falls inside the used range and must read
  // as empty.
  if (obj_list.highest < DESKTOP_ID && id > DESKTOP_ID) obj_list.slots[DESKTOP_ID] = nullptr;
  return id;
}

}  // namespace

// Null before start-up and after free_object_list, which send_message takes as no object system.
OBJECT_T* null_object() { return obj_list.slots ? obj_list.slots[NULL_OBJECT_ID] : nullptr; }

// Falls back to the NULL object when no DESKTOP exists, so callers compare with null_object()
// instead of testing for null.
OBJECT_T* desktop_object() {
  OBJECT_T* d = obj_list.capacity > DESKTOP_ID && obj_list.highest >= DESKTOP_ID
                    ? obj_list.slots[DESKTOP_ID] : nullptr;
  return d && d != null_object() ? d : null_object();
}

int is_desktop(const OBJECT_T* o) { return o && o != null_object() && o == desktop_object(); }

OBJECT_T* live_object(int id) {
  if (id <= 0 || id > obj_list.highest || !obj_list.slots) return nullptr;
  OBJECT_T* o = obj_list.slots[id];
  return o && o != null_object() ? o : nullptr;
}

int object_is_live(int id) { return live_object(id) != nullptr; }

void set_highest_object(int highest) {
  obj_list.highest = highest;
  *ui_hooks.highest_object = highest;
}

// An unknown class gets the plain record size, and kinds above KIND_ARRAY share its entry.
size_t kind_record_size(int cls) {
  const CLASS_T* c = class_record(cls);
  return kind_record_bytes[c ? std::min<int>(class_kind(*c), KIND_ARRAY) : 0];
}

// Every failure returns the DESKTOP, or the NULL object without one, never a half-built object.
// Record, label and key bindings are allocated before the id is taken, so their failure leaves the
// list untouched.
OBJECT_T* create_object(OBJECT_T* parent, int record_size, int cls, const char* name, int image,
                        int slot, int access) {
  const CLASS_T* c = class_record(cls);
  if (!c) {
    set_error(69);
    return desktop_object();
  }
  size_t bytes = std::max(size_t(std::max(record_size, 0)), kind_record_size(cls));
  OBJECT_T* o = nullptr;
  if (!mem_alloc(&o, bytes)) return desktop_object();
  std::memset(o, 0, bytes);
  if (!mem_strdup(&o->label, name ? name : "")) {
    mem_free(&o);
    return desktop_object();
  }
  // Later kinds keep the null keys pointer left by the memset, so code using keys must allow for
  // that.
  if (class_kind(*c) <= KIND_SCROLL) {
    if (!mem_alloc(&o->keys, sizeof(KEY_BINDINGS_T))) {
      release_object_record(o);
      return desktop_object();
    }
    *o->keys = KEY_BINDINGS_T{};
  }
  o->cls = uint8_t(cls);
  int old_highest = obj_list.highest;
  int id = take_free_id();
  if (id < 0) {
    release_object_record(o);
    return desktop_object();
  }
  o->id = int16_t(id);
  obj_list.slots[id] = o;
  if (id > obj_list.highest) set_highest_object(id);
  // The value -9999 means image 0 plus no automatic display; FB_NO_IMAGE is then set below as for
  // a plain 0.
  if (image == -9999) {
    o->flags_a |= FA_NO_AUTO_DISPLAY;
    image = 0;
  }
  o->image = int16_t(image);
  if (image == 0) o->flags_b |= FB_NO_IMAGE;
  o->parent = parent;
  if (parent && !child_table_insert(parent, slot, id, access)) {
    // Undoes the registration: if the highest id was 5 and the new one 6, slot 6 becomes free
    // again and the highest returns to 5. A list that has grown stays grown.
    obj_list.slots[id] = null_object();
    set_highest_object(old_highest);
    release_object_record(o);
    return desktop_object();
  }
  send_message(o, 219, mv_int(0), mv_int(0));
  return o;
}

// An id out of range is error 69, but an empty slot gives the NULL object without an error.
OBJECT_T* current_object() {
  int32_t id = *ui_hooks.current_object;
  if (id < 0 || id > obj_list.highest) {
    set_error(69);
    return null_object();
  }
  OBJECT_T* o = obj_list.slots[id];
  return o ? o : null_object();
}

OBJECT_T* object_by_id(int32_t id) {
  int64_t v = id, resolved = v;
  // Negative ids name child slots of the current object: -3 is its slot 3. With bit 0x1000 set,
  // the low 12 bits are a slot of the DESKTOP, so 0x1005 is its slot 5. The 64-bit copy keeps the
  // negation from overflowing.
  if (v < 0) {
    resolved = -v > 0xFFFF ? NO_CHILD : child_slot_id(current_object(), int(-v));
  } else if (v & 0x1000) {
    resolved = child_slot_id(desktop_object(), int(v & 0xFFF));
  }
  // A reference that resolves to no child becomes id 0, the NULL object, without an error.
  if (resolved < 0) resolved = 0;
  if (resolved > obj_list.highest) {
    set_error(69);
    return null_object();
  }
  OBJECT_T* o = obj_list.slots[resolved];
  return o ? o : null_object();
}

// Returns a static buffer that the next call overwrites, so copy the name to keep it.
const char* object_full_name(const OBJECT_T* o) {
  static char name[FULL_NAME_SIZE];
  // Each level adds at least one character, so the top FULL_NAME_SIZE levels fill the name:
  // the walk up keeps the last ones it passes in a ring.
  const OBJECT_T* ring[FULL_NAME_SIZE];
  int n = 0;
  // The walk stops below the DESKTOP, whose label is not part of a name, and the count ends it if
  // parents form a loop.
  for (const OBJECT_T* p = o; p && n < OBJ_LIST_MAX; p = p->parent) {
    ring[n++ % FULL_NAME_SIZE] = p;
    if (!p->parent || is_desktop(p->parent)) break;
  }
  int levels = n < int(FULL_NAME_SIZE) ? n : int(FULL_NAME_SIZE);
  size_t used = 0;
  for (int i = 0; i < levels; ++i) {
    // Reads the ring backwards, from the top level down: for C in B in A, n is 3 and the entries
    // 2, 1, 0 give "A.B.C". Text beyond the buffer is cut off.
    const OBJECT_T* level = ring[(n - 1 - i) % FULL_NAME_SIZE];
    const char* label = level->label ? level->label : "";
    for (const char* part : {i == 0 ? "" : ".", label})
      for (const char* c = part; *c && used + 1 < sizeof name; ++c) name[used++] = *c;
  }
  name[used] = 0;
  return name;
}

// Compares the last label first, so the full name is built only for likely matches. The lowest id
// wins among equal names. The argument must not be object_full_name's own buffer, which this
// search overwrites.
OBJECT_T* find_object_by_name(const char* name) {
  if (!name) return nullptr;
  const char* dot = std::strrchr(name, '.');
  const char* last = dot ? dot + 1 : name;
  for (int id = 1; id <= obj_list.highest; ++id) {
    OBJECT_T* o = live_object(id);
    if (o && o->label && std::strcmp(o->label, last) == 0 &&
        std::strcmp(object_full_name(o), name) == 0)
      return o;
  }
  return nullptr;
}

int send_error_to_object(int32_t id, int error, int line) {
  OBJECT_T* target = id == -1 ? focus_object() : object_by_id(id);
  if (!target || target == null_object()) return 0;
  char detail[ERROR_DETAIL_SIZE];
  // Copied before clear_error, so that the message carries the text of the error being delivered.
  std::memcpy(detail, err_state.detail, sizeof detail);
  detail[sizeof detail - 1] = 0;
  int mode = event_ops.key_read_mode();
  event_ops.set_key_read_mode(0);
  int holds = 0;
  release_screen_updates(&holds);
  int command = ui_hooks.current_command();
  clear_error();
  send_message(target, 433, mv_int(int32_t(uint32_t(error) << 16 | (uint32_t(line) & 0xFFFF))),
               mv_text(detail));
  ui_hooks.set_current_command(command);
  restore_screen_updates(holds);
  event_ops.set_key_read_mode(mode);
  return 1;
}

void free_object_list() {
  OBJECT_T* null_obj = null_object();
  for (int id = 1; obj_list.slots && id <= obj_list.highest; ++id) {
    OBJECT_T* o = obj_list.slots[id];
    if (o && o != null_obj) release_object_record(o);
  }
  // Released last, since given-back slots share this pointer and the loop needs it to skip them.
  if (null_obj) release_object_record(null_obj);
  mem_free(&obj_list.slots);
  obj_list.capacity = 0;
  set_highest_object(0);
}

}  // namespace qx
