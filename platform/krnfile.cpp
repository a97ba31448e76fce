// The checks of a graphics kernel file's header and object.
#include "platform/krnfile.h"

#include "lib/bytes.h"

namespace qx::plat {

// Both basic checks test for null and length before touching a byte, so a short buffer is refused,
// not overread. check_kernel_file chains them: the header's two sizes give the object's offset,
// and the rest of the buffer is taken as the object. Output pointers may be null and are written
// only after every check has passed.
bool check_kernel_header(const uint8_t* bytes, size_t n, KRN_HEADER_T* out) {
  if (!bytes || n < KRN_HEADER_SIZE) return false;
  if (bytes[KRN_SIGNATURE] != 0x47 || bytes[KRN_SIGNATURE + 1] != 0x4B) return false;
  KRN_HEADER_T h;
  h.version = get_le16s(bytes + KRN_VERSION);
  h.format = get_le16(bytes + KRN_FORMAT_WORD);
  h.code_size = get_le16(bytes + KRN_CODE_SIZE);
  h.data_size = get_le16(bytes + KRN_DATA_SIZE);
  if (h.version < KRN_MIN_VERSION || h.format != KRN_FORMAT) return false;
  if (h.code_size < KRN_MIN_CODE_SIZE || h.data_size < KRN_MIN_DATA_SIZE) return false;
  if (out) *out = h;
  return true;
}

bool check_kernel_object(const uint8_t* object, size_t n) {
  if (!object || n < KRN_MIN_OBJECT_SIZE || n > KRN_MAX_OBJECT_SIZE) return false;
  if (object[0] != 0x7F || object[1] != 'E' || object[2] != 'L' || object[3] != 'F') return false;
  const uint8_t ELF_64 = 2, ELF_LITTLE = 1;
  const uint16_t ET_SHARED = 3;
  return object[4] == ELF_64 && object[5] == ELF_LITTLE && get_le16(object + 16) == ET_SHARED;
}

bool check_kernel_file(const uint8_t* bytes, size_t n, KRN_HEADER_T* header,
                       size_t* object_offset) {
  KRN_HEADER_T h;
  if (!check_kernel_header(bytes, n, &h)) return false;
  size_t at = kernel_object_offset(h);
  // The length test must come first: n - at is unsigned and would wrap to a huge size. With the
  // smallest blocks, at is 14 + 2 + 3710 = 3726.
  if (n < at || !check_kernel_object(bytes + at, n - at)) return false;
  if (header) *header = h;
  if (object_offset) *object_offset = at;
  return true;
}

}  // namespace qx::plat
