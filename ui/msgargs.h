// The conversion of message arguments and results between the interpreter's argument lists
// and accumulator and message values, by the message descriptor.
#pragma once
#include "ui/msgval.h"

namespace qx {

// Argument n (1..3) of the list at `list` as the descriptor types it: 0 unless the list has
// more than n entries and the descriptor passes it; an indicator operand gives its byte, an
// integer its value, a string a fresh heap copy (*copy is set to it; the accumulator's own
// text when no copy can be made), a number or date a fresh copy of its 12 bytes.
MsgValue fetch_list_argument(int list, int n, int descriptor, void** copy);

// Stores a handler's result into argument n of the list, as value type `type`: an indicator
// takes the low byte; a string result's text (the empty text when it is not a text) goes
// through the string accumulator; a number result's 12 bytes (an integer converted); else
// the integer.
void store_list_result(int list, int n, MsgValue result, int type);

// Puts a message argument into the accumulator as value type `type` (a text that is not a
// text is the empty text; type < 0: by the value's own kind) and pushes it onto the argument
// stack.
void push_message_argument(MsgValue v, int type);

}  // namespace qx
