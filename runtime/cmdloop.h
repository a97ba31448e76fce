// The command loop: fetch of the 12-byte instruction at the program counter (the instruction
// array's current page is read in place while the counter stays on it), the three indicator
// conditions, the trace, dispatch through the command-group table, and the error trap after
// each instruction. Also GOSUB and the decimal output of the trace.
#pragma once
#include <cstdint>

namespace qx {

// A command group's handler: it reads the command registers (cmdregs) and reports failures
// through the pending error.
using COMMAND_HANDLER = void (*)();

// The command-group table, by command word >> 6 for commands below 1216. A null entry does
// nothing. Groups 1, 2 and 6 are filled here; the others are filled by their modules:
//   3 database commands        4 channels                5 screen and keyboard
//   7 windows                  8 report output           9 strings
//   10 data entry              11 operating system       12 file list
//   13 file attributes         14 graphics               17 user-interface objects
//   18 load code               (0, 15 and 16 have no commands)
constexpr int COMMAND_GROUPS = 19;
extern COMMAND_HANDLER command_groups[COMMAND_GROUPS];
// Commands of 1216 and above: bit 15 set an entry command, else bit 14 set an indicator
// command (the data-entry module fills both). Null: nothing.
extern COMMAND_HANDLER entry_command_handler;
extern COMMAND_HANDLER indicator_command_handler;

// Runs instructions from the program counter until the stop flag is set after one.
void run_commands();

// Fetches the instruction at the program counter into the command registers' record: current
// instruction = program counter, the error state's current line with it, the counter
// advanced. A counter above the last instruction or below 0, or a record that cannot be read,
// sets the stop flag. Returns 1 when a record was fetched.
int fetch_command();

// Instruction n of the array: in place in the current page (kept locked by the array while
// it is current), else through the array's page load. Null when it cannot be had. The record
// stays valid until the next access to another page.
const uint8_t* instruction_record(int32_t n);

// Copies the command word and both operands of the fetched record into the registers and
// works out the command group.
void unpack_command();

// 1 when the condition byte holds: bits 0-6 an indicator, bit 7 negated (the indicator is
// 0). Byte 0 always holds.
int test_indicator_condition(uint8_t condition);

// Tests conditions 1 to 3 of the fetched record (a 0 byte ends the testing); 1 when all hold.
int test_conditions();

// Hands the unpacked instruction to its handler.
void dispatch_command();

// Pushes the program counter on the return stack (variable 60 + depth) and jumps to
// `target`; variable 0 = the current instruction. The 19th nested call is error 97 (after the
// push); a deeper one, or one whose slot 60 + depth lies outside 0..383, is error 97 and
// changes nothing.
void gosub(int32_t target);

// Writes n in decimal at the cursor.
void print_long(int32_t n);

}  // namespace qx
