// ATOM arrays: an object (class 19) holding a growable array of value cells that a program
// uses as a dynamic array of strings, numbers, dates, integers and reals. The element
// operations here serve ATOM_HANDLER and BROADCAST_HANDLER (ui/bcast.h), which turns an
// array of object ids into a fan-out.
#pragma once
#include <cstdint>

#include "ui/object.h"
#include "ui/property.h"

namespace qx {

// The array object: the object's base, then the cells.
struct ATOM_T {
  OBJECT_T base;
  VALUE_CELL_T* data_ptr;  // count contiguous cells; a 1-byte block while empty
  uint16_t count;
  // Kept beside the record: the cells the block has room for, so that an array growing one
  // element at a time is not copied at every step.
  uint16_t room;
};

// The record size an array answers to 337.
constexpr int ATOM_RECORD_SIZE = 46;

// The object as an array (class kind 5), else null.
ATOM_T* atom_of(OBJECT_T* object);

// Element i, null outside 0..count-1.
VALUE_CELL_T* atom_element(ATOM_T* a, int32_t i);

// Element i takes the accumulator's value; an i at or past the count first grows the array to
// i + 1 elements, the new ones integer 0. Error 67 (nothing changed) for a negative i or when
// 5 x i + 38 reaches 65536; error 10 when the cells cannot grow. 1 when stored.
int atom_set(ATOM_T* a, int32_t i);

// Inserts the accumulator's value before element i (at the end when i is past it); later
// elements move up. Error 67 for a negative i, when 5 x i + 5 reaches 65535 or when the new
// count needs 64 KB of cells or more; error 10 when the cells cannot grow. Nothing changes
// on an error. 1 when inserted.
int atom_insert(ATOM_T* a, int32_t i);

// Deletes element i (released); later elements move down. Nothing outside the range.
void atom_delete(ATOM_T* a, int32_t i);

// Keeps the first n elements (0 <= n < count), releasing the rest; nothing for another n.
void atom_truncate(ATOM_T* a, int32_t n);

// Sorts the elements: by type number first, then two strings by the collating comparison,
// two numbers or dates by their packed value, two reals, two integers by value; descending
// when `descending`. Equal elements keep no particular order.
void atom_sort(ATOM_T* a, int descending);

// The order of two cells as atom_sort sees it: negative, 0 or positive.
int atom_compare(const VALUE_CELL_T& x, const VALUE_CELL_T& y);

// Releases every cell and the block (the array is then without cells, count 0).
void atom_release(ATOM_T* a);

}  // namespace qx
