// Properties and value cells: the 5-byte value cell (a type and a value or a block that holds
// it), the property cells of an object, and the moves between a cell and the interpreter's
// accumulator.
#pragma once
#include <cstdint>

#include "lib/valtype.h"
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// Value types of a cell: the interpreter's value types (lib/valtype.h), and none.
enum : uint8_t { VT_NONE = 8 };

// A value cell: types 0 (a block {16-bit length, bytes}; null for the empty string), 1 and 2
// (a block of 12 bytes) and 5 (a block of 8 bytes) own a block; every other type holds its
// 32-bit value itself.
struct VALUE_CELL_T {
  uint8_t type = VT_INTEGER;
  void* block = nullptr;
  int32_t value = 0;
};

inline int cell_owns_block(int type) {
  return type == VT_STRING || type == VT_NUMBER || type == VT_DATE || type == VT_REAL;
}

struct PROPERTY_CELL_T {
  VALUE_CELL_T cell;
  int16_t id;  // the low 12 bits of the property's message targets
};

struct PROPERTY_TABLE_T {
  PROPERTY_CELL_T* data_ptr;
  uint16_t count;
};

// Prepends the cell {type, value 0, id} to the object's properties. An allocation failing is
// the internal error "property : 53 ( object->property != 0L )", ": 56 ( ...data_ptr... )" or
// ": 64 ( tmp != 0L )".
void add_property(OBJECT_T* object, int id, int type);
// The object's first (newest) cell with that id, null when none.
PROPERTY_CELL_T* find_property(OBJECT_T* object, int id);
// Releases every cell's block, the cells and the header.
void release_properties(OBJECT_T* object);

// Maps `message` to target (id & 0xFFF) | access (0x1000 get, 0x3000 set) in the object's
// class; returns the index of the object's last cell with that id, or adds a cell of `type`
// and returns 0.
int define_property(OBJECT_T* object, int id, int message, int type, int access);

// Stores the accumulator into the cell (reusing its block when it has one of the same type
// and, for a string, length); a block that cannot be allocated leaves integer 0. Returns the
// stored 32-bit value of an integer-like cell, 0 for a cell with a block.
int32_t store_value_cell(VALUE_CELL_T* cell);
// Puts the cell's value into the accumulator (a string cut to the maximum string length and
// NUL-terminated), then converts it to `conversion` when that is >= 0.
void load_value_cell(const VALUE_CELL_T* cell, int conversion);
// The accumulator of value type `type` as a message value: the string accumulator's text
// for 0, the number register for 1 and 2, the real register for 5, else the integer.
MsgValue value_as_long(int type);
// Releases the cell's block (only types 0, 1, 2, 5 own one) and leaves integer 0.
void release_value_cell(VALUE_CELL_T* cell);

// Puts a message value into the accumulator by its kind (a text, a number, a real or an
// integer) and returns the value type it gave the accumulator.
int message_value_to_accumulator(MsgValue v);

}  // namespace qx
