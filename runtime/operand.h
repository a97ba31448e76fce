// The operand layer: decoding a 3-byte operand descriptor (indirect ones resolved), loading it
// into the accumulator and storing the accumulator back, by storage class through one table
// of load and store handlers. Windows (classes 3, 4, 13) and stored expressions (class 12) go
// through the hooks of runtime/rthooks.h.
#pragma once
#include <cstdint>

namespace qx {

// Fills the decoded-operand registers from `descriptor` (3 bytes); an indirect descriptor is
// resolved by resolve_indirect_operand.
void decode_operand(const uint8_t* descriptor);

// Resolves the decoded operand in place: a field operand gets the field base (variable 1)
// added, file 0 or 255 becomes variable 15, and class and type follow the field's type; a
// slot operand (class 14) takes the complement of the low half of the slot it names; any
// other class is a window: the window base (variable 2) is added and the class follows the
// window's type byte. Error 12 for a window outside 1..the window count (window 0's record
// then gives the class); error 57 for a slot outside the stack (decoded.failed set).
void resolve_indirect_operand();

// Loads the operand into the accumulator; returns its value type (the accumulator's type).
// A failure sets the pending error and loads the class's neutral value (the empty string,
// number 0, integer 0).
int load_operand(const uint8_t* descriptor);

// load_operand, then convert_value to `type` when the types differ.
void load_operand_as(const uint8_t* descriptor, int type);

// Loads as an integer and returns its low 16 bits.
int16_t load_operand_int(const uint8_t* descriptor);

// Loads as a number and copies the 12 bytes into `destination`.
void load_operand_number_to(const uint8_t* descriptor, uint8_t* destination);

// Converts the accumulator (of value type `type`) to the operand's value type when they
// differ, then stores it by storage class. Class 7 (an immediate) is error 91.
void store_operand(const uint8_t* descriptor, int type);

// set_valstr_length, then store_operand as a string.
void store_string_operand(const uint8_t* descriptor);

// The string length = the length of valstr up to its terminating zero.
void set_valstr_length();

}  // namespace qx
