// The 4GL's REAL (an IEEE double): its text form in a fixed width, with a fixed number of
// decimals or in exponent form, its reading from text, and its conversion to a 32-bit
// integer. Every conversion uses the national decimal separator and none depends on the C
// locale; NaN and the infinities give an error in each of them.
#pragma once
#include <cstdint>

namespace qx {

constexpr int REAL_DEFAULT_WIDTH = 18;   // width used for a width of 0
constexpr int REAL_MAX_WIDTH = 255;      // longest text
constexpr int REAL_EXPONENT_FORM = 128;  // decimals from this on ask for the exponent form

// Writes exactly `width` characters and a NUL into `buffer` (a width of 0 or below means 18,
// above 255 means 255). Decimals 0..127: x rounded to that many decimals, right-justified:
// blanks, "-" when x is negative, the integer digits (none below 1, and "0" when there are no
// decimals either), then "." and the decimals. Decimals above 127: the exponent form, with
// width - 7 significant digits (at most 17, zeros after them up to the width): the sign ("-"
// or a blank), the first digit, "." and the other digits, "e", the decimal exponent, blanks
// to fill the exponent to 4 characters. The first "." becomes the national decimal separator.
// A text that does not fit, an exponent form narrower than 8, NaN and the infinities set
// error 17 and fill the width with "e". Returns buffer.
// REQUIRES: buffer holds width + 1 bytes (256 always suffice).
char* real_to_text(double x, char* buffer, int width, int decimals);

// The text that the C library's "%lg" writes for x (six significant digits, exponent form
// for exponents below -4 or above 5, trailing zeros removed; "inf", "-inf", "nan"), with "."
// as its decimal point whatever the C locale. Returns buffer.
// REQUIRES: buffer holds REAL_GENERAL_TEXT_SIZE bytes.
constexpr int REAL_GENERAL_TEXT_SIZE = 32;
char* real_to_general_text(double x, char* buffer);

// The integer part of x (toward zero) when it lies in -2147483648..2147483647; otherwise
// (NaN and the infinities too) error 4136 and 0.
int32_t real_to_long(double x);

// The number in `text` read by the C library's text-to-double rules in the "C" locale, the
// national decimal separator counting as "."; no number gives 0. A result that is NaN or
// infinite (the texts "nan" and "inf", or a value beyond the double range) sets error 17 and
// gives 0. A null text gives 0.
double text_to_real(const char* text);

}  // namespace qx
