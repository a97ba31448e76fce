// Packed digits of N and D fields: a 12-byte packed NUMBER (bytes 0-6 fourteen integer digits,
// 7-10 eight decimals, 11 the sign 00h/FFh) into the n bytes of a field with d decimal bytes
// and back. The field's first high nibble is the sign (1 zero or positive, 0 negative) or,
// for a positive value, one more digit stored as the digit plus 1.
#pragma once
#include <cstdint>

#include "lib/bcdnum.h"

namespace qx {

// Encodes `num` into `field` (n bytes, d decimal bytes). Decimal bytes beyond the NUMBER's
// fourth are stored as zero. False with error 11 (field unchanged) when the value does not
// fit: a non-zero byte before the field's digits, more than 7 integer or 6 decimal bytes, or
// a negative value whose first digit would fill the sign nibble.
bool pack_field_number(const uint8_t* num, uint8_t* field, int n, int d);

// Decodes `field` (n bytes, d decimal bytes) into `num`; decimal bytes beyond the fourth are
// dropped. False with error 11 (num zeroed) when the field's shape cannot fit a NUMBER.
bool unpack_field_number(const uint8_t* field, int n, int d, uint8_t* num);

}  // namespace qx
