// QXRUN's binding of the object system: the interpreter's routines and registers in the
// object system's hook tables (accumulator, argument lists, methods, variables, errors, the
// state kept around asynchronous sends, pages and windows), and the object system's
// routines in the interpreter's (start-up, desktop and end, sends from expressions, error
// objects, key reading, the UI state around nested runs).
#pragma once

namespace qx {

// Fills both sides; QXRUN's start-up calls it before the object system starts.
void install_object_system_hooks();

// The object system reaches valstr through its own pointer: a command that gives the
// accumulator new buffers calls this afterwards.
void refresh_accumulator_hooks();

}  // namespace qx
