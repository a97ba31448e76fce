// An exact oracle of packed-decimal numbers for the tests: values as 128-bit integers scaled
// by 10^8, their encoding nibble by nibble (independent of the tables under test), and the
// results of the four operations as the number type defines them (8 decimals kept by
// truncation, 22 digits, a zero never negative, division by zero 0).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace qx::test {

using i128 = __int128;
using u128 = unsigned __int128;
using NUM = std::array<uint8_t, 12>;

// 10^k as a 128-bit value.
u128 pow10(int k);
// Numbers hold 22 digits: magnitudes are reduced modulo 10^22.
extern const u128 MOD;

NUM pack(i128 v);
i128 unpack(const NUM& n);
// A result as the number type defines it: the magnitude reduced modulo 10^22, zero positive.
i128 reduce(bool negative, u128 magnitude);
u128 mag(i128 v);

i128 oracle_add(i128 a, i128 b);
i128 oracle_sub(i128 a, i128 b);
i128 oracle_mul(i128 a, i128 b);
i128 oracle_div(i128 a, i128 b);

// The scaled value's text: "-", the integer digits, "." and 8 decimals.
std::string show(i128 v);
// A decimal text ("-12.5") as a scaled value.
i128 scaled(const char* text);

}  // namespace qx::test
