// The listing of a compiled program file: header fields by name, pages with their texts,
// windows, data area, argument lists, every instruction decoded, expression code and
// symbols. It reads the file from the byte tables alone and tolerates malformed files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qx::vrx {

// The listing of `file`. Sections that lie outside the file are named as such; the result
// is always a complete text.
std::string list_program(const std::vector<uint8_t>& file);

// Text of a 12-byte number: "-" when negative, the integer digits, "." and the decimals
// without trailing zeros (no "." for a whole number).
std::string packed_to_text(const uint8_t* p);

// A text quoted and escaped the way the assembler reads it back: \" \\ \n \t \xHH.
std::string quote_text(const std::string& text);

}  // namespace qx::vrx
