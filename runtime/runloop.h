// The program run loop: load, desktop, command loop, user-interface end and program end, for
// one program after the other while the exit value asks for more or the program chained; the
// end of a program with what the chain options keep; the words of the command-line buffer;
// the stop request.
#pragma once
#include <cstddef>

namespace qx {

// Runs programs until the exit value (integer variable 127) is -1 and the last command word
// was not 69 (CHAIN).
void program_run_loop();

// Ends the current program: a pending error shown (a fatal one makes the exit value -1),
// the constraint sets freed, variables 125 to 127 back into the run-time record, every
// record lock released, the database files closed unless chain-option bits 0-1 keep them,
// the channels closed and reopened unless bit 2 keeps them, the program file closed and the
// program's blocks freed.
void end_program();

// Copies the next word of the command-line buffer into `buffer` (at most size - 1 characters
// and a zero; a longer word is cut there but taken whole) and blanks it in the command-line
// buffer. Blanks and commas before a word are skipped; the first blank or comma after it ends
// it. `buffer` is empty when no word is left. REQUIRES: size >= 1.
void next_command_line_word(char* buffer, size_t size);

// Sets the stop flag to 1 (the critical-error handler's Abort, through stop_program_hook).
void set_stop_flag();

// Cuts valstr to 255 characters when it is longer.
void cut_valstr_255();

}  // namespace qx
