// The value types that operands, the accumulator, expressions, argument slots, value cells
// and message arguments share.
#pragma once
#include <cstdint>

namespace qx {

enum : uint8_t {
  VT_STRING = 0,
  VT_NUMBER = 1,
  VT_DATE = 2,
  VT_INTEGER = 3,
  VT_REAL = 5,
  VT_INDICATOR = 6,
};

}  // namespace qx
