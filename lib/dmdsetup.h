// Start-up and shut-down of every database program: the run-time record and its mailbox,
// the command-line buffer, the compatibility ranges, and the exit paths with their codes.
// QXRUN and the tools call runtime_startup first; QXSETUP runs database_environment_setup.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// The installation's mark: the same in every database program; only its low 16 bits are
// tested in the mailbox.
constexpr int32_t RUN_MARK = 0x51580A5D;

// Words: 0 the mark, 1 and 2 kept for the compiled program, 3 the exit value, 4 ~mark.
struct RUN_RECORD_T {
  int32_t word[5] = {};
};
extern RUN_RECORD_T run_record;

constexpr size_t COMMAND_LINE_SIZE = 128;
// The program's arguments joined by blanks, NUL-terminated within the 128 bytes.
extern char command_line[COMMAND_LINE_SIZE];

constexpr size_t KEYP_SIZE = 260;
// The shared key and error-text buffer, allocated at start-up and freed at shut-down.
extern char* keyp;

// Three (low, high) ranges of compiler revisions, all 1 by default, set from QXCOMPAT.
extern int16_t compat_ranges[3][2];

// 255 on an 8-bit terminal (terminal record byte 234 bit 0x04), else 127.
extern uint16_t char_mask;

// 1 when QXREREADOPT is absent from the environment.
extern uint8_t reread_flag;

// The stack size the program was built (or patched) for, in bytes, at least 512: QXRUN reads
// it from its "STACKSIZE>>" word at start-up.
extern uint32_t run_stack_size;

// Exit codes of the database programs.
enum : int {
  EXIT_OK = 0,
  EXIT_INTERNAL = 1,
  EXIT_WINDOWS = 33,
  EXIT_HEAP = 42,
  EXIT_FATAL = 223,
  EXIT_HEAP_DAMAGE = 999,
};

// runtime_setup with the screen cleared. Result: the character mask.
int runtime_startup();

// The whole start-up in its order; `keep_screen` non-zero keeps the screen's content.
// Stops the program (exit 223) when termlist.cfg or filelist.cfg cannot be found.
int runtime_setup(int keep_screen);

// Saves the mailbox, closes filelist.cfg and the error-text file, frees keyp.
void runtime_shutdown();

// The environment part of the start-up (signals, heap, floating point, console, search list).
void database_environment_setup();

// Ctrl-Break: SIGINT and SIGQUIT are ignored so that both keys reach the program as keys;
// restore_ctrl_break gives the signals their default dispositions back (an exit handler).
void hook_ctrl_break();
void restore_ctrl_break();

// The common end of every exit path: the pending error shown, the leave state, shut-down.
void finish_run();

// Normal attribute, screen cleared unless an error is pending, finish_run, exit code 0.
[[noreturn]] void exit_program();
// finish_run, exit code 0.
[[noreturn]] void exit_program_keep_screen();
// finish_run, exit code 223.
[[noreturn]] void fatal_exit();

// Picks the mailbox place (VORNINIT) and restores the record from it, or initialises it.
// Result 1 when the mailbox was not valid (the first database program of the session).
int read_run_mailbox();

// Stores the low 16 bits of the five record words; nothing when no place was chosen.
void save_run_mailbox();

// Reads QXCOMPAT into the compatibility ranges.
void read_compat_ranges();

// 1 when the 16-bit word at byte 228 + 2k of a compiled program's header (k = 0..2) lies in
// the k-th compatibility range, bounds included.
// REQUIRES: `program_header` holds at least 234 bytes.
int revision_in_range(const uint8_t* program_header, int k);

// Empties the command-line buffer and appends argv[1..argc-1], each followed by one blank.
// What does not fit the 128 bytes is cut; nothing is written past the buffer.
void join_arguments(int argc, const char* const* argv);

// Moves the next word of the command-line buffer into `destination` (at most size - 1
// characters and a terminating zero) and blanks it in the buffer. Characters up to code 32
// separate words. Result: the word's length in the buffer (0 when none is left).
int next_command_word(char* destination, size_t destination_size);

// The first step of the start-up: no error pending, display mode on, the command line and
// the run-time record empty, no mailbox place chosen, the compatibility ranges at 1..1.
void clear_run_state();

}  // namespace qx
