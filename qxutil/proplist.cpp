// Property lists grown one entry at a time, the last entry moved over a removed one; a
// missing list or entry is the "Invalid property accessed!!!" box.
#include "qxutil/proplist.h"

#include <cstring>

#include "lib/memalloc.h"
#include "ui/property.h"

namespace qx {

// While this is null, misuse goes unreported: reads give 0 and writes are dropped.
void (*property_misuse_hook)(const char* text) = nullptr;

namespace {

void misuse() {
  if (property_misuse_hook) property_misuse_hook("Invalid property accessed!!!\n");
}

// Linear search by number. The pointer leads into the list's array, so it must not be kept across
// an add or a remove.
PROPERTY_CELL_T* find_entry(OBJECT_T* object, int n) {
  PROPERTY_TABLE_T* t = object->property;
  if (!t) return nullptr;
  for (int i = 0; i < t->count; ++i)
    if (t->data_ptr[i].id == n) return &t->data_ptr[i];
  return nullptr;
}

void free_list(OBJECT_T* object) {
  // The cells go first, because their pointer is read through the table freed next.
  mem_free(&object->property->data_ptr);
  mem_free(&object->property);
}

}  // namespace

void property_add(OBJECT_T* object, int n) {
  // Adding a property that is already there keeps its value.
  if (find_entry(object, n)) return;
  PROPERTY_TABLE_T* t = object->property;
  if (!t) {
    if (!mem_alloc(&object->property, sizeof(PROPERTY_TABLE_T))) return;
    t = object->property;
    t->data_ptr = nullptr;
    t->count = 0;
  }
  PROPERTY_CELL_T* cells = nullptr;
  // The larger array is obtained before the old one is freed, so a failed allocation leaves the
  // list as it was.
  if (!mem_alloc(&cells, (size_t(t->count) + 1) * sizeof(PROPERTY_CELL_T))) return;
  for (int i = 0; i < t->count; ++i) cells[i] = t->data_ptr[i];
  mem_free(&t->data_ptr);
  cells[t->count] = PROPERTY_CELL_T{};
  cells[t->count].cell.type = 0;
  cells[t->count].cell.block = nullptr;
  cells[t->count].cell.value = 0;
  // Numbers are stored in 16 bits but searched as int, so n must fit that range to be found again.
  cells[t->count].id = int16_t(n);
  t->data_ptr = cells;
  ++t->count;
}

void property_remove(OBJECT_T* object, int n) {
  PROPERTY_TABLE_T* t = object->property;
  if (!t) return;
  PROPERTY_CELL_T* entry = find_entry(object, n);
  if (!entry) {
    // Also a single-entry list keeps its entry when it is another property.
    misuse();
    return;
  }
  if (t->count == 1) {
    free_list(object);
    return;
  }
  *entry = t->data_ptr[t->count - 1];
  // Order is not kept: removing 3 from 3, 7, 9 leaves 9, 7. When the entry is itself the last one,
  // it is copied onto itself and then blanked here.
  t->data_ptr[t->count - 1] = PROPERTY_CELL_T{};
  --t->count;
}

bool property_present(OBJECT_T* object, int n) { return find_entry(object, n) != nullptr; }

// A missing property also reads as 0; `property_present` tells the two cases apart without a
// report.
int32_t property_get(OBJECT_T* object, int n) {
  PROPERTY_CELL_T* entry = find_entry(object, n);
  if (!entry) {
    misuse();
    return 0;
  }
  return entry->cell.value;
}

void property_set(OBJECT_T* object, int n, int32_t value) {
  PROPERTY_CELL_T* entry = find_entry(object, n);
  if (!entry) {
    misuse();
    return;
  }
  entry->cell.value = value;
}

}  // namespace qx
