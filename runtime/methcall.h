// Calls of the program's own code from inside a command or an expression: methods (for a
// message whose target is a method of the program) and user functions. Each runs the command
// loop nested, on a fresh call frame, until its method return, and then gives the caller its
// registers (and, from inside an expression, altstr and the evaluation stack) back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Room on the machine stack below which a method call, a user function or a nested run is
// the fatal error 89 instead of another level of recursion.
constexpr size_t NESTED_CALL_STACK_MARGIN = 128 * 1024;

// Ends the run with error 89 (the fatal stop, exit code 223) when less than
// NESTED_CALL_STACK_MARGIN bytes of machine stack are left.
void check_nested_call_stack();

// Runs the method at abs(label) for `message` (variable 88 meanwhile, when not 0) until its
// method return, whose operand 1 becomes the result in the accumulator. Nothing runs while
// the stop flag is 1. Variable 101 = 1 makes every error of the call only set indicator 127,
// 2 leaves them untrapped. From inside an expression altstr (up to 32767 bytes), the second
// integer register and the command group are kept on the evaluation stack (no room: error 57,
// nothing runs). A STOP inside leaves the stop flag at 1 for the caller.
void call_method(int message, int32_t label);

// A user function: call_method without a message. The result stays in the accumulator; the
// answer is valstr's address for a string result, the integer for an integer result, else 0
// (also 0 when the run was stopped).
intptr_t call_user_function(int32_t label);

// Fills the hook through which the expression machine calls user functions.
void install_user_function_hook();

}  // namespace qx
