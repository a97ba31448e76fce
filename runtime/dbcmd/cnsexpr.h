// The expression text of a constraint set: each group of constraints written in the 4GL's
// expression syntax ("(" terms joined by " AND " ")"), values quoted so that no value can
// change what the expression does, compiled as an indicator expression into a block of its
// own, and run.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/dbcmd/constrn1.h"

namespace qx {

// Class masks of the three expressions and of the test of every constraint. Bit 8 takes the
// compare-length constraints, which every other mask skips.
enum : int {
  CM_MAIN = 0x01,
  CM_RELATED = 0x04,
  CM_RANGE = 0x0A,
  CM_ALL = 0x1F,
};

// Appends `text` to `out` as one string of the expression language that yields exactly its
// bytes: in double quotes when it has none, else in single quotes when it has none, else as a
// parenthesised concatenation of such quoted pieces. (Strings have no escape character.)
void quote_expression_value(const std::string& text, std::string* out);

// The field's current value as text: an A, O, T or B field's bytes, an N field's number text
// (field 0: the record number), a D field's date text. False with the engine's error.
bool field_value_text(int file, int field, std::string* out);

// The expression text of the constraints of `set` whose class (with 10h added) shares a bit
// with `mask`, node by node and in each node in the order added. Returns 1 with the text, 0
// when there is no term (text empty), -1 with the error pending: 72 a file not open, 77 a
// field beyond the definitions, 16 or 17 a value of a date or number field that is not a
// plain constant and does not convert. Writing a compare-length EQ term makes it begins-with
// for good.
int constraint_expression_text(CONSTRAINT_SET_T* set, int mask, std::string* out);

// Compiles the text of `mask` into a block of its own; null when there is no term or an error
// is pending afterwards.
uint8_t* build_constraint_expression(CONSTRAINT_SET_T* set, int mask);

// Runs a compiled constraint expression: 1 when it holds (an absent one always does), 0 when
// it does not or an error is pending afterwards.
int run_constraint_expression(const uint8_t* code);

// Frees a compiled expression and clears the pointer.
void free_constraint_expression(uint8_t** code);

}  // namespace qx
