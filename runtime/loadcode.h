// Command group 18: new code for the running program. The instructions and the data area of
// another program file replace the running program's, while its pages, windows and image
// buffer stay; the program file loaded first stays open for the page texts.
#pragma once

#include "lib/filepool.h"

namespace qx {

// The program file whose instructions replaced the first one's, null while the first
// program's own code runs. It stays open until the next load replaces it or the program ends.
extern POOLED_FILE_T* loaded_code_file;

// Group 18: command 1152 loads the program that operand 1 names; the other commands of the
// group do nothing.
void exec_load_code_command();

// Loads the instructions and the data area of `name` + ".VRX" (and its argument-list area;
// with a size of 0 the new data area serves). The file's header, data area and code are
// checked before anything is freed: 31 a missing file, 30 a short read or a section outside
// the file, 35 a bad format mark or counts, 4131 a version outside QXCOMPAT's range. A read
// that fails after the old blocks were freed sets the stop flag. On success the program goes
// on at instruction 1 with the new header's variables 20 to 38 and key labels 40 to 61.
void load_program_code(const char* name);

// Closes and frees the replacing code file (at the end of the program).
void close_loaded_code_file();

}  // namespace qx
