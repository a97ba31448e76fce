// The start-up order of the database programs, the run-time record and its mailbox, the
// command-line buffer, QXCOMPAT, and the exit paths.
#include "lib/dmdsetup.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/envtab.h"
#include "platform/exits.h"
#include "platform/mailbox.h"
#include "platform/plat.h"

namespace qx {

RUN_RECORD_T run_record;
char command_line[COMMAND_LINE_SIZE];
char* keyp = nullptr;
int16_t compat_ranges[3][2] = {{1, 1}, {1, 1}, {1, 1}};
uint16_t char_mask = 127;
uint8_t reread_flag = 1;
uint32_t run_stack_size = 9216;

namespace {

// The mailbox in memory while the program runs; `mailbox_place` is -1 until one is chosen.
uint16_t mailbox_words[5];
int mailbox_place = -1;

// VORNINIT's place; above 253 the five words would lie past the vector table, so such a
// number, like 0, a negative one or none, keeps the default place.
int mailbox_place_from_environment() {
  const char* v = plat::get_env("VORNINIT");
  if (!v) return 0;
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(v, &end, 10);
  if (end == v || errno == ERANGE || n <= 0 || n > 253) return 0;
  return int(n);
}

// QXCOMPAT tokens use the text-to-long rules: leading blanks, an optional sign, digits, and
// the value saturated at the 32-bit range; the low 16 bits are kept.
int16_t compat_value(const char* token) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(token, &end, 10);
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  return int16_t(uint16_t(uint32_t(int32_t(n)) & 0xFFFF));
}

}  // namespace

void clear_run_state() {
  err_state.pending = 0;
  err_state.number = 0;
  err_state.display_mode = 1;
  err_state.detail[0] = '\0';
  std::memset(command_line, 0, sizeof command_line);
  run_record = RUN_RECORD_T{};
  mailbox_place = -1;
}

void hook_ctrl_break() {
  plat::install_signal_handling();
  plat::add_exit_handler(restore_ctrl_break);
}

void restore_ctrl_break() { plat::restore_interrupt_keys(); }

void database_environment_setup() {
  // Handle release of the file pool has no meaning here (QX_FILES switched it off on DOS).
  hook_ctrl_break();
  startup_critical_errors();
  startup_heap();
  plat::mask_float_exceptions();
  startup_console_prepare();
  startup_search_path();
}

int runtime_setup(int keep_screen) {
  clear_run_state();
  database_environment_setup();
  if (!keyp) keyp = static_cast<char*>(std::calloc(1, KEYP_SIZE));
  if (!keyp) {
    char check[80];
    internal_check_text(check, sizeof check, "dmdsetup", 171, "keyp");
    internal_error(check);
  }
  startup_console_prepare();
  use_screen_for_errors();
  startup_multiuser();
  startup_devices();
  read_compat_ranges();
  if (!startup_load_terminal()) {
    // Nothing is open yet; the console goes back first so that the line reads as plain text.
    startup_console_restore();
    std::fputs("--CAN'T FIND TERMLIST.CFG!--\n", stdout);
    std::fflush(stdout);
    plat::exit_process(EXIT_FATAL);
  }
  if (!startup_open_filelist()) {
    static const char missing[] = "--CAN'T FIND FILELIST.CFG!--";
    startup_screen_line(missing);
    remember_shown_message(missing);
    fatal_exit();
  }
  startup_read_settings();
  startup_clear_screen(keep_screen);
  for (int i = 0; i < 4; ++i) run_record.word[i] = 0;
  if (read_run_mailbox() == 1) {
    run_record.word[0] = RUN_MARK;
    run_record.word[3] = -1;
    run_record.word[4] = ~RUN_MARK;
  }
  startup_file_table();
  reread_flag = plat::get_env("QXREREADOPT") ? 0 : 1;
  open_error_text_file(0);
  char_mask = terminal_char_mask(terminal);
  return char_mask;
}

int runtime_startup() { return runtime_setup(0); }

void runtime_shutdown() {
  save_run_mailbox();
  startup_close_filelist();
  if (err_state.open_group >= 0) close_error_text_file();
  std::free(keyp);
  keyp = nullptr;
}

void finish_run() {
  if (err_state.pending) {
    if (!err_state.display_mode) screen_new_line();
    show_error();
  }
  screen_set_attribute(ATTR_LEAVE);
  runtime_shutdown();
  // The new line goes out after the console is given back, so that the shell's prompt
  // starts on a line of its own.
  startup_console_restore();
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

void exit_program() {
  if (!err_state.pending) startup_clear_screen(0);
  finish_run();
  plat::exit_process(EXIT_OK);
}

void exit_program_keep_screen() {
  finish_run();
  plat::exit_process(EXIT_OK);
}

void fatal_exit() {
  keep_last_message_at_end();
  finish_run();
  plat::exit_process(EXIT_FATAL);
}

int read_run_mailbox() {
  mailbox_place = mailbox_place_from_environment();
  plat::mailbox_ops().read(mailbox_place, mailbox_words);
  uint16_t mark = uint16_t(RUN_MARK & 0xFFFF);
  if (mailbox_words[0] == mark && uint16_t(~mailbox_words[4]) == mark) {
    for (int i = 0; i < 5; ++i) run_record.word[i] = int16_t(mailbox_words[i]);
    return 0;
  }
  mailbox_words[0] = mark;
  mailbox_words[4] = uint16_t(~mark);
  mailbox_words[3] = 0xFFFF;
  return 1;
}

void save_run_mailbox() {
  if (mailbox_place < 0) return;
  for (int i = 0; i < 5; ++i) mailbox_words[i] = uint16_t(uint32_t(run_record.word[i]) & 0xFFFF);
  plat::mailbox_ops().write(mailbox_place, mailbox_words);
}

void read_compat_ranges() {
  const char* v = plat::get_env("QXCOMPAT");
  if (!v) return;
  char copy[256];
  std::snprintf(copy, sizeof copy, "%s", v);
  int k = 0;
  char* save = nullptr;
  for (char* t = strtok_r(copy, " ,", &save); t && k < 6; t = strtok_r(nullptr, " ,", &save), ++k)
    compat_ranges[k / 2][k % 2] = compat_value(t);
}

int revision_in_range(const uint8_t* program_header, int k) {
  if (k < 0 || k > 2) return 0;
  int16_t word = int16_t(program_header[228 + 2 * k] | (program_header[229 + 2 * k] << 8));
  return word >= compat_ranges[k][0] && word <= compat_ranges[k][1] ? 1 : 0;
}

void join_arguments(int argc, const char* const* argv) {
  std::memset(command_line, 0, sizeof command_line);
  size_t n = 0;
  for (int i = 1; i < argc && argv[i]; ++i) {
    for (const char* p = argv[i]; *p && n + 1 < COMMAND_LINE_SIZE; ++p) command_line[n++] = *p;
    if (n + 1 < COMMAND_LINE_SIZE) command_line[n++] = ' ';
  }
  command_line[n] = '\0';
}

int next_command_word(char* destination, size_t destination_size) {
  size_t i = 0;
  while (i < COMMAND_LINE_SIZE && command_line[i] && uint8_t(command_line[i]) <= 32) ++i;
  size_t start = i, copied = 0;
  while (i < COMMAND_LINE_SIZE && command_line[i] && uint8_t(command_line[i]) > 32) {
    if (destination && copied + 1 < destination_size) destination[copied++] = command_line[i];
    command_line[i] = ' ';
    ++i;
  }
  if (destination && destination_size) destination[copied] = '\0';
  return int(i - start);
}

}  // namespace qx
