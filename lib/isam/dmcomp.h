// DMCOMP record coding: run coding of a record, optionally followed by bit coding of the
// run-coded bytes with a prefix code, the built-in STANDARD code table, the choice between
// the two forms, and expansion of a stored form back into a record buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

// A code table: nine arrays of 256 bytes.
constexpr size_t CODE_TABLE_SIZE = 2304;
constexpr size_t CT_LENGTH = 0;    // code length in bits of each byte value (0 = no code)
constexpr size_t CT_BITS = 256;    // four arrays of code bytes (256, 512, 768, 1024)
constexpr size_t CT_NEXT0 = 1280;  // node reached on a 0 bit, 0 when the bit ends a code
constexpr size_t CT_NEXT1 = 1536;  // node reached on a 1 bit, 0 when the bit ends a code
constexpr size_t CT_LEAF0 = 1792;  // byte decoded when a 0 bit ends a code at the node
constexpr size_t CT_LEAF1 = 2048;  // byte decoded when a 1 bit ends a code at the node

// A code table as a file control block holds it.
struct CODE_TABLE_T {
  uint8_t bytes[CODE_TABLE_SIZE];
};

// Bit 15 of a stored form's length word (and of dmcomp_measure's result): bit-coded data.
constexpr uint16_t DMCOMP_BITCODED = 0x8000;
// The largest stored form (length word included) that the 15-bit length word can carry.
constexpr size_t DMCOMP_MAX_STORED = 0x7FFF;

// The built-in STANDARD table: code lengths and codes as given, decoding arrays built once.
const uint8_t* standard_code_table();
CODE_TABLE_T* standard_code_table_block();

// Fills `table` (CODE_TABLE_SIZE bytes) from per-byte code lengths (0 = the byte has no code,
// else 1..32) and codes (the code's bits as a binary number, first bit most significant).
// Returns false when the codes are not a prefix code or need more than 256 tree nodes; the
// table is then all zero. Sets no error.
bool build_code_table(const uint8_t lengths[256], const uint32_t codes[256], uint8_t* table);

// The code length and the code of byte value `b` as a table holds them (code right-aligned).
void code_of(const uint8_t* table, uint8_t b, int* length, uint32_t* code);

// The size of the coded data (without the length word) of record `rec` of `L` bytes: the
// run-coded size, or, with a table, the bit-coded size with DMCOMP_BITCODED set when it is
// smaller. A table that lacks the code of a byte that occurs gives the run-coded size. A size
// above 7FFFh is reported as 7FFFh (a form too large to store).
uint32_t dmcomp_measure(const uint8_t* table, const uint8_t* rec, size_t L);

// The stored form of `rec` (16-bit length word, least significant byte first, then the data)
// in the form dmcomp_measure chooses, into *out. Returns true on success. When the stored form
// would not fit the 15-bit length word, or the coding overruns the measured size: error 10 with
// the detail "DMCOMP", *out emptied, false.
bool dmcomp_compress(const uint8_t* table, const uint8_t* rec, size_t L, std::vector<uint8_t>* out);

// Decodes the stored form `stored` (of which `avail` bytes are readable) into `buf`, writing
// exactly `L` bytes: what the data does not cover is zero-filled. A bit-coded form without a
// table: error 8 and `buf` zero-filled. Data beyond `avail` or beyond L bytes is ignored.
void dmcomp_expand(const uint8_t* table, const uint8_t* stored, size_t avail, uint8_t* buf, size_t L);

// Run coding alone: the run-coded bytes of `rec` appended to *out.
void run_encode(const uint8_t* rec, size_t L, std::vector<uint8_t>* out);

}  // namespace qx
