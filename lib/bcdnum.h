// Packed-decimal numbers: the 4GL's NUMBER and the storage of dates. Twelve bytes: 14 integer
// and 8 decimal digits as BCD pairs (bytes 0..10, the high nibble first, byte 6 holding tens
// and units) and a sign byte (0x00 zero or positive, 0xFF negative). Arithmetic works on digit
// pairs (base 100) through two conversion tables; products and quotients keep 8 decimals by
// truncation and lose integer digits beyond 14 without an error.
//
// Damaged input: a digit byte that is not a valid BCD pair (above 0x99, or a nibble above 9)
// reads as 00, and any sign byte other than 0x00 reads as negative. Every result is written
// with valid pairs and a sign byte of exactly 0x00 or 0xFF, and a zero is never negative.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

constexpr size_t NUMBER_SIZE = 12;
constexpr size_t NUMBER_SIGN = 11;         // index of the sign byte
constexpr size_t NUMBER_TEXT_SIZE = 25;    // full text: "-", 14 digits, separator, 8 decimals

// BCD byte to pair value (0..99); bytes that are not valid BCD give 0.
extern const uint8_t bcd_to_value[256];
// Pair value 0..100 to BCD byte (100 gives 0x00, the carry having been taken).
extern const uint8_t value_to_bcd[101];

// result = a + b. Sums beyond 14 integer digits wrap. result may be a or b.
void number_add(const uint8_t* a, const uint8_t* b, uint8_t* result);
// result = a - b. Differences beyond 14 integer digits wrap. result may be a or b.
void number_sub(const uint8_t* a, const uint8_t* b, uint8_t* result);
// result = a x b, truncated to 8 decimals; integer digits beyond 14 are lost. result may be a or b.
void number_mul(const uint8_t* a, const uint8_t* b, uint8_t* result);
// result = a / b, truncated to 8 decimals; integer digits beyond 14 are lost; b = 0 gives 0
// and no error. result may be a or b.
void number_div(const uint8_t* a, const uint8_t* b, uint8_t* result);

// 2 when a and b have the same value, 0 when a < b, 4 when a > b.
int number_compare(const uint8_t* a, const uint8_t* b);

// 12 zero bytes.
void number_clear(uint8_t* n);
// 1 when every digit pair is 0.
int number_is_zero(const uint8_t* n);
// Flips the sign of a non-zero number (a zero stays positive).
void number_negate(uint8_t* n);
// A negative zero becomes positive and the sign byte becomes 0x00 or 0xFF; returns the index
// of the last non-zero digit byte of a negative number, 0 otherwise.
int number_normalise(uint8_t* n);

// The integer part, truncated toward zero; outside -2147483648..2147483647 error 4135 and 0.
int32_t number_to_long(const uint8_t* n);
// n = value, exactly.
void number_from_long(int32_t value, uint8_t* n);

// The text of n: "-" for a negative number, the integer digits without leading zeros ("0"
// when none), the national decimal separator and 8 decimals. A negative width gives this full
// text. Otherwise the text is cut after the separator and `decimals` digits (no separator for
// 0 decimals, at most 8; no rounding), then cut to its first `width` characters or
// right-justified with blanks to the width. Returns buffer.
// REQUIRES: buffer holds NUMBER_TEXT_SIZE bytes for a negative width, else width + 1.
char* number_to_text(const uint8_t* n, char* buffer, int width, int decimals);

// n = the number written in `text`: digits are taken from the right, other characters are
// skipped anywhere; after the national decimal separator only the first 8 digits count; a "-"
// anywhere makes it negative. A fifteenth integer digit sets error 17 and ends the
// conversion with the digits taken so far (positive). A null text gives 0.
void number_from_text(const char* text, uint8_t* n);

// The value as the nearest double (through its decimal text, independent of the C locale).
double number_to_double(const uint8_t* n);
// n = x through real_to_text with width 24 and 8 decimals, then number_from_text. NaN, the
// infinities and values of 16 or more integer digits set error 17 and give 0; a value of 15
// integer digits sets error 17 and keeps its low 14 (as number_from_text does).
void number_from_double(double x, uint8_t* n);

// work[0..10] = the 11 pair values of n x factor (factor 0..100), most significant first, in a
// 24-byte work area (bytes 11..23 are left alone); *carry gets the pair that overflows the
// eleventh (0..99). A helper of division.
void number_scale(const uint8_t* n, uint8_t* work, int factor, int* carry);
// Replaces the 11 pair values of work (0..99 each, most significant first) by their hundreds
// complement: 99 - pair, plus 1 carried in from the right. A helper of subtraction.
void number_complement(uint8_t* work);

}  // namespace qx
