// The collating table that orders texts in keys and comparisons. It lies in the executable
// after its 8-byte marker so that an installation can patch it; it is read only through a
// volatile access so that a patch takes effect.
#pragma once
#include <cstdint>

namespace qx {

// The weight of character c.
uint8_t collate_weight(uint8_t c);

// Compares texts a and b by weight; the shorter one counts as filled with blanks. Returns 0
// when a sorts before b, 2 when equal, 4 when after.
int collate_compare(const uint8_t* a, const uint8_t* b, int length_a, int length_b);

// The upper-case form of c used by case-insensitive key segments: the library's upper-case
// table in use.
uint8_t key_upper_case(uint8_t c);

}  // namespace qx
