// Writes the image of a compiled program that carries a debug-symbol index, for the lookup
// tests: a header whose word at 0xA8 gives the table's 128-byte block, the 512 bucket offsets,
// and the name/value pairs bucket after bucket, ended by 0xFF.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

// The bucket of a name, written out here on its own so that the writer does not lean on the
// code it tests.
unsigned symbol_index_bucket(const std::string& name);

struct SYMBOL_INDEX_IMAGE_T {
  std::string bytes;                  // the whole file
  std::vector<uint32_t> entry_offset; // file offset of each symbol's name, in the given order
};

// The file image: `table_block` x 128 zero bytes of header (with the word at 0xA8 =
// table_block), the table, then `trailing` bytes after the end mark. Symbols of one bucket keep
// their given order. REQUIRES: table_block >= 2 (the header holds 256 bytes).
SYMBOL_INDEX_IMAGE_T build_symbol_index(const std::vector<std::pair<std::string, std::string>>& symbols,
                                        uint16_t table_block = 2, const std::string& trailing = "");

}  // namespace qx::test
