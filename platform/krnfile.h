// The graphics kernel file (.krn): a 14-byte header ("GK", version, format word 8901h, code
// and data sizes), the code block, the data block, then the kernel's ELF shared object. The
// checks here decide whether a file may be loaded at all.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx::plat {

constexpr size_t KRN_HEADER_SIZE = 14;
constexpr int KRN_MIN_VERSION = 310;
constexpr uint16_t KRN_FORMAT = 0x8901;
// The loader writes the code block's first word and data places up to byte 3709.
constexpr size_t KRN_MIN_CODE_SIZE = 2;
constexpr size_t KRN_MIN_DATA_SIZE = 3710;
// The object must at least hold an ELF header; beyond this size a file is refused.
constexpr size_t KRN_MIN_OBJECT_SIZE = 64;
constexpr size_t KRN_MAX_OBJECT_SIZE = size_t(64) << 20;

// Offsets in the header.
enum : size_t {
  KRN_SIGNATURE = 0,  // "GK"
  KRN_VERSION = 2,    // signed, at least 310
  KRN_FORMAT_WORD = 6,
  KRN_CODE_SIZE = 10,
  KRN_DATA_SIZE = 12,
};

struct KRN_HEADER_T {
  int16_t version = 0;
  uint16_t format = 0;
  uint16_t code_size = 0;
  uint16_t data_size = 0;
};

// Reads and checks the header in bytes[0..n): true when n holds a whole header with the
// signature, a version of 310 or more, the format word and code and data sizes the loader
// can fill.
bool check_kernel_header(const uint8_t* bytes, size_t n, KRN_HEADER_T* out);

// Where the object starts in a file with this header.
inline size_t kernel_object_offset(const KRN_HEADER_T& h) {
  return KRN_HEADER_SIZE + h.code_size + h.data_size;
}

// True when `object` (n bytes) may be an ELF shared object of this machine: magic, 64-bit,
// little-endian, a shared object, and a size between the two bounds.
bool check_kernel_object(const uint8_t* object, size_t n);

// The whole file in memory: header and object checked. True with *header and *object_offset.
bool check_kernel_file(const uint8_t* bytes, size_t n, KRN_HEADER_T* header,
                       size_t* object_offset);

}  // namespace qx::plat
