// Lookup of names in the debug-symbol index that the compiler may write into a compiled
// program file: 512 hash buckets of 32-bit file offsets at the table start (the program
// header's word at byte 168, times 128), then NUL-terminated name and value pairs stored
// bucket after bucket, running on across 128-byte blocks, ended by a byte 0xFF.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

constexpr size_t SYMBOL_BLOCK_SIZE = 128;
constexpr size_t SYMBOL_BUCKETS = 512;
constexpr size_t SYMBOL_HEADER_WORD = 168;  // program header: table start in 128-byte units

// The lookup state: one program's table at a time.
struct SYMBOL_TABLE_T {
  POOLED_FILE_T* file = nullptr;  // the program file
  uint32_t start = 0;             // byte offset of the table, 0 = the program has none
  uint8_t block[SYMBOL_BLOCK_SIZE] = {};
  uint32_t block_length = 0;      // bytes of the block read (fewer than 128 at the file's end)
  uint32_t position = 0;          // offset of the next byte in the block
  uint32_t next_block = 0;        // file offset of the block after this one
};

extern SYMBOL_TABLE_T symbol_table;

// Remembers the program file and the table start from the 256-byte program header. Returns
// 1 when the program has no table; else reads the block at the table start and returns its
// status (0, or 255 when it could not be read).
int open_symbol_table(POOLED_FILE_T* file, const uint8_t* header);

// Reads the 128 bytes at `offset` into the block buffer (a shorter block at the end of the
// file counts); the next block follows it. Status 0, or 255 when nothing could be read.
uint8_t read_symbol_block(uint32_t offset);

// Copies the next string of the table into `out` (at most n characters and a NUL; n = 0 or a
// null out only skips it), loading the next block when the current one is used up. Returns 0
// at the string's NUL, 1 at the end byte 0xFF or when the next block cannot be read.
// REQUIRES: out holds n + 1 bytes.
int next_symbol_string(char* out, size_t n);

// The bucket of a name: h = its length; h = c + 3 x h for each character (as 0..255); h & 0x1FF.
unsigned symbol_hash(const char* name);

// The value text of `name` into `out` (at most n characters, names and values cut at 255).
// Returns 1 when found; 0 when not (out emptied), also when the table cannot be read.
// REQUIRES: out holds n + 1 bytes.
int find_symbol(const char* name, char* out, size_t n);

}  // namespace qx
