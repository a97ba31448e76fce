// QXMAINT's main and its frame: the start-up in its order, the UI program beside the
// executable, the screens or the batch conversion, and the shut-down.
#pragma once
#include <string>

namespace qx {

constexpr int MAINT_VERSION = 104;  // the UI program's compiler revision this tool runs

int qxmaint_main(int argc, char** argv);

// The UI program's name: the executable's drive, directory and root name when that name with
// ".VRX" is found along the data path, else the root name alone.
std::string maint_ui_program_name(const char* executable);

// Step 14: with -Q, clearing and painting given back once the main window is up.
void end_quiet_start();

// The work model's window hooks pointed at the tool's boxes and windows (the restructure
// progress window's hook is left to its screen).
void connect_maint_hooks();

// Steps 8-15 of the start-up, from the object lookups to the event loop or the batch run.
void run_maint_screens();

}  // namespace qx
