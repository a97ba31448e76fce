// The custom code table of a CUSTOM-compressed file: byte statistics of its records' run-coded
// form, a Huffman tree over them limited to 32-bit codes, the nine-plane table the record
// coder reads, and the table stored as a chunk of the file's .VLD.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qxfutil/ddwork.h"

namespace qx {

// Size of the stored block: a 16-bit length word holding its own size, then the table.
constexpr size_t STORED_TABLE_SIZE = 2306;
constexpr int HUFF_INNER_POOL = 768;  // inner nodes a build may use
constexpr int HUFF_MAX_CODE = 32;     // longest code in bits

// Adds to `counts` the bytes that the run-length stage makes of a record of `n` bytes: a run
// of 3..127 equal bytes counts the byte and the run length; a literal run counts its bytes
// and 128 + its length.
void count_record_runs(const uint8_t* rec, size_t n, uint64_t counts[256]);

// Builds the table (2304 bytes, zeroed first) from the byte counts. Error 76 when the tree
// cannot be limited to 32-bit codes within the node pool or needs more than 255 inner decode
// nodes; the table is then all zero. Returns false on error.
bool build_huffman_table(const uint64_t counts[256], uint8_t* table);

// The statistics pass over every active record of open file `n` (progress titled with UI
// text 20531 and `logical`), then the table build into `table`. Returns false with the error
// pending (a record read error, 76).
bool gather_compression_stats(uint8_t* table, int n, const char* logical);

// Stores file n's code table in its .VLD as a 2306-byte block: rewritten at header field 44
// when that is set, else a new chunk; field 44 gets the offset, which is returned (0 with the
// store's error pending).
uint32_t store_compression_table(int n);

// Recompression of a CUSTOM file with a table from its own records: the definition opened
// exclusively (error 62 cleared), 8274 for another compression, else status bits 12 and 14
// set and the definition saved in place (`dir` null or empty) or through `dir`; the
// definition released. Returns the pending-error flag.
int recompress_file(FILE_REF_T ref, const char* dir);

}  // namespace qx
