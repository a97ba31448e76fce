// Command group 4, the channel commands (256 to 268): the input and output devices, lines,
// comma-separated fields and blocks read, texts and line ends written, ten channel slots with
// the report counters each keeps, and a channel's position.
#pragma once
#include <cstdint>

namespace qx {

// Runs the current instruction of group 4; afterwards indicator 125 = the channel status.
void exec_channel_command();

// 1 when the instruction carries the operand (its storage class is not "nothing").
int operand_present(const uint8_t* descriptor);

// Operand 1 as a string cut to 255 characters when the instruction has one, else the next
// word of the command-line buffer; a name at or below a single blank becomes `fallback`.
// The name is left in valstr.
void load_channel_name(const char* fallback);

}  // namespace qx
