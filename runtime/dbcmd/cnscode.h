// The code of a constraint expression: its text compiled by the expression compiler as an
// indicator expression, kept in a block of its own, and run by the expression machine.
#pragma once
#include <cstdint>

namespace qx {

// Compiles `text` as an indicator expression into a new block; null when an error is pending
// afterwards (the compiler's errors).
uint8_t* compile_constraint_code(const char* text);

// Runs code compiled by compile_constraint_code: 1 when the indicator is set, 0 when it is not
// or an error is pending afterwards.
int run_constraint_code(const uint8_t* code);

}  // namespace qx
