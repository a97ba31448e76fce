// Property cells of objects, value cells, and the moves between a cell, a message value and
// the interpreter's accumulator.
#include "ui/property.h"

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

constexpr size_t NUMBER_BYTES = 12;

// 0 means that the cell holds the value itself. A string takes two length bytes and its text
// without a NUL, so "abc" needs 5; even the empty string gives 2, which keeps it apart from the
// integer-like types.
size_t block_bytes(int type, int length) {
  switch (type) {
    case VT_STRING: return size_t(length) + 2;
    case VT_NUMBER:
    case VT_DATE: return NUMBER_BYTES;
    case VT_REAL: return sizeof(double);
    default: return 0;
  }
}

int string_length_of(const VALUE_CELL_T* cell) {
  return cell->block ? get_le16(static_cast<const uint8_t*>(cell->block)) : 0;
}

int accumulator_string_length() {
  int n = *ui_hooks.acc.valstr_length, max = ui_hooks.max_string_length();
  return n < max ? n : max;
}

// The NUL goes after the cut text, so the accumulator needs room for the maximum length plus one.
// memmove allows a text that already lies in the accumulator.
void set_accumulator_text(const char* text, size_t n) {
  size_t max = size_t(ui_hooks.max_string_length());
  if (n > max) n = max;
  std::memmove(ui_hooks.acc.valstr, text, n);
  ui_hooks.acc.valstr[n] = 0;
  *ui_hooks.acc.valstr_length = uint16_t(n);
}

}  // namespace

// The array is reallocated for each new cell, so pointers from find_property become invalid and
// the index of every older cell rises by one.
void add_property(OBJECT_T* object, int id, int type) {
  if (!object->property) {
    if (!mem_alloc(&object->property, sizeof(PROPERTY_TABLE_T)))
      internal_error("property : 53 ( object->property != 0L )");
    *object->property = {nullptr, 0};
  }
  PROPERTY_TABLE_T* t = object->property;
  PROPERTY_CELL_T* cells = nullptr;
  if (!t->data_ptr) {
    if (!mem_alloc(&cells, sizeof(PROPERTY_CELL_T)))
      internal_error("property : 56 ( object->property->data_ptr != 0L )");
  } else {
    if (!mem_alloc(&cells, (size_t(t->count) + 1) * sizeof(PROPERTY_CELL_T)))
      internal_error("property : 64 ( tmp != 0L )");
    // The byte copy hands the value blocks over to the new array; the old array is therefore freed
    // without releasing its cells, which would free blocks still in use.
    std::memcpy(cells + 1, t->data_ptr, size_t(t->count) * sizeof(PROPERTY_CELL_T));
    mem_free(&t->data_ptr);
  }
  cells[0].cell = VALUE_CELL_T{uint8_t(type), nullptr, 0};
  cells[0].id = int16_t(id);
  t->data_ptr = cells;
  t->count++;
}

PROPERTY_CELL_T* find_property(OBJECT_T* object, int id) {
  PROPERTY_TABLE_T* t = object ? object->property : nullptr;
  for (int i = 0; t && i < t->count; ++i)
    if (t->data_ptr[i].id == int16_t(id)) return &t->data_ptr[i];
  return nullptr;
}

void release_properties(OBJECT_T* object) {
  PROPERTY_TABLE_T* t = object->property;
  if (!t) return;
  // The blocks go first, as they can be reached only through the cells.
  for (int i = 0; i < t->count; ++i) release_value_cell(&t->data_ptr[i].cell);
  mem_free(&t->data_ptr);
  mem_free(&object->property);
}

int define_property(OBJECT_T* object, int id, int message, int type, int access) {
  // The id keeps 12 bits so that the access bits fit above it: id 5 with access 0x3000 becomes
  // target 0x3005. The mapping is made even when the cell already exists.
  id &= 0xFFF;
  add_class_message(object->cls, message, id | access);
  int found = -1;
  PROPERTY_TABLE_T* t = object->property;
  for (int i = 0; t && i < t->count; ++i)
    if (t->data_ptr[i].id == id) found = i;
  if (found >= 0) return found;
  add_property(object, id, type);
  // add_property puts the new cell in front, hence index 0.
  return 0;
}

void release_value_cell(VALUE_CELL_T* cell) {
  if (cell_owns_block(cell->type)) mem_free(&cell->block);
  cell->block = nullptr;
  cell->type = VT_INTEGER;
  cell->value = 0;
}

int32_t store_value_cell(VALUE_CELL_T* cell) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  int type = *acc.value_type;
  // An accumulator without a value empties the cell to integer 0.
  if (type == VT_NONE) {
    release_value_cell(cell);
    return 0;
  }
  int length = type == VT_STRING ? accumulator_string_length() : 0;
  size_t need = block_bytes(type, length);
  // 1. Keep a block of the same type and size; release any other. Only the block types own
  // one: the value of any other type is never taken for a pointer.
  if (!cell_owns_block(cell->type)) {
    cell->block = nullptr;
  } else if (cell->block && (cell->type != type || (type == VT_STRING &&
                                                    string_length_of(cell) != length))) {
    // Storing "xyz" over "abc" reuses the 5-byte block, while "abcd" frees it and allocates 6
    // bytes. The allocation test below relies on mem_free leaving the pointer null.
    mem_free(&cell->block);
  }
  // 2. The value by the accumulator's type.
  cell->value = 0;
  // An empty string needs no block, although block_bytes gives 2 for it.
  if (need && !(type == VT_STRING && length == 0)) {
    if (!cell->block && !mem_alloc(&cell->block, need)) {  // 3. no block: integer 0
      cell->type = VT_INTEGER;
      return 0;
    }
    uint8_t* b = static_cast<uint8_t*>(cell->block);
    if (type == VT_STRING) {
      put_le16(b, uint16_t(length));
      std::memcpy(b + 2, acc.valstr, size_t(length));
    } else if (type == VT_REAL) {
      std::memcpy(b, acc.real, sizeof(double));
    } else {
      std::memcpy(b, acc.number, NUMBER_BYTES);
    }
  } else if (need) {
    mem_free(&cell->block);  // the empty string
  } else {
    cell->value = *acc.integer;
  }
  cell->type = uint8_t(type);  // 4.
  // This is 0 for the block types, because the value was cleared above and only the integer-like
  // branch sets it.
  return cell->value;
}

// A null block is valid for every block type and loads as an empty string or zero.
void load_value_cell(const VALUE_CELL_T* cell, int conversion) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  const uint8_t* b = static_cast<const uint8_t*>(cell->block);
  int type = cell->type;
  switch (type) {
    case VT_STRING:
      if (b) set_accumulator_text(reinterpret_cast<const char*>(b + 2), get_le16(b));
      else set_accumulator_text("", 0);
      break;
    case VT_NUMBER:
    case VT_DATE:
      if (b) std::memcpy(acc.number, b, NUMBER_BYTES);
      else number_clear(acc.number);
      break;
    case VT_REAL:
      if (b) std::memcpy(acc.real, b, sizeof(double));
      else *acc.real = 0.0;
      break;
    default:
      *acc.integer = cell->value;
  }
  *acc.value_type = int16_t(type);
  // The conversion works on the accumulator, so value and type must both be in place first; the
  // cell itself keeps its type.
  if (conversion >= 0 && conversion != type) ui_hooks.convert_value(type, conversion);
}

// The type comes from the caller and is not compared with the accumulator's own, so it must name
// the register that was filled last.
MsgValue value_as_long(int type) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  switch (type) {
    case VT_STRING: return mv_text(acc.valstr);
    case VT_NUMBER:
    case VT_DATE: return mv_number(acc.number);
    case VT_REAL: return mv_real(acc.real);
    default: return mv_int(*acc.integer);
  }
}

// A date passed on by value_as_long comes back as VT_NUMBER, since both types travel as MV_NUMBER.
// A text longer than the maximum string length is cut.
int message_value_to_accumulator(MsgValue v) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  int type = VT_INTEGER;
  switch (v.kind) {
    case MV_TEXT:
      set_accumulator_text(v.text, std::strlen(v.text));
      type = VT_STRING;
      break;
    case MV_NUMBER:
      std::memcpy(acc.number, v.number, NUMBER_BYTES);
      type = VT_NUMBER;
      break;
    case MV_REAL:
      *acc.real = *v.real;
      type = VT_REAL;
      break;
    default:
      *acc.integer = mv_long(v);
  }
  *acc.value_type = int16_t(type);
  return type;
}

}  // namespace qx
