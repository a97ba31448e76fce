// The command processor's runs: the command text, a child with the console handed over and
// back, and the hand-over that replaces QXRUN after the program has ended as at its end.
#include "runtime/shellrun.h"

#include <vector>

#include "lib/dmdsetup.h"
#include "lib/filepool.h"
#include "lib/isam/record.h"
#include "lib/screen.h"
#include "lib/vblock.h"
#include "platform/console.h"
#include "platform/envtab.h"
#include "platform/exits.h"
#include "platform/files.h"
#include "platform/plat.h"
#include "platform/process.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"
#include "runtime/runloop.h"
#include "runtime/sysgrp.h"

namespace qx {

const char* switch_option() { return "-c"; }

std::string command_processor() {
  const char* comspec = plat::get_env("COMSPEC");
  return comspec && *comspec ? comspec : "/bin/sh";
}

namespace {

// A drive ("X:") or a directory separator in the word.
bool names_a_place(const std::string& word) {
  if (word.find_first_of("\\/") != std::string::npos) return true;
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

// The word in single quotes, each quote inside written as '\''.
std::string quoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return text;
}

std::vector<std::string> processor_arguments(const std::string& shell, const std::string& text,
                                             bool with_text) {
  if (!with_text) return {shell};
  return {shell, switch_option(), text};
}

}  // namespace

std::string build_command_text(const std::string& program, const std::string& arguments) {
  size_t end = program.find(' ');
  std::string word = program.substr(0, end);
  std::string rest = end == std::string::npos ? std::string() : program.substr(end);
  std::string text;
  std::string path;
  if (names_a_place(word) && plat::file_ops().resolve(word.c_str(), &path) == 0) {
    text = quoted(path) + lower_ascii(rest);
  } else if (names_a_place(word)) {
    text = quoted(word) + lower_ascii(rest);
  } else {
    text = lower_ascii(program);
  }
  return text + " " + arguments;
}

int command_text_runs(const std::string& text) { return text.compare(" !") > 0; }

void run_shell(const std::string& text, int quiet) {
  file_pool_close_all(0);
  show_hardware_cursor();
  std::string shell = command_processor();
  // The exact text " !" counts as no command here: only a text above it is run.
  std::vector<std::string> argv = processor_arguments(shell, text, command_text_runs(text));
  console_restore();
  int status = plat::process_ops().spawn_wait(shell.c_str(), argv, quiet);
  console_prepare();
  // The child drew on the terminal's own screen: the program's screen is painted again whole.
  plat::console_invalidate();
  plat::mask_float_exceptions();
  intvar[12] = status;
  hide_hardware_cursor();
}

void run_and_return() {
  int kept = screen.attribute;
  screen_set_attribute(ATTR_LEAVE);
  load_trimmed_pair();
  std::string text = build_command_text(altstr, valstr);
  run_shell(text, 0);
  screen_set_attribute(ATTR_ENTER);
  screen_set_attribute(kept);
  refresh_all_files();
}

void hand_over() {
  load_trimmed_pair();
  std::string text = build_command_text(altstr, valstr);
  screen_set_attribute(ATTR_LEAVE);
  hook_ui_shutdown();
  end_program();
  save_run_mailbox();
  shutdown_virtual_memory();
  console_restore();
  if (command_text_runs(text)) {
    std::string shell = command_processor();
    plat::process_ops().replace_with(shell.c_str(), processor_arguments(shell, text, true));
  }
  // The screen was put in its leave state and the console given back before the attempt.
  plat::exit_process(EXIT_OK);
}

}  // namespace qx
