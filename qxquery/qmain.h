// QXQUERY's main routine.
#pragma once

namespace qx {

// Runs the tool; the exit code is 0.
int QueryToolMain(int argc, char** argv);

// With on: errors are shown in a line of their own in front of the screens' status line;
// without: that line is closed and errors go to the screen's last row again.
void use_query_error_line(bool on);

}  // namespace qx
