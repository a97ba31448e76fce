// Number constants in text: the scanner that tells an integer, number, real or date constant
// at the start of a text (the national decimal character and date separator), and
// text_to_value, which converts a text that is a plain constant directly and hands any other
// text to the expression compiler (the compile_and_run hook).
#pragma once
#include <cstddef>

namespace qx {

// What scan_number_constant found.
// (A date constant whose last part is not 1 to 4 digits is CONST_INVALID, with error 51.)
enum CONSTANT_KIND { CONST_INVALID = -2, CONST_NONE = -1, CONST_NUMBER = 1, CONST_DATE = 2,
                     CONST_INTEGER = 3, CONST_REAL = 5 };

// Scans a number constant at the start of `text` (no blanks skipped): an optional "-", then
// digits; with the decimal character a number or (more than 8 decimals, 15 or more integer
// digits, an exponent) a real, or with a second decimal character after 1 or 2 decimals a
// date whose last part has 1 to 4 digits (else error 51); "e" or "E" with an optionally
// signed exponent a real; 1 to 4 digits, the date separator, 1 or 2 digits, the separator and
// 1 to 4 digits a date; else digits only: up to 8 an integer, 9 to 14 a number, 15 or more a
// real. Returns the kind (CONST_NONE when the text does not begin with one) and sets *length
// to the characters it takes (CONST_INVALID: error 51).
CONSTANT_KIND scan_number_constant(const char* text, size_t* length);

// Turns `text` into an accumulator value of value type `type` (negative: the constant's own
// type). A text that is blank or one number constant between blanks converts directly (a
// blank text gives 0 or the empty string): a real constant is read as a double and converted,
// a date constant by the date parser, otherwise a number by number_from_text, an integer by
// text_to_long, a real by text_to_real, and a string request keeps the text. Any other text
// goes to the compile_and_run hook (without one: error 54 with the text, cut to 40
// characters, as detail, and the value 0). `text` may be valstr itself.
void text_to_value(const char* text, int type);

}  // namespace qx
