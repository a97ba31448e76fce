// The file control block: the in-memory image of a data file's header (current layout, native
// byte order, 2776 bytes addressable by offset) with the open file's run-time state. Byte
// places that carry nothing on disk hold run-time bytes; the pointers live beside the image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/bytes.h"
#include "lib/isam/dbfile.h"

namespace qx {

struct ICB_T;         // index control block (lib/isam/btree.h)
struct CODE_TABLE_T;  // bit-coding table of compressed files (record compression module)

// Sizes.
constexpr size_t FCB_IMAGE_SIZE = 2776;   // 736 fixed bytes and 255 field definitions
constexpr size_t HDR_FIXED_SIZE = 736;    // current layout without field definitions
constexpr size_t HDR_OLD_FIXED_SIZE = 196;  // older layout without field definitions
constexpr size_t HDR_PROBE_SIZE = 128;    // first read of a header
constexpr size_t HDR_NEW_BLOCKS = 6;      // header blocks of a file the engine creates
constexpr size_t DYNAMIC_SIZE = 20;       // counters and check words at the file's start
constexpr size_t INDEX_DEF_SIZE = 34;
constexpr size_t FIELD_DEF_SIZE = 8;
constexpr int MAX_INDEXES = 16;
constexpr int MAX_SEGMENTS = 16;
constexpr int MAX_OLD_INDEXES = 10;
constexpr int MAX_OLD_SEGMENTS = 6;
constexpr int MAX_KEY_LENGTH = 255;
constexpr int KEY_BUFFER_SIZE = 260;      // size of the shared key buffer keyp

// Places of the current layout (and of the control block image).
enum : size_t {
  H_HIGHEST = 0,           // 32: highest record number used so far
  H_DELETED_HEAD = 4,      // 32: head of the deleted-record chain
  H_IN_USE = 8,            // 32: records in use
  H_MAX_RECORDS = 12,      // 32: maximum number of records
  H_DYN_CRC = 16,          // 16: on disk: check word of bytes 0-15
  H_CURRENT_RECORD = 16,   // 32: in memory: current record number
  H_LAYOUT_MARK = 28,      // 8: 30
  H_LAYOUT = 29,           // 8: 30/31 current, 0 older, 23 converted in memory
  H_FILE_FLAGS = 30,       // 8
  H_COMPRESSION = 31,      // 8: 0 NONE, 1 FAST, 2 STANDARD, 3 CUSTOM
  H_CODE_TABLE_OFFSET = 44,  // 32: .VLD offset of the custom code table
  H_CHECKSUMS = 64,        // 8: 'i' = check words on
  H_WORD70 = 70,           // 16: carried
  H_FLAGS72 = 72,          // 16: file flags, carried
  H_CHANGED_INDEXES = 74,  // 16: in memory: indexes whose old keys were removed
  H_HEADER_CRC = 76,       // 16: check word of bytes 20 .. 735 + 8 nf
  H_LONG148 = 148,         // 32: carried
  H_RECS_PER_BLOCK = 152,  // 16
  H_RECORD_LENGTH = 154,   // 16
  H_MODE = 160,            // 8: in memory: mode flags; written as 0
  H_READ_UNDER_LOCK = 162, // 8: in memory
  H_HEADER_BLOCKS = 163,   // 8: header size in 512-byte blocks
  H_REUSE = 164,           // 8: re-use deleted records
  H_NF = 165,              // 8: number of fields
  H_CHANGED = 166,         // 8: in memory: buffer changed
  H_LAST_INDEX = 167,      // 8: in memory: index of the last find
  H_REREAD = 168,          // 8: re-read option
  H_KEYS_DUE = 169,        // 8: in memory: keys removed or not yet inserted
  H_ACTIVE = 170,          // 8: in memory: a record is active
  H_BYTE_ORDER = 173,      // 8: 1 little-endian, else big-endian
  H_REBUILD_MASK = 174,    // 16: carried
  H_INDEX_DEFS = 176,      // 16 x 34
  H_LOGICAL_NAME = 720,    // 16: NUL-terminated
  H_FIELD_DEFS = 736,      // nf x 8
};

// Layout byte values.
constexpr uint8_t LAYOUT_MARK = 30;
constexpr uint8_t LAYOUT_CURRENT = 30;
constexpr uint8_t LAYOUT_CURRENT_B = 31;
constexpr uint8_t LAYOUT_OLD = 0;
constexpr uint8_t LAYOUT_CONVERTED = 23;
constexpr uint8_t CHECKSUMS_ON = 'i';

// Mode flags (byte 160).
enum : uint8_t {
  MODE_NO_REREAD = 0x01,     // no re-read check on save
  MODE_NO_LOCK_ALL = 0x02,   // left out of lock-all
  MODE_NO_SAVE_LOCK = 0x04,  // no locking while saving
  MODE_FIXED = 0x08,         // fields of an active record may not change (66)
  MODE_READ_ONLY = 0x10,     // delete and emptying refused (63)
  MODE_NO_FIND = 0x20,       // finds barred (64)
  MODE_NO_NEW = 0x40,        // no new records (65)
  MODE_REREAD_HEADER = 0x80, // re-read the dynamic header in single-user mode too
  MODE_NO_WRITE_ACCESS = 0x5B,
};

// Index definition bits.
constexpr uint8_t INDEX_BATCH = 0x80;
constexpr uint8_t INDEX_COUNT_MASK = 0x7F;
constexpr uint8_t SEG_DESCENDING = 0x01;
constexpr uint8_t SEG_NO_CASE = 0x02;

// Field types (definition byte 4).
enum : uint8_t { FT_A = 0, FT_N = 1, FT_D = 2, FT_O = 3, FT_T = 5, FT_B = 6 };

struct FCB_T {
  uint8_t image[FCB_IMAGE_SIZE] = {};  // header image, native (little-endian) order
  uint8_t dynamic[DYNAMIC_SIZE] = {};  // the .DAT's first 20 bytes as last read or written
  // Run-time state kept beside the image at the places the image reserves for it.
  uint8_t* record = nullptr;           // place 20: record buffer, record-length bytes
  DBFILE_T* dat = nullptr;             // place 24: the open .DAT
  DBFILE_T* vld = nullptr;             // place 40: the open .VLD (compressed files)
  CODE_TABLE_T* code_table = nullptr;  // place 48: bit-coding table, or null
  uint16_t* field_index_map = nullptr; // place 80: nf + 1 masks
  ICB_T* isfiles[MAX_INDEXES] = {};    // places 84 on: index control blocks
  uint16_t batch_in_memory = 0;        // indexes marked batch only because their open failed
  char root[84] = {};                  // root name the file was opened under
};

// Raw image access (native order).
inline uint8_t fcb_byte(const FCB_T* f, size_t off) { return f->image[off]; }
inline uint16_t fcb_u16(const FCB_T* f, size_t off) { return get_le16(f->image + off); }
inline uint32_t fcb_u32(const FCB_T* f, size_t off) { return get_le32(f->image + off); }
inline void fcb_set_byte(FCB_T* f, size_t off, uint8_t v) { f->image[off] = v; }
inline void fcb_set_u16(FCB_T* f, size_t off, uint16_t v) { put_le16(f->image + off, v); }
inline void fcb_set_u32(FCB_T* f, size_t off, uint32_t v) { put_le32(f->image + off, v); }

// Header values.
inline int fcb_nf(const FCB_T* f) { return f->image[H_NF]; }
inline int fcb_record_length(const FCB_T* f) { return fcb_u16(f, H_RECORD_LENGTH); }
inline int fcb_records_per_block(const FCB_T* f) { return fcb_u16(f, H_RECS_PER_BLOCK); }
inline uint32_t fcb_header_bytes(const FCB_T* f) { return 512u * f->image[H_HEADER_BLOCKS]; }
inline int fcb_compression(const FCB_T* f) { return f->image[H_COMPRESSION]; }
inline bool fcb_checksums_on(const FCB_T* f) { return f->image[H_CHECKSUMS] == CHECKSUMS_ON; }
inline bool fcb_big_endian(const FCB_T* f) { return f->image[H_BYTE_ORDER] != 1; }
inline uint8_t fcb_mode(const FCB_T* f) { return f->image[H_MODE]; }
inline int32_t fcb_current_record(const FCB_T* f) { return int32_t(fcb_u32(f, H_CURRENT_RECORD)); }
inline void fcb_set_current_record(FCB_T* f, int32_t n) { fcb_set_u32(f, H_CURRENT_RECORD, uint32_t(n)); }
// Defined part of the current layout for nf fields.
inline size_t header_defined_size(int nf) { return HDR_FIXED_SIZE + FIELD_DEF_SIZE * size_t(nf); }
inline size_t old_header_defined_size(int nf) { return HDR_OLD_FIXED_SIZE + FIELD_DEF_SIZE * size_t(nf); }

// Index definition i (1..16).
inline const uint8_t* index_def(const FCB_T* f, int i) { return f->image + H_INDEX_DEFS + INDEX_DEF_SIZE * (i - 1); }
inline uint8_t* index_def(FCB_T* f, int i) { return f->image + H_INDEX_DEFS + INDEX_DEF_SIZE * (i - 1); }
inline int index_segment_count(const FCB_T* f, int i) { return index_def(f, i)[0] & INDEX_COUNT_MASK; }
inline bool index_is_batch(const FCB_T* f, int i) { return (index_def(f, i)[0] & INDEX_BATCH) != 0; }
inline int index_segment_field(const FCB_T* f, int i, int s) { return index_def(f, i)[1 + s]; }
inline int index_segment_flags(const FCB_T* f, int i, int s) { return index_def(f, i)[17 + s]; }

// Field definition m (1..nf); field 0 is the record number (type N, length 4).
inline const uint8_t* field_def(const FCB_T* f, int m) { return f->image + H_FIELD_DEFS + FIELD_DEF_SIZE * (m - 1); }
inline uint8_t* field_def(FCB_T* f, int m) { return f->image + H_FIELD_DEFS + FIELD_DEF_SIZE * (m - 1); }
inline int field_type(const FCB_T* f, int m) { return m == 0 ? int(FT_N) : int(field_def(f, m)[4]); }
// Position of the field's first byte, counting from 1 (0 for field 0).
inline int field_position(const FCB_T* f, int m) { return m == 0 ? 0 : get_le16(field_def(f, m)); }
// Length in bytes: T and B fields count their 12-bit unit number x 16.
inline int field_length(const FCB_T* f, int m) {
  if (m == 0) return 4;
  const uint8_t* d = field_def(f, m);
  if (d[4] == FT_T || d[4] == FT_B) return 16 * (((d[2] & 0x0F) << 8) | d[3]);
  return d[3];
}
inline int field_main_index(const FCB_T* f, int m) { return m == 0 ? 0 : field_def(f, m)[2] >> 4; }
inline int field_decimals(const FCB_T* f, int m) { return m == 0 ? 0 : field_def(f, m)[2] & 0x0F; }
inline int field_related_file(const FCB_T* f, int m) { return m == 0 ? 0 : field_def(f, m)[5]; }
inline int field_related_field(const FCB_T* f, int m) { return m == 0 ? 0 : field_def(f, m)[6]; }
inline int field_flags(const FCB_T* f, int m) { return m == 0 ? 0 : field_def(f, m)[7]; }

// Key length of index i: the sum of its segments' field lengths, 3 for a RECNUM segment.
int index_key_length(const FCB_T* f, int i);

}  // namespace qx
