// Command group 8, the report output (512 to 522): the output device, pages printed with
// their windows' contents, the page check with its page-end modes, control breaks over 21
// levels, values put into report windows with their formats and running totals, and wrap
// windows. Every command writes to outfile.
#pragma once

namespace qx {

// Runs the current instruction of group 8; afterwards indicator 125 = the channel status.
void exec_output_command();

// Fills the hooks that the report output and its IMAGE device give the interpreter: the
// IMAGE device's registration and the freeing of a nested program's wrap windows.
void install_report_hooks();

}  // namespace qx
