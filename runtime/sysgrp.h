// Command group 11, the operating-system commands (704 to 725): handing over to another
// program, running one and coming back, erasing, renaming, copying and listing files, the
// DOS call, date and time, memory, environment, current directory, data path, pause, the end
// of all programs, the heap's check and report, and free disk space.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// Runs the current instruction of group 11; 707 and words outside 704..725 do nothing. 704
// while a nested run is active runs as 716 and sets the stop flag.
void exec_system_command();

// The operand as a string cut to 255 characters without its trailing blanks.
std::string load_trimmed_text(const uint8_t* descriptor);

// Operand 1 into altstr and operand 2 into valstr, each as load_trimmed_text makes it.
void load_trimmed_pair();

// Integer variable 12 when a child or a file command is done: 0 done, 1 not done.
constexpr int32_t DOS_DONE = 0, DOS_NOT_DONE = 1;

}  // namespace qx
