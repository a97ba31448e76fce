// The class table of the object system: the class record, the 28 built-in classes, each
// class's open-addressed message table (hash, linear probing, growth), class creation, the
// table's resizing, subclassing in place and the copy of mappings from class to class.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// A class handler: answers the messages dispatched to its class.
using CLASS_HANDLER = MsgValue (*)(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);

// One mapping of a class: message number -> message target. Message 0 marks an empty entry.
struct MSG_ENTRY_T {
  int16_t message;
  int16_t target;
};

// Message targets: a positive value without 0x1000 and 0x4000 is a built-in message number;
// 0x1000 | id reads property id, 0x3000 | id writes it; 0x4000 | n answers the child
// registered under that access value; a negative value is a program method (its label).
enum : int {
  TARGET_PROPERTY = 0x1000,
  TARGET_PROPERTY_SET = 0x2000,
  TARGET_CHILD = 0x4000,
};

// Class kinds (bits 0-2 of kind_flags) and the private bit.
enum : uint8_t {
  KIND_PLAIN = 0,
  KIND_MENU = 1,
  KIND_LIST = 2,
  KIND_EDIT = 3,
  KIND_SCROLL = 4,
  KIND_ARRAY = 5,
  KIND_MASK = 0x07,
  CLASS_PRIVATE = 0x08,
};

struct CLASS_T {
  CLASS_HANDLER handler = nullptr;
  MSG_ENTRY_T* messages = nullptr;  // null while the class maps nothing
  uint16_t capacity = 0;            // entries of the table, a power of two; 0 = a free slot
  uint16_t used = 0;                // entries in use
  uint8_t colour1 = 0, colour2 = 0; // 0 = none given
  uint8_t palette = 0;              // 1..8, 0 = the parent class's
  uint8_t child_slots = 0;          // child slots an object of the class starts with
  uint8_t base = 0;                 // the built-in class it descends from
  uint8_t parent = 0;
  uint8_t kind_flags = 0;           // kind in bits 0-2, CLASS_PRIVATE
};

constexpr int BUILTIN_CLASSES = 28;
constexpr int MAX_CLASSES = 256;  // class ids are bytes
constexpr int CLASS_TABLE_START = 8;

struct CLASS_TABLE_T {
  int count = 0;              // ids 0..count-1
  CLASS_T* records = nullptr;
};
extern CLASS_TABLE_T class_table;

inline int class_kind(const CLASS_T& c) { return c.kind_flags & KIND_MASK; }
// 1 when id names a class of the table whose slot is in use.
inline int class_in_use(int id) {
  return id >= 0 && id < class_table.count && class_table.records[id].capacity != 0;
}
// The record of a class in use, else null.
inline CLASS_T* class_record(int id) {
  return class_in_use(id) ? &class_table.records[id] : nullptr;
}

// Copies the 28 built-in class records into records[0..27].
void copy_builtin_classes(CLASS_T* records);

// The first slot whose capacity is 0 (the table grows by one record when none is free) takes
// a copy of the parent's record, then: handler (when given), parent, no message table, used
// 0, capacity 8, colours when non-zero, private bit. Returns the new id; 0 (no class made)
// when the parent is not a class in use (error 69), when 256 classes exist already, or when
// the table cannot grow (error 10).
int create_class(CLASS_HANDLER handler, int parent, int colour1, int colour2, int is_private);

// Same count: nothing. Shrinking first releases every message table (used 0, capacity 8)
// and gives a built-in class that was subclassed in place back its own record; then the
// table is reallocated to count records, keeping the first min(old, new); objects whose
// class is dropped take their base class. Count 0 releases the table. Returns 1, or 0 on an
// allocation failure (error 10; the old table stays).
int resize_class_table(int count);

// Exchanges the records of classes new_id and old_id and makes new_id the parent of the
// record now at old_id; returns old_id. Both must be classes in use (else nothing, 0).
// The scratch record's allocation failing is the internal error
// "ui_class : 103 ( tmp_class != 0L )".
int subclass_in_place(int new_id, int old_id);

// Slot of message m in a table of capacity (mask + 1): ((m >> 8) + 2m) & mask, m signed.
inline int message_hash(int m, int mask) {
  int s = int16_t(m);
  return ((s >> 8) + 2 * s) & mask;
}
// The slot of m in the class's table (probing from its hash slot to m or an empty entry),
// or -1. REQUIRES: m is not 0.
inline int probe_messages(const CLASS_T& c, int m) {
  if (!c.messages) return -1;
  int mask = c.capacity - 1, slot = message_hash(m, mask);
  for (int probes = 0; probes <= mask; ++probes) {
    int16_t e = c.messages[slot].message;
    if (e == int16_t(m)) return slot;
    if (e == 0) return -1;
    slot = (slot + 1) & mask;
  }
  return -1;
}
// Probes from the hash slot for m or an empty slot and stores {m, target} there: 1 when the
// slot was empty, 0 when m was replaced.
int message_table_insert(MSG_ENTRY_T* table, int mask, int m, int target);
// Maps m to target in the class (allocating or doubling its table first as needed).
// Returns 1; 0 on an allocation failure (error 10; the class unchanged), for message 0 and
// for a class not in use.
int add_class_message(int cls, int m, int target);
// Slot index of m in the class's table, or -1 (no table, or absent).
int find_class_message(int cls, int m);
// The target m maps to in the class; 1 when found.
int class_message_target(int cls, int m, int* target);

// Copies mappings: flags bit 0 also from the ancestors of `from` (ancestors first, nearer
// classes override), bit 1 keeps mappings `to` already has; message 0 = all of them.
void copy_class_messages(int from, int to, int message, int flags);

// Releases every class's message table and the table itself (tests and the end of QXRUN).
void free_class_table();

}  // namespace qx
