// The running program's debug-symbol index (module runsym): a name's value text, looked up
// by its hash bucket in the index that the program header's word at 0xA8 locates, and the
// name of a symbol number.
#pragma once

namespace qx {

constexpr unsigned SYMBOL_BUFFER_SIZE = 256;

// The value text of `name` (at most 255 characters) in the 256-byte symbol buffer, or null
// when the program has no index, the index cannot be read or the name is not in it. The index
// is opened on first use in each program (the loader clears the opened switch); the buffer is
// allocated on first use ("runsym : 97 ( symbuf != 0L )" when memory is short).
const char* lookup_symbol(const char* name);

// The name of symbol number n in the symbol buffer (taken on first use): with b = n & 0xFFF
// for a positive n with 0x1000 set, else n, the name the index's symbol-number table gives
// for b; without one a made-up name: "Line:%d" (-b) for b < 0, "SET_PROPERTY_ID_%d" or
// "GET_PROPERTY_ID_%d" for 0x1000 (with or without 0x2000), "GET_CHILD_%d" (n & 0x7FFF) for
// 0x4000, else "MSG_%d" (also whenever the program has no index).
const char* symbol_name(int n);

}  // namespace qx
