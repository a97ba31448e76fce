// The indicator commands (command word bit 14 set, bit 15 clear): bits 6-12 the target
// indicator, bit 13 negates the result, bits 0-5 the operation.
#pragma once
#include <cstdint>

namespace qx {

// Runs the indicator command in the command registers.
void exec_indicator_command();

// Tests three indicator-condition bytes, the third first, then the first and the second,
// stopping at a zero byte: with `and_mode` all that were tested must hold (none tested:
// true), else one of them (none tested: false).
int test_condition_triple(const uint8_t* triple, int and_mode);

}  // namespace qx
