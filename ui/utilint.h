// What the tools' UI support modules share among themselves: the UI program's argument lists
// as the operand reader reads them, and the state of the start-up line being run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Bytes of the argument-list area (the data area when the program has no area of its own).
size_t ui_arglist_bytes();
// The count byte of the list at `offset`; error 35 and 0 outside the area.
int ui_arg_list_count(int offset);
// The descriptor of argument b of the list; zeros (and error 35) outside the area.
const uint8_t* ui_arg_list_operand(int offset, int b);
// Argument b as an integer, or as a text in the value buffer; 0 (or empty) past the count.
int32_t ui_list_integer(int offset, int b);
const char* ui_list_string(int offset, int b);

}  // namespace qx
