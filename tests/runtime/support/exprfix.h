// Unit-test set-up of the expression machine and compiler: a clean interpreter with the
// expression hooks installed and an empty evaluation stack, code of the builder's assembler
// placed in an in-memory data area and run, and readers of the accumulator's value.
#pragma once
#include <cstdint>
#include <string>

#include "tests/runtime/support/rtfix.h"
#include "tools/vrx/vrxcode.h"

namespace qx::test {

// reset_interpreter, then the expression hooks, an empty evaluation stack and machine, no
// message argument, the newer operator set.
void reset_expressions();

// Appends the assembled code `e` to the program's data area, installs the program and runs
// the code; returns the accumulator's value type. The program keeps the code.
int run_code(MEMORY_PROGRAM_T& program, const vrx::Expr& e);

// The packed number of a text ("12.5").
struct PACKED_T {
  uint8_t b[12];
};
PACKED_T packed(const char* text);

// The accumulator's number register as the text of a number conversion ("2.5", "-3").
std::string number_result();

// text_to_value of `text` for `type`; the accumulator's value as text: a string as it is, a
// number, date or real through their string conversions, an integer or indicator in decimal.
std::string value_text(const char* text, int type);
// The accumulator's value as such a text.
std::string accumulator_text();

}  // namespace qx::test
