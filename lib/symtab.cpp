// Reads the debug-symbol index of a compiled program through the file pool, block by block.
#include "lib/symtab.h"

#include <cstring>

#include "lib/bytes.h"

namespace qx {

// Shared by all functions below: open_symbol_table must set file and start before find_symbol can
// answer. Each lookup loads its own blocks here, so it also moves the place from which
// next_symbol_string continues.
SYMBOL_TABLE_T symbol_table;

namespace {
constexpr size_t SYMBOL_TEXT_LIMIT = 255;
}

int open_symbol_table(POOLED_FILE_T* file, const uint8_t* header) {
  symbol_table.file = file;
  // The header word counts 128-byte blocks, so a word of 3 puts the table at byte 384.
  symbol_table.start = uint32_t(get_le16(header + SYMBOL_HEADER_WORD)) * SYMBOL_BLOCK_SIZE;
  symbol_table.block_length = symbol_table.position = 0;
  if (symbol_table.start == 0) return 1;
  return read_symbol_block(symbol_table.start);
}

uint8_t read_symbol_block(uint32_t offset) {
  SYMBOL_TABLE_T& t = symbol_table;
  // Emptying the block first means that after a failed read next_symbol_string reports the end
  // instead of handing out old bytes.
  t.block_length = t.position = 0;
  t.next_block = offset + SYMBOL_BLOCK_SIZE;
  if (!t.file) return 255;
  uint8_t status = 0;
  size_t got = file_read_at(t.file, t.block, &status, SYMBOL_BLOCK_SIZE, offset);
  if (got == 0 || got > SYMBOL_BLOCK_SIZE) return 255;
  t.block_length = uint32_t(got);
  return 0;
}

int next_symbol_string(char* out, size_t n) {
  SYMBOL_TABLE_T& t = symbol_table;
  if (!out) n = 0;
  size_t k = 0;
  for (;;) {
    if (t.position >= t.block_length) {
      // A short block was the end of the file: nothing follows it.
      if (t.block_length < SYMBOL_BLOCK_SIZE || read_symbol_block(t.next_block) != 0) {
        if (out) out[k] = 0;
        return 1;
      }
    }
    uint8_t c = t.block[t.position++];
    if (c == 0xFF) {
      if (out) out[k] = 0;
      return 1;
    }
    if (c == 0) {
      if (out) out[k] = 0;
      return 0;
    }
    // Characters past n are still consumed, only not stored, so the position ends at the start of
    // the next string.
    if (k < n) out[k++] = char(c);
  }
}

// For "AB", h starts at 2, becomes 65 + 6 = 71, then 66 + 213 = 279, which is the bucket.
unsigned symbol_hash(const char* name) {
  unsigned h = unsigned(strlen(name));
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = *p + 3 * h;
  return h & 0x1FF;
}

// The bucket's offset leads to its first name; names and values then alternate, so a name that
// does not match has its value skipped before the next comparison.
int find_symbol(const char* name, char* out, size_t n) {
  if (out) out[0] = 0;
  if (!name || !symbol_table.file || symbol_table.start == 0) return 0;
  unsigned bucket = symbol_hash(name);
  uint8_t entry[4];
  uint8_t status = 0;
  size_t got = file_read_at(symbol_table.file, entry, &status, 4, int64_t(symbol_table.start) + 4 * bucket);
  if (got != 4 || status != 0) return 0;
  uint32_t offset = get_le32(entry);
  // An offset of 0 marks an empty bucket.
  if (offset == 0 || read_symbol_block(offset) != 0) return 0;
  char candidate[SYMBOL_TEXT_LIMIT + 1];
  for (;;) {
    if (next_symbol_string(candidate, SYMBOL_TEXT_LIMIT) != 0) break;
    if (strcmp(candidate, name) == 0) {
      size_t limit = n < SYMBOL_TEXT_LIMIT ? n : SYMBOL_TEXT_LIMIT;
      next_symbol_string(out, limit);
      return 1;
    }
    // Buckets follow each other without a separator, so a name that hashes elsewhere is the sign
    // that this one is over.
    if (symbol_hash(candidate) != bucket) break;  // the bucket has ended
    if (next_symbol_string(nullptr, 0) != 0) break;
  }
  if (out) out[0] = 0;
  return 0;
}

}  // namespace qx
