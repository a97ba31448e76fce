// The running program's debug-symbol index (module runsym): a name's value text, looked up
// by its hash bucket in the index that the program header's word at 0xA8 locates.
#pragma once

namespace qx {

constexpr unsigned SYMBOL_BUFFER_SIZE = 256;

// The value text of `name` (at most 255 characters) in the 256-byte symbol buffer, or null
// when the program has no index, the index cannot be read or the name is not in it. The index
// is opened on first use in each program (the loader clears the opened switch); the buffer is
// allocated on first use ("runsym : 97 ( symbuf != 0L )" when memory is short).
const char* lookup_symbol(const char* name);

}  // namespace qx
