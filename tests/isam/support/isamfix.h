// Fixture encoder for database files, written from the byte tables of the file formats and
// kept apart from the engine's own codec so that one mistake cannot hide in both: data file
// headers (current and older layout, either byte order), data files with fixed-length
// records, filelist.cfg entries and index files built by hand.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

struct FIX_FIELD_T {
  int position = 1;    // first byte, counting from 1
  int length = 1;      // bytes; for T and B fields the number of 16-byte units
  int type = 0;        // 0 A, 1 N, 2 D, 3 O, 5 T, 6 B
  int decimals = 0;    // N fields: decimal bytes
  int main_index = 0;
  int related_file = 0, related_field = 0, flags = 0;
};

struct FIX_INDEX_T {
  std::vector<int> fields;  // segment field numbers, 0 = RECNUM
  std::vector<int> flags;   // per segment: 1 descending, 2 case-insensitive (may be shorter)
  bool batch = false;
};

struct FIX_HEADER_T {
  int layout = 30;           // 30 or 31 current, 0 older
  bool big_endian = false;
  bool checksums = true;     // byte 64 'i' (current layout only)
  uint32_t highest = 0, deleted_head = 0, in_use = 0, max_records = 1000;
  int record_length = 16;
  int records_per_block = 0;  // 0: 512 / length, at least 1
  int header_blocks = 6;
  int reuse = 1, reread = 1, compression = 0;
  std::string logical = "FIXTURE";
  std::vector<FIX_FIELD_T> fields;
  std::vector<FIX_INDEX_T> indexes;
  // Bytes the engine only carries.
  uint8_t file_flags = 0, byte68 = 0, byte69 = 0;
  uint16_t word70 = 0, flags72 = 0, rebuild_mask = 0;
  uint32_t long148 = 0, code_table_offset = 0;
};

// CRC-16 (polynomial 1021h, start FFFFh), computed through a table.
uint16_t fixture_crc16(const uint8_t* bytes, size_t count);

// The header region of a data file: header_blocks x 512 bytes, check words filled in.
std::string fixture_header(const FIX_HEADER_T& h);

// Byte place of record n of an uncompressed file.
uint32_t fixture_record_place(const FIX_HEADER_T& h, uint32_t n);

// A whole uncompressed data file: the header and the records 1..records.size() (slot 0 is
// zeros); highest and in-use counters are taken from h as given.
std::string fixture_data_file(const FIX_HEADER_T& h, const std::vector<std::string>& records);

// A filelist.cfg whose entry n holds the given root, display and logical names.
struct FIX_ENTRY_T {
  int number;
  std::string root, display, logical;
};
std::string fixture_filelist(const std::vector<FIX_ENTRY_T>& entries, int last_number = 255);

// An index file of `levels` levels holding `entries` (sorted ascending, keys of key_length
// bytes): leaves filled with up to `per_block` entries (0 = as many as fit), the blocks of
// each level numbered so that the rightmost block of level l is block l - 1 and the others
// follow from block `levels` on. An empty list gives the empty index of that depth.
std::string fixture_index_file(int key_length, int levels,
                               const std::vector<std::pair<std::string, uint32_t>>& entries,
                               bool big_endian = false, int per_block = 0);

}  // namespace qx::test
