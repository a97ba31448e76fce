// The assembler of program sources: a line-oriented text that names the header, pages with
// their texts and windows, data items, argument lists, labels, instructions, stored
// expressions and symbols, assembled through ProgramBuilder into a compiled program file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::vrx {

// Assembles `source`. On success `out` holds the file and the result is true; otherwise
// `errors` holds one "line N: ..." (or builder) message per problem. `unchecked` writes the
// file even when the builder's checks fail (for malformed test files).
bool assemble(const std::string& source, std::vector<uint8_t>& out, std::string& errors,
              bool unchecked = false);

}  // namespace qx::vrx
