// DIALCONV's console output: messages on the standard output, verbose lines, and the error
// report that writes a message with the text of the last system error on the standard error
// stream.
#pragma once
#include <cstdint>

namespace qx::dc {

// Writes a formatted message to the standard output.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a formatted message to the standard output only while the verbose flag is set.
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Remembers the failure of a file operation for the next error report: `rc` is a negative
// errno value, or any value >= 0 for a read (`writing` false) or a write (`writing` true) that
// moved fewer bytes than asked: a short read is an unexpected end of file, a short write a
// full disk.
void note_system_error(int64_t rc, bool writing = false);

// Writes `text` (a trailing line end dropped), ": " and the text of the remembered system
// error, and a line end, to the standard error stream; just `text` when none is remembered.
// The remembered error is forgotten.
void report_error(const char* text);

// Reads one character from the standard input (EOF at its end), after flushing the output.
int read_answer();

}  // namespace qx::dc
