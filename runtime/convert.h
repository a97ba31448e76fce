// Conversion of the accumulator between value types: one table of 64 conversions keyed by
// from x 8 + to.
#pragma once

namespace qx {

// Converts the accumulator from value type `from` to `to` (0..7 each; any other pair, the
// same type, number and date, and every pair with type 6 change nothing) and makes `to` its
// type. After a conversion to a string the string length follows the text. Errors: those of
// the conversions (4135 and 4136 out of the 32-bit range, 17 a real too large for a number,
// 16 a bad date text, 54 a text that is no plain constant while no compiler is installed).
void convert_value(int from, int to);

// The text of a number as a string conversion writes it into `out` (at least 26 bytes):
// optional "-", the integer digits, the national decimal character and the decimals without
// trailing zeros (no decimal character when none are left).
char* number_value_text(const unsigned char* number, char* out);

}  // namespace qx
