// Child tables: how a parent object reaches its children by slot. Each entry holds the
// child's id and its access value (the message target through which the parent's class
// answers the child); an id with bit 15 marks a child that moved away, 0 an empty slot.
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

constexpr int16_t CHILD_MOVED = int16_t(0x8000);
constexpr int MAX_CHILD_SLOT = 0xFFFF;  // the highest slot is a 16-bit number

struct CHILD_ENTRY_T {
  int16_t id;
  uint16_t access;
};

// One block: this header, then the entries of slots 1..highest.
struct CHILD_TABLE_T {
  uint16_t highest;
  uint16_t in_use;
  CHILD_ENTRY_T* entries() { return reinterpret_cast<CHILD_ENTRY_T*>(this + 1); }
  const CHILD_ENTRY_T* entries() const {
    return reinterpret_cast<const CHILD_ENTRY_T*>(this + 1);
  }
};

// Enters {id, access} at `slot` of the parent's table (0, a negative slot or one above
// 0xFFFF = after the last slot; a parent without a table counts its class's default child
// slots as its highest). A slot holding another object gives it up to the new one and the
// displaced entry moves after the last slot. Returns 1; 0 when the table cannot be
// allocated (error 10) or has no slot left after 0xFFFF (nothing changed).
int child_table_insert(OBJECT_T* parent, int slot, int id, int access);

// Removes the object's entry from its parent's table: the entry keeps its place with bit 15
// set, the in-use count goes down, the highest slot too when the entry was there.
void leave_parent_table(OBJECT_T* o);

// Message 3: moves the object under `new_parent` (its old entry marked moved, a moved entry
// of it in the new table reused, else one appended; the access value goes with it; under the
// NULL object it is entered in no table). The object itself or one of its descendants as new
// parent is refused: 0, nothing moves.
int reparent_object(OBJECT_T* o, OBJECT_T* new_parent);

// The next live child at or after slot *cursor (1-based; empty and moved entries skipped);
// *cursor moves past it. The DESKTOP (the NULL object without one) when none is left.
OBJECT_T* next_child_object(OBJECT_T* o, int* cursor);

// The id in the object's slot, sign-extended (a moved entry is negative), or 9999 when the
// object has no such slot or it is empty.
int child_slot_id(const OBJECT_T* o, int slot);

// Entries in use (0 without a table).
int child_count(const OBJECT_T* o);

// Releases the object's child table.
void free_child_table(OBJECT_T* o);

}  // namespace qx
