// Command group 9, the string commands (576 to 591): padding, left, right and middle parts,
// appending, searching, inserting, removing, length, character codes, upper case, trimming,
// the command-line words and the maximum string length. They work in valstr and altstr and
// store through the operand layer; no result is longer than the maximum string length.
#pragma once
#include <cstddef>

namespace qx {

// Runs the current instruction of group 9; other words of the group do nothing. Variables 12
// (count or position) and 13 (length) are read at the start, a negative one as 0.
void exec_string_command();

// 0-based place of the first `needle` (needle_length bytes) in `text` (text_length bytes),
// trying the places from 0 upward; -1 when absent or when the needle is empty.
int find_substring(const char* needle, size_t needle_length, const char* text,
                   size_t text_length);

}  // namespace qx
