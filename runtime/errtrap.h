// The error trap after every instruction: the error's number and line into variables 5 and 6,
// then the program's error label run as a subroutine, the error sent to the program's error
// object, or the error shown (a fatal number, or one that arrives while the run stops, ends
// the run with the exit value -1).
#pragma once
#include <cstdint>

namespace qx {

// Runs while an error is pending, with error label `label`: below 0 only indicator 127 is
// set and the error stays pending; above 0, unless indicator 127 is set or a handler is
// active, the label is called (the error is cleared unless the run stops or it is 97); then
// handle_pending_error. A stop flag of 1 afterwards makes the exit value -1.
void trap_error(int32_t label);

// Nothing when no error is pending; else indicator 127 is set and the error goes to the error
// object (variable 100; not error 10) or to report_pending_error.
void handle_pending_error();

// Sets the stop flag for a fatal number, writes a new line when the run stops, and shows the
// error (which clears it).
void report_pending_error();

}  // namespace qx
