// The interpreter's start-up, in the order of its ten steps.
#include "runtime/start.h"

#include <cstring>

#include "lib/bytestk.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/isam/dbmsdev.h"
#include "lib/keytab.h"
#include "lib/memalloc.h"
#include "lib/seqdev.h"
#include "lib/svchook.h"
#include "lib/textwin.h"
#include "runtime/argstack.h"
#include "runtime/chantab.h"
#include "runtime/formdp.h"
#include "runtime/methcall.h"
#include "runtime/nestrun.h"
#include "runtime/interp.h"
#include "runtime/printgrp.h"
#include "runtime/rthooks.h"
#include "runtime/runloop.h"
#include "runtime/uibind.h"

namespace qx {

// Brings the interpreter up in one fixed sequence that ends by starting the user interface. The
// library start-up runs first, since the accumulators and channel blocks are then allocated with
// mem_alloc. The accumulators, stacks and integer variables follow, then the command line, hooks,
// devices, channels and keys. A failed allocation checked here stops the run with an internal
// error, so later steps can use the blocks without testing them.
char joined_arguments[COMMAND_LINE_SIZE];
std::string run_time_path;

namespace {

// The line argument is a fixed number given by the caller, so the reported text stays the same
// when the source moves.
[[noreturn]] void start_check_failed(int line, const char* pointer) {
  char check[80];
  internal_check_text(check, sizeof check, "start", line, pointer);
  internal_error(check);
}

CHANNEL_T* new_channel_block(int line, const char* pointer) {
  CHANNEL_T* ch = nullptr;
  if (!mem_alloc(&ch, sizeof(CHANNEL_T))) start_check_failed(line, pointer);
  std::memset(static_cast<void*>(ch), 0, sizeof(CHANNEL_T));
  channel_reset(ch);
  return ch;
}

void heap_free_block(void* pointer) { heap_free_checked(pointer); }

}  // namespace

void init_interpreter_state() {
  stop_program_hook = set_stop_flag;
  // The window manager's buffers come from the program's own heap.
  textwin_alloc = mem_alloc_retry;
  textwin_free = heap_free_block;

  if (!mem_alloc(&valstr, ACC_STRING_SIZE)) start_check_failed(139, "valstr");
  if (!mem_alloc(&altstr, ACC_STRING_SIZE)) start_check_failed(142, "altstr");
  std::memset(valstr, 0, ACC_STRING_SIZE);
  std::memset(altstr, 0, ACC_STRING_SIZE);
  valstr_length = altstr_length = 0;
  // One byte more than the longest string, for the ending zero: 2048 holds 2047 characters.
  acc_string_size = ACC_STRING_SIZE;
  create_byte_stack();

  max_string_length = MAX_STRING_DEFAULT;
  channel_default_width = MAX_STRING_DEFAULT;
  if (!init_arg_stack(ARG_STACK_START)) {
    // One failure result covers two blocks; a null argstacktypes tells that the first is missing,
    // otherwise argstackval is reported.
    if (!argstacktypes) start_check_failed(157, "argstacktypes");
    start_check_failed(160, "argstackval");
  }

  std::memset(intvar, 0, sizeof intvar);
  // Must follow the clearing above; words 1 to 3 of the record land in variables 125 to 127, and
  // word 0 is not copied.
  for (int i = 0; i < 3; ++i) intvar[IV_RECORD_WORD1 + i] = run_record.word[1 + i];
}

void runtime_start() {
  runtime_startup();
  init_screen_input();
  init_interpreter_state();
  std::memcpy(command_line, joined_arguments, COMMAND_LINE_SIZE);
  // The copy takes the whole buffer whatever its content, so the last byte is forced to zero to
  // end the text.
  command_line[COMMAND_LINE_SIZE - 1] = '\0';

  install_window_hooks();
  install_nested_run_hook();
  install_user_function_hook();
  install_report_hooks();
  register_dbms_device();
  if (runtime_hooks.register_image_device) runtime_hooks.register_image_device();
  register_dir_device();

  infile = new_channel_block(176, "infile");
  outfile = new_channel_block(179, "outfile");
  reset_channel_slots();
  open_standard_channels();

  // Registers KN_BASE + 1 to KN_BASE + 22; KN_BASE itself is left out.
  for (int n = 1; n <= 22; ++n) editor_set_terminating_key(KN_BASE + n, 1);
  editor_set_terminating_key(KN_MOUSE, 1);

  if (runtime_hooks.init_eval_stack) runtime_hooks.init_eval_stack();
  install_object_system_hooks();
  hook_ui_startup();
}

}  // namespace qx
