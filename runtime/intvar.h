// Storage class 8: integer variables 0..383, key-map variables 0x8000..0x9FFF, the read-only
// system variables from 0xA000 on, and indicator references (value type 6).
#pragma once
#include <cstdint>

namespace qx {

// Key-map and system-variable ranges of a variable number.
constexpr uint16_t KEY_MAP_FIRST = 0x8000, KEY_MAP_LAST = 0x9FFF, SYSTEM_VARIABLE_FIRST = 0xA000;

// The value of variable number v: integer variable v (0..383); for a key-map variable the
// logical key number that key code v & 0x1FFF maps to; a system variable's value; 0 for
// 384..0x7FFF and for system-variable numbers past their table.
int32_t load_integer_variable(uint16_t v);

// Stores `value` into variable v: integer variables 0..383; a key-map variable takes a key
// number 256..319 (entry k - 256 of the logical key table becomes key code v & 0x7FFF).
// Error 91 (nothing stored) for every other variable, for a system variable and for a key
// number outside 256..319.
void store_integer_variable(uint16_t v, int32_t value);

// System variable v >= 0xA000: selector (v >> 12) & 7 and index v & 0xFFF; selector 2 the
// byte variables 0xA000.. (zero-extended), selector 4 the word variables 0xC000..
// (sign-extended); every other number 0.
int32_t read_system_variable(uint16_t v);

// An indicator reference: bits 0-6 the indicator, bit 7 negated. The indicator byte itself,
// or 1 when it is 0 and 0 otherwise for a negated reference.
int32_t load_indicator(uint16_t reference);

// Indicator `number` (0..128) = 1 when value is not 0, else 0. Any number above 128 (a
// negated reference included) is error 91 and writes nothing.
void store_indicator(uint16_t number, int32_t value);

}  // namespace qx
