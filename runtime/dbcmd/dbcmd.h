// QXRUN's database command groups: group 3 (records, locks, constraint sets), group 12 (the
// file list) and group 13 (file attributes), and the installation of the three groups and of
// the constraint-set hooks into the interpreter.
#pragma once
#include <cstdint>

#include "ui/msgval.h"

namespace qx {

// Group 3, commands 192 to 225.
void exec_database_command();
// Group 12, commands 768 to 778.
void exec_filelist_command();
// Group 13, commands 833 to 841.
void exec_file_attribute_command();

// Group 12's entry takes the filelist entry an open has just read (or composed).
void remember_filelist_entry(const uint8_t* entry);

// The data-set file set of command 224 (bit n = file n); data sets fill it.
extern uint8_t data_set_files[32];

// The handler of data-set classes (a program binds a class to it by the name
// "DATA_SET_HANDLER"), and its binding: the handler-name table's entry, the object system's
// hook for destroyed objects and the data sets' part of the state around nested runs.
struct OBJECT_T;
MsgValue DATA_SET_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2);
void install_data_sets();

// Fills the command-group table's groups 3, 12 and 13, the end of a program's freeing of the
// constraint sets, the nested run's hand-over of them, and the engine's note of the filelist
// entry each open reads; and the data sets.
void install_database_commands();

}  // namespace qx
