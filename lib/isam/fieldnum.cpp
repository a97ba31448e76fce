// Packed digits of N and D fields to and from the 12-byte packed NUMBER.
#include "lib/isam/fieldnum.h"

#include <cstring>

#include "lib/errstat.h"

namespace qx {

namespace {

constexpr int INT_BYTES = 7;   // bytes 0-6
constexpr int DEC_BYTES = 4;   // bytes 7-10
constexpr int SIGN_BYTE = 11;

bool shape_ok(int n, int d) { return n >= 1 && d >= 0 && d <= 6 && n - d <= INT_BYTES && n >= d; }

}  // namespace

bool pack_field_number(const uint8_t* num, uint8_t* field, int n, int d) {
  if (!shape_ok(n, d)) {
    set_error(11);
    return false;
  }
  int first = INT_BYTES + d - n;  // NUMBER index of the field's first byte
  for (int i = 0; i < first; i++) {
    if (num[i] != 0) {
      set_error(11);
      return false;
    }
  }
  uint8_t out[16];
  for (int j = 0; j < n; j++) {
    int at = first + j;
    out[j] = at < INT_BYTES + DEC_BYTES ? num[at] : 0;
  }
  bool negative = num[SIGN_BYTE] == 0xFF;
  if (negative) {
    if (out[0] >= 0x10) {
      set_error(11);
      return false;
    }
  } else {
    if (out[0] >= 0xA0) {  // a first digit of 10 or more cannot be stored as digit plus 1
      set_error(11);
      return false;
    }
    out[0] = uint8_t(out[0] + 0x10);
  }
  std::memcpy(field, out, size_t(n));
  return true;
}

bool unpack_field_number(const uint8_t* field, int n, int d, uint8_t* num) {
  std::memset(num, 0, NUMBER_SIZE);
  if (!shape_ok(n, d)) {
    set_error(11);
    return false;
  }
  int first = INT_BYTES + d - n;
  for (int j = 0; j < n; j++) {
    int at = first + j;
    if (at >= INT_BYTES + DEC_BYTES) break;
    num[at] = field[j];
  }
  if (field[0] < 0x10) {
    num[SIGN_BYTE] = 0xFF;
  } else {
    num[first] = uint8_t(field[0] - 0x10);
  }
  return true;
}

}  // namespace qx
