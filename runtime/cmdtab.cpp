// The command-group table: one handler per group of 64 command words. The groups that later
// modules fill stay null (the instruction does nothing) until their module is linked in here.
#include "runtime/changrp.h"
#include "runtime/cmdloop.h"
#include "runtime/commands.h"
#include "runtime/entry.h"
#include "runtime/graphgrp.h"
#include "runtime/loadcode.h"
#include "runtime/printgrp.h"
#include "runtime/scrgrp.h"
#include "runtime/strgrp.h"
#include "runtime/sysgrp.h"
#include "runtime/wincmd.h"

namespace qx {

COMMAND_HANDLER command_groups[COMMAND_GROUPS] = {
    nullptr,               // 0     0-63      none
    exec_control_command,  // 1    64-127     control commands
    exec_move_command,     // 2   128-191     moves
    nullptr,               // 3   192-255     database commands
    exec_channel_command,  // 4   256-319     channels
    exec_screen_command,   // 5   320-383     screen and keyboard
    exec_file_command,     // 6   384-447     open and close database files
    exec_window_command,   // 7   448-511     windows
    exec_output_command,   // 8   512-575     report output
    exec_string_command,   // 9   576-639     strings
    exec_entry_group,      // 10  640-703     data entry
    exec_system_command,   // 11  704-767     operating system
    nullptr,               // 12  768-831     file list
    nullptr,               // 13  832-895     file attributes
    exec_graphics_command,  // 14  896-959     graphics
    nullptr,               // 15  960-1023    none
    nullptr,               // 16  1024-1087   none
    exec_object_command,   // 17  1088-1151   user-interface objects
    exec_load_code_command,  // 18 1152-1215 load code
};

}  // namespace qx
