// The command groups of this module set: control commands (group 1), moves (group 2), the
// opening and closing of database files (group 6) and the object commands (group 17). Each
// reads the command registers.
#pragma once

namespace qx {

// Group 1, commands 64 to 76: stop, goto, gosub, return, trace, chain, key waiting, error,
// clear error, run program, set and clear option, on error; 77 to 127 do nothing.
void exec_control_command();

// Group 2, commands 128 to 135: moves as string, number, integer, date, real and in the own
// type, increment and decrement with a limit.
void exec_move_command();

// Loads operand 1 as value type `type` and stores it into operand 2 as that type.
void move_operand(int type);

// Group 6, commands 384 to 386: open a database file (with the index of operand 2), close
// it, open it under the root name of operand 2; indicator 126 tells whether an error is
// pending afterwards. File 0 or 255 is the current file (variable 15); a file number outside
// 1..255 is error 75 and nothing is opened or closed.
void exec_file_command();

// Group 17, commands 1088 to 1125: the object commands (classes, methods, objects, items,
// key bindings, properties, timers, sends and the event loop); the rest of the group does
// nothing.
void exec_object_command();

}  // namespace qx
