// Mnemonics of command words for the assembler and the dumper: control and move commands,
// windows and pages, data entry, object commands and load code; every other command is
// written by its number.
#pragma once
#include <cstdint>
#include <string>

namespace qx::vrx {

// The mnemonic of a plain command word (bits 14 and 15 clear), or null when it has none.
const char* command_name(uint16_t command);

// The command word of a mnemonic, or -1 when the mnemonic is unknown.
int command_of(const std::string& mnemonic);

// Names of the entry-command flag bits (bit n = entry_flag_name(n)), null past the last.
const char* entry_flag_name(int bit);

}  // namespace qx::vrx
