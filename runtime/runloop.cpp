// The run loop over the programs of the command line, the end of each program, and the
// command-line words.
#include "runtime/runloop.h"

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "runtime/chantab.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "runtime/loadprog.h"
#include "runtime/rthooks.h"

namespace qx {

void next_command_line_word(char* buffer, size_t size) {
  size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == ','; };
  while (i < COMMAND_LINE_SIZE && command_line[i] && separator(command_line[i])) ++i;
  size_t n = 0;
  while (i < COMMAND_LINE_SIZE && command_line[i] && !separator(command_line[i])) {
    if (n + 1 < size) buffer[n++] = command_line[i];
    command_line[i++] = ' ';
  }
  buffer[n] = '\0';
}

void program_run_loop() {
  interp.last_key_index = 0;
  do {
    load_program();
    hook_create_desktop();
    if (!error_pending()) run_commands();
    interp.stop = 0;
    hook_ui_shutdown();
    end_program();
  } while (intvar[IV_EXIT_VALUE] != -1 || cmdregs.command == 69);
}

// A pending error is shown; a fatal one ends the run as a fatal error trapped in the program
// does (the loader's 4131 and 10 among them).
static void show_program_error() {
  if (!error_pending()) return;
  if (error_is_fatal(err_state.number)) intvar[IV_EXIT_VALUE] = run_record.word[3] = -1;
  show_error();
}

void end_program() {
  show_program_error();
  if (runtime_hooks.free_constraint_sets) runtime_hooks.free_constraint_sets();
  for (int i = 0; i < 3; ++i) run_record.word[1 + i] = intvar[IV_RECORD_WORD1 + i];
  release_all_locks();
  if (!(interp.chain_options & CHAIN_KEEP_FILES)) db_close_all();
  if (!(interp.chain_options & CHAIN_KEEP_CHANNELS)) close_program_channels();
  close_program_file();
  show_program_error();
  free_program();
}

void set_stop_flag() { interp.stop = 1; }

void cut_valstr_255() {
  if (valstr_length <= 255) return;
  valstr[255] = '\0';
  valstr_length = 255;
}

}  // namespace qx
