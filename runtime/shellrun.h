// Running the command processor: the command text built from a program and its arguments,
// a child run with the console handed over and back (commands 716 and 717, and 704 inside a
// nested run), and the hand-over that replaces QXRUN (704 and 715). The command processor is
// COMSPEC, else /bin/sh, given the whole text as one argument after its switch option.
#pragma once
#include <string>

namespace qx {

// The command processor's option that runs a text: "-c".
const char* switch_option();

// The command processor: the value of COMSPEC when it is set and not empty, else "/bin/sh".
std::string command_processor();

// The command text of `program` and `arguments`: program, a blank, arguments. The program's
// first word, when it names a drive or a directory, is the Linux path the file seam resolves
// it to, quoted so that the command processor takes it as one word; any other program text
// is lower-cased (letters A to Z).
std::string build_command_text(const std::string& program, const std::string& arguments);

// 1 when the text compares above " !" (neither empty nor only blanks, nor " !" itself).
int command_text_runs(const std::string& text);

// Closes every unpinned pooled file, hands the console over and runs the command processor
// with the switch option and `text` (alone when the text compares at or below " !"), waits,
// takes the console back with every floating-point exception masked. `quiet` gives the child
// /dev/null as its standard error. Integer variable 12 = the child's exit status, 128 + the
// signal that ended it, or -1 when it could not be started.
void run_shell(const std::string& text, int quiet);

// Commands 716 and 717: the pair's program and arguments run through run_shell between the
// screen's leave and enter states; the current attribute kept; then every open database file
// is read again.
void run_and_return();

// Commands 704 and 715: the screen's leave state, the program's user interface and the
// program ended, the mailbox written, the virtual memory shut down and the console given
// back; then the command processor replaces QXRUN when the command text runs. Without one, or
// when the replacement fails, QXRUN ends with exit code 0. Does not return.
[[noreturn]] void hand_over();

}  // namespace qx
