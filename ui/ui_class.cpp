// The class table: the built-in classes, creation and resizing, subclassing in place, and
// the per-class message tables with their hashing, probing and growth.
#include "ui/ui_class.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/handlers.h"
#include "ui/object.h"

namespace qx {

// Keeps the class records in one array indexed by class id, each record owning a hash table of
// message mappings that is allocated at its first mapping. Growing or shrinking may move the
// array, so a CLASS_T pointer must not be held across create_class or resize_class_table. A
// capacity of 0 marks a free slot, which is why classes without a table still carry the starting
// capacity. Subclassing in place exchanges whole records, and shrinking relies on the parent links
// it leaves to put the built-in records back.
CLASS_TABLE_T class_table;

namespace {

struct BUILTIN_CLASS_T {
  CLASS_HANDLER handler;
  uint8_t parent, kind, colour1, colour2, palette;
};

// The 28 built-in classes by id.
const BUILTIN_CLASS_T builtin_classes[BUILTIN_CLASSES] = {
    {NULL_HANDLER, 0, KIND_PLAIN, 0, 0, 1},       // 0
    {DESK_HANDLER, 0, KIND_PLAIN, 0, 0, 1},       // 1
    {MESSAGE_HANDLER, 1, KIND_PLAIN, 0, 0, 0},    // 2
    {MENU_HANDLER, 1, KIND_MENU, 0, 0, 0},        // 3
    {WORD_HANDLER, 1, KIND_EDIT, 0x70, 0x02, 0},  // 4
    {SCROLL_HANDLER, 1, KIND_SCROLL, 0, 0, 0},    // 5
    {LIST_HANDLER, 3, KIND_LIST, 0, 0, 0},        // 6
    {MENU_HANDLER, 3, KIND_MENU, 0, 0, 0},        // 7
    {MENU_HANDLER, 3, KIND_MENU, 0, 0, 0},        // 8
    {LIST_HANDLER, 6, KIND_LIST, 0, 0, 0},        // 9
    {MENU_HANDLER, 3, KIND_MENU, 0, 0, 0},        // 10
    {LIST_HANDLER, 6, KIND_LIST, 0, 0, 0},        // 11
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 2},    // 12
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 13
    {MENU_HANDLER, 3, KIND_MENU, 0x01, 0x70, 3},  // 14
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 15
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 16
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 17
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 18
    {ATOM_HANDLER, 1, KIND_ARRAY, 0, 0, 0},       // 19
    {TRACE_HANDLER, 4, KIND_EDIT, 0x70, 0x02, 0}, // 20
    {ENTRY_HANDLER, 3, KIND_MENU, 0, 0, 0},       // 21
    {ENTRY_HANDLER, 6, KIND_LIST, 0, 0, 0},       // 22
    {MESSAGE_HANDLER, 2, KIND_PLAIN, 0, 0, 0},    // 23
    {MENU_HANDLER, 3, KIND_MENU, 0, 0, 0},        // 24
    {LIST_HANDLER, 6, KIND_LIST, 0, 0, 0},        // 25
    {VCON_HANDLER, 1, KIND_PLAIN, 0, 0, 0},       // 26
    {CLIP_HANDLER, 4, KIND_EDIT, 0x70, 0x02, 1},  // 27
};

// The capacity is left alone, so the class remains in use with no mappings.
void release_messages(CLASS_T* c) {
  mem_free(&c->messages);
  c->used = 0;
}

// Shrinking the table drops the classes from `count` on; a kept class must not name one of
// them as its parent. A built-in class subclassed in place has its own record at such an id:
// the two are exchanged back. Any other kept class skips the dropped ancestors.
void unlink_dropped_parents(int id, int count) {
  // With count 28, class 4 subclassed in place through 30 has parent 30; the exchange brings back
  // its own record with parent 1, and the loop ends. With count 40, class 35 under 45 takes 45's
  // parent instead. The guard ends a chain that never gets below count, and the class then falls
  // to parent 0.
  for (int guard = 0; guard < MAX_CLASSES; ++guard) {
    int p = class_table.records[id].parent;
    if (p < count) return;
    if (id < BUILTIN_CLASSES) {
      CLASS_T keep = class_table.records[id];
      class_table.records[id] = class_table.records[p];
      class_table.records[p] = keep;
    } else {
      class_table.records[id].parent = class_table.records[p].parent;
    }
  }
  class_table.records[id].parent = 0;
}

}  // namespace

void copy_builtin_classes(CLASS_T* records) {
  for (int i = 0; i < BUILTIN_CLASSES; ++i) {
    const BUILTIN_CLASS_T& b = builtin_classes[i];
    CLASS_T c;
    c.handler = b.handler;
    // No table exists yet, but a capacity of 0 would make the slot look free to create_class.
    c.capacity = CLASS_TABLE_START;
    c.colour1 = b.colour1;
    c.colour2 = b.colour2;
    c.palette = b.palette;
    c.base = uint8_t(i);
    c.parent = b.parent;
    c.kind_flags = b.kind;
    records[i] = c;
  }
}

int create_class(CLASS_HANDLER handler, int parent, int colour1, int colour2, int is_private) {
  if (!class_in_use(parent)) return 0;
  int id = 0;
  while (id < class_table.count && class_table.records[id].capacity != 0) ++id;
  if (id == class_table.count) {
    if (class_table.count >= MAX_CLASSES) return 0;
    void* grown = mem_realloc(class_table.records, size_t(class_table.count + 1) * sizeof(CLASS_T));
    if (!grown) return 0;
    class_table.records = static_cast<CLASS_T*>(grown);
    class_table.count++;
  }
  // The parent's record is read after the array may have moved, and by value. Its palette, base
  // class, kind and child slots pass to the new class this way.
  CLASS_T c = class_table.records[parent];
  if (handler) c.handler = handler;
  c.parent = uint8_t(parent);
  // The copied pointer belongs to the parent; keeping it would have two classes free and change
  // the same table. The new class starts with no mappings of its own.
  c.messages = nullptr;
  c.used = 0;
  c.capacity = CLASS_TABLE_START;
  if (colour1) c.colour1 = uint8_t(colour1);
  if (colour2) c.colour2 = uint8_t(colour2);
  // The private bit comes from the argument alone and is not inherited.
  c.kind_flags = uint8_t((c.kind_flags & ~CLASS_PRIVATE) | (is_private ? CLASS_PRIVATE : 0));
  class_table.records[id] = c;
  return id;
}

int resize_class_table(int count) {
  if (count < 0 || count > MAX_CLASSES) return 0;
  int old = class_table.count;
  if (count == old) return 1;
  if (count < old) {
    for (int i = 0; i < old; ++i) {
      release_messages(&class_table.records[i]);
      class_table.records[i].capacity = CLASS_TABLE_START;
    }
    // Parents and objects are moved off the dropped classes while those records can still be read,
    // so both loops must come before the reallocation.
    for (int i = 0; i < count; ++i) unlink_dropped_parents(i, count);
    for (int id = 0; obj_list.slots && id <= obj_list.highest; ++id) {
      OBJECT_T* o = obj_list.slots[id];
      if (!o || o->cls < count) continue;
      // With count 28, an object of class 30 whose base is 4 becomes class 4; with count 3 that
      // base is dropped too and the object becomes class 0.
      int base = class_table.records[o->cls].base;
      o->cls = uint8_t(base < count ? base : 0);
    }
  }
  if (count == 0) {
    mem_free(&class_table.records);
    class_table.count = 0;
    return 1;
  }
  void* moved = mem_realloc(class_table.records, size_t(count) * sizeof(CLASS_T));
  if (!moved) return 0;
  class_table.records = static_cast<CLASS_T*>(moved);
  // Reallocation leaves the added records undefined; the blank record gives them capacity 0, so
  // create_class finds them free.
  for (int i = old; i < count; ++i) class_table.records[i] = CLASS_T{};
  class_table.count = count;
  return 1;
}

// After a call with 30 and 4, objects of class 4 keep their id but get the record that was at 30,
// while the former record of 4 lives on at 30 as its parent. The message tables move with their
// records.
int subclass_in_place(int new_id, int old_id) {
  if (!class_in_use(new_id) || !class_in_use(old_id) || new_id == old_id) return 0;
  CLASS_T* scratch = nullptr;
  if (!mem_alloc(&scratch, sizeof(CLASS_T))) internal_error("ui_class : 103 ( tmp_class != 0L )");
  *scratch = class_table.records[new_id];
  class_table.records[new_id] = class_table.records[old_id];
  class_table.records[old_id] = *scratch;
  mem_free(&scratch);
  // This must follow the exchange. The new class is usually made as a child of old_id, and at its
  // new place that parent number would name the class itself.
  class_table.records[old_id].parent = uint8_t(new_id);
  return old_id;
}

// With mask 7, message 300 hashes to (1 + 600) & 7 = 1, and so does 304; the second one stored
// goes on to slot 2. The result is 1 only for a new entry, so the caller can add it to its count
// of used entries.
int message_table_insert(MSG_ENTRY_T* table, int mask, int m, int target) {
  int slot = message_hash(m, mask);
  for (int probes = 0; probes <= mask; ++probes) {
    MSG_ENTRY_T& e = table[slot];
    if (e.message == 0 || e.message == int16_t(m)) {
      int fresh = e.message == 0;
      e.message = int16_t(m);
      e.target = int16_t(target);
      return fresh;
    }
    slot = (slot + 1) & mask;
  }
  return 0;  // full: cannot happen, the table grows before it fills
}

int add_class_message(int cls, int m, int target) {
  CLASS_T* c = class_record(cls);
  // The number is tested as it will be stored: 65536 cut to 16 bits is 0, the mark of an empty
  // entry.
  if (!c || int16_t(m) == 0) return 0;
  if (c->used == 0) {
    MSG_ENTRY_T* fresh = nullptr;
    if (!mem_alloc(&fresh, CLASS_TABLE_START * sizeof(MSG_ENTRY_T))) return 0;
    std::memset(fresh, 0, CLASS_TABLE_START * sizeof(MSG_ENTRY_T));
    mem_free(&c->messages);
    c->messages = fresh;
    c->capacity = CLASS_TABLE_START;
  } else if (c->capacity < c->used + c->used / 2) {
    // A table of 8 still takes a sixth entry, since 5 + 2 is below 8, but with 6 used the sum is 9
    // and the next call doubles it to 16. Empty entries therefore remain, and a search for an
    // absent message can end at one.
    int doubled = c->capacity * 2;
    MSG_ENTRY_T* grown = nullptr;
    if (!mem_alloc(&grown, size_t(doubled) * sizeof(MSG_ENTRY_T))) return 0;
    std::memset(grown, 0, size_t(doubled) * sizeof(MSG_ENTRY_T));
    // A message's slot depends on the mask, so the entries are inserted anew and not copied slot
    // by slot. The old table is freed only after this.
    for (int i = 0; i < c->capacity; ++i)
      if (c->messages[i].message != 0)
        message_table_insert(grown, doubled - 1, c->messages[i].message, c->messages[i].target);
    mem_free(&c->messages);
    c->messages = grown;
    c->capacity = uint16_t(doubled);
  }
  c->used = uint16_t(c->used + message_table_insert(c->messages, c->capacity - 1, m, target));
  return 1;
}

int find_class_message(int cls, int m) {
  CLASS_T* c = class_record(cls);
  if (!c || int16_t(m) == 0) return -1;
  return probe_messages(*c, m);
}

int class_message_target(int cls, int m, int* target) {
  int slot = find_class_message(cls, m);
  if (slot < 0) return 0;
  *target = class_table.records[cls].messages[slot].target;
  return 1;
}

namespace {

void copy_all(int from, int to, int flags, int depth) {
  if (!class_in_use(from) || depth > MAX_CLASSES) return;
  // Ancestors are copied first, so with bit 0 alone a nearer class overwrites what a farther one
  // gave. Class 0 ends the climb because its parent is itself, and the depth limit ends a circle
  // of parents.
  if ((flags & 1) && from != 0) copy_all(class_table.records[from].parent, to, flags, depth + 1);
  // Each entry is read by index afresh: the copy into `to` may move its table when from == to.
  for (int i = 0; class_table.records[from].messages && i < class_table.records[from].capacity;
       ++i) {
    MSG_ENTRY_T e = class_table.records[from].messages[i];
    if (e.message == 0) continue;
    if ((flags & 2) && find_class_message(to, e.message) >= 0) continue;
    add_class_message(to, e.message, e.target);
  }
}

}  // namespace

void copy_class_messages(int from, int to, int message, int flags) {
  if (!class_in_use(from) || !class_in_use(to)) return;
  if (message == 0) {
    copy_all(from, to, flags, 0);
    return;
  }
  if ((flags & 2) && find_class_message(to, message) >= 0) return;
  int k = from;
  // The search goes from the class upwards and the first mapping found is used: for built-in class
  // 9 the order is 9, 6, 3, 1, 0. Without bit 0 it ends after `from` itself. The guard bounds a
  // circle of parents.
  for (int guard = 0; guard <= MAX_CLASSES && class_in_use(k); ++guard) {
    int target;
    if (class_message_target(k, message, &target)) {
      add_class_message(to, message, target);
      return;
    }
    if (!(flags & 1) || k == 0) return;
    k = class_table.records[k].parent;
  }
}

void free_class_table() {
  // The message tables go first, because the pointers to them are in the records freed next.
  for (int i = 0; i < class_table.count; ++i) release_messages(&class_table.records[i]);
  mem_free(&class_table.records);
  class_table.count = 0;
}

}  // namespace qx
