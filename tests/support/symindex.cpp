// The writer of debug-symbol indexes for tests.
#include "tests/support/symindex.h"

#include <map>

namespace qx::test {

unsigned symbol_index_bucket(const std::string& name) {
  uint32_t h = uint32_t(name.size());
  // The sum wraps at 32 bits. "AB" starts at its length 2, then gives 65 + 3 * 2 = 71 and 66 + 3 *
  // 71 = 279, so bucket 279.
  for (unsigned char c : name) h = c + 3 * h;
  return h % 512;
}

SYMBOL_INDEX_IMAGE_T build_symbol_index(const std::vector<std::pair<std::string, std::string>>& symbols,
                                        uint16_t table_block, const std::string& trailing) {
  SYMBOL_INDEX_IMAGE_T image;
  const size_t start = size_t(table_block) * 128;
  std::string& b = image.bytes;
  b.assign(start + 512 * 4, '\0');
  b[0xA8] = char(table_block & 0xFF);
  b[0xA9] = char(table_block >> 8);
  std::map<unsigned, std::vector<size_t>> buckets;
  for (size_t i = 0; i < symbols.size(); ++i) buckets[symbol_index_bucket(symbols[i].first)].push_back(i);
  image.entry_offset.assign(symbols.size(), 0);
  // The map yields buckets in ascending order. With table_block 2 the table spans bytes 256 to
  // 2303, so the first pair starts at 2304, stored low byte first as 00 09 00 00. A bucket without
  // symbols keeps offset 0.
  for (const auto& [bucket, members] : buckets) {
    uint32_t first = uint32_t(b.size());
    for (int k = 0; k < 4; ++k) b[start + bucket * 4 + k] = char((first >> (8 * k)) & 0xFF);
    for (size_t i : members) {
      image.entry_offset[i] = uint32_t(b.size());
      b += symbols[i].first;
      b += '\0';
      b += symbols[i].second;
      b += '\0';
    }
  }
  b += char(0xFF);
  b += trailing;
  return image;
}

}  // namespace qx::test
