// Child tables: insert with exchange and growth, removal, reparenting, and reading slots.
#include "ui/children.h"

#include <cstring>

#include "lib/memalloc.h"
#include "ui/object.h"
#include "ui/ui_class.h"

namespace qx {

namespace {

size_t table_bytes(int highest) {
  // The header is followed directly by 4-byte entries, so 10 slots take 4 + 10 x 4 = 44 bytes.
  return sizeof(CHILD_TABLE_T) + size_t(highest) * sizeof(CHILD_ENTRY_T);
}

int default_slots(const OBJECT_T* parent) {
  const CLASS_T* c = class_record(parent->cls);
  return c ? c->child_slots : 0;
}

// A table of `highest` slots holding the old entries (zeros after them); 1, or 0 when it
// cannot be allocated (the old table stays).
int grow_table(OBJECT_T* parent, int highest) {
  CHILD_TABLE_T* fresh = nullptr;
  if (!mem_alloc(&fresh, table_bytes(highest))) return 0;
  std::memset(fresh, 0, table_bytes(highest));
  fresh->highest = uint16_t(highest);
  if (CHILD_TABLE_T* old = parent->children) {
    // The old block may be longer than its highest slot says, because leaving lowers the number
    // without shrinking the block; only slots up to it are carried over.
    int keep = old->highest < highest ? old->highest : highest;
    std::memcpy(fresh->entries(), old->entries(), size_t(keep) * sizeof(CHILD_ENTRY_T));
    fresh->in_use = old->in_use;
    mem_free(&parent->children);
  }
  parent->children = fresh;
  return 1;
}

int current_highest(const OBJECT_T* parent) {
  return parent->children ? parent->children->highest : default_slots(parent);
}

// The slot of the object's live entry in the table, 0 when none.
int slot_of(const CHILD_TABLE_T* t, int id, bool moved_too) {
  if (!t) return 0;
  for (int s = 1; s <= t->highest; ++s) {
    int16_t e = t->entries()[s - 1].id;
    // With moved_too an entry marked as moved away matches as well, which lets a returning child
    // find its former slot.
    if (e == int16_t(id) || (moved_too && e == int16_t(id | CHILD_MOVED))) return s;
  }
  return 0;
}

}  // namespace

int child_table_insert(OBJECT_T* parent, int slot, int id, int access) {
  int highest = current_highest(parent);
  if (slot <= 0 || slot > MAX_CHILD_SLOT) slot = 0;
  int append_at = highest + 1;
  CHILD_ENTRY_T displaced = {0, 0};
  if (slot == 0) {
    slot = append_at;
  } else if (slot <= highest && parent->children) {
    CHILD_ENTRY_T held = parent->children->entries()[slot - 1];
    // Bit 15 is masked off so that an object's own moved mark is overwritten in place, while
    // another object's entry, live or moved, is displaced.
    if (held.id != 0 && (held.id & 0x7FFF) != (id & 0x7FFF)) displaced = held;
  }
  int need = slot > highest ? slot : highest;
  // Example: highest is 4 and slot 2 holds id 7. Inserting id 9 at slot 2 needs 5 slots; 7 goes to
  // slot 5 and 9 takes slot 2.
  if (displaced.id != 0) need = highest + 1;
  if (need > MAX_CHILD_SLOT) return 0;
  if (!parent->children || need > parent->children->highest || need != highest) {
    if (!grow_table(parent, need)) return 0;
  }
  CHILD_TABLE_T* t = parent->children;
  CHILD_ENTRY_T* e = t->entries();
  bool same_live = e[slot - 1].id == int16_t(id);
  if (displaced.id != 0) e[need - 1] = displaced;
  e[slot - 1] = {int16_t(id), uint16_t(access)};
  // Entering an id again in the slot where it is live only replaces its access value, so the count
  // stays.
  if (!same_live) t->in_use++;
  return 1;
}

void leave_parent_table(OBJECT_T* o) {
  OBJECT_T* parent = o->parent;
  if (!parent || !parent->children) return;
  CHILD_TABLE_T* t = parent->children;
  int s = slot_of(t, o->id, false);
  if (!s) return;
  t->entries()[s - 1].id = int16_t(o->id | CHILD_MOVED);
  if (t->in_use) t->in_use--;
  // The highest slot drops by one only, even when the slots below it are empty or moved.
  if (s == t->highest) t->highest--;
}

int reparent_object(OBJECT_T* o, OBJECT_T* new_parent) {
  for (OBJECT_T* p = new_parent; p; p = p->parent)
    if (p == o) return 0;
  // The access value has to be read before leaving: afterwards the entry carries the moved mark
  // and the live search misses it.
  uint16_t access = 0;
  if (o->parent && o->parent->children) {
    int s = slot_of(o->parent->children, o->id, false);
    if (s) access = o->parent->children->entries()[s - 1].access;
  }
  // This works through the old parent pointer, so it must come before that pointer changes.
  leave_parent_table(o);
  o->parent = new_parent;
  // Under the NULL object (id 0) an object is in no table, as the CLIPBOARD is.
  if (!new_parent || new_parent == null_object()) return 1;
  int reuse = slot_of(new_parent->children, o->id, true);
  if (reuse) {
    CHILD_TABLE_T* t = new_parent->children;
    // Leaving took a moved entry out of the count, so reviving it counts it again.
    if (t->entries()[reuse - 1].id != int16_t(o->id)) t->in_use++;
    t->entries()[reuse - 1] = {int16_t(o->id), access};
    return 1;
  }
  child_table_insert(new_parent, 0, o->id, access);
  return 1;
}

OBJECT_T* next_child_object(OBJECT_T* o, int* cursor) {
  const CHILD_TABLE_T* t = o ? o->children : nullptr;
  for (int s = *cursor < 1 ? 1 : *cursor; t && s <= t->highest; ++s) {
    int id = t->entries()[s - 1].id;
    // Ids are sign-extended, so this passes over both empty slots (0) and moved entries
    // (negative).
    if (id <= 0) continue;
    if (OBJECT_T* child = live_object(id)) {
      *cursor = s + 1;
      return child;
    }
  }
  if (t) *cursor = t->highest + 1;
  return desktop_object();
}

int child_slot_id(const OBJECT_T* o, int slot) {
  const CHILD_TABLE_T* t = o ? o->children : nullptr;
  if (!t || slot < 1 || slot > t->highest) return NO_CHILD;
  // A moved entry of id 5 is stored as 0x8005 and comes back as -32763.
  int id = t->entries()[slot - 1].id;
  return id == 0 ? NO_CHILD : id;
}

int child_count(const OBJECT_T* o) { return o && o->children ? o->children->in_use : 0; }

// Only the table goes; the children keep their parent pointers.
void free_child_table(OBJECT_T* o) { mem_free(&o->children); }

}  // namespace qx
