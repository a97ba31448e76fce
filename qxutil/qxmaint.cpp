// QXMAINT's start-up and shut-down in their order: the options, the library, the work tables,
// the UI program and its version, the screens, then the program file unloaded, the database
// files closed and the heap checked.
#include "qxutil/qxmaint.h"

#include <cstdio>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/fname.h"
#include "lib/heap.h"
#include "lib/heapchk.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/keyboard.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "lib/memopts.h"
#include "platform/exits.h"
#include "platform/plat.h"
#include "qxfutil/ddwork.h"
#include "qxsort/iload.h"
#include "qxfutil/mtext.h"
#include "qxutil/qxmopts.h"
#include "qxutil/shellwin.h"
#include "ui/ui_init.h"
#include "ui/util.h"

namespace qx {

namespace {

const ENGINE_HOOKS_T engine_hooks = {multiuser_init, filelist_open, filelist_close, file_table_clear};

int held_updates = 0;

void quiet_on() {
  suppress_clear_screen();
  hold_screen_updates(1);
}

[[noreturn]] void shut_down() {
  ui_shutdown_tool();
  unload_ui_program();
  if (TEXT_WINDOW_T* w = current_text_window()) {
    front_text_window(w);
    select_text_window(w);
  }
  db_close_all();
  free_tables();
  heap_check();
  exit_program_keep_screen();
}

}  // namespace

void end_quiet_start() {
  if (!maint_options.quiet) return;
  restore_clear_screen();
  release_screen_updates(&held_updates);
}

std::string maint_ui_program_name(const char* executable) {
  FILE_NAME_PARTS_T parts;
  split_file_name(executable, &parts);
  std::string joined = std::string(parts.drive) + parts.directory + parts.root;
  if (find_file_path((joined + ".VRX").c_str())) return joined;
  return parts.root;
}

int qxmaint_main(int argc, char** argv) {
  set_engine_hooks(&engine_hooks);
  // 1: the options; a bad one ends the run before anything starts.
  std::string message;
  if (parse_maint_options(argc, argv, &message)) {
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    plat::exit_process(EXIT_OK);
  }
  // 2-4: memory, the quiet start, the library, screen input and the DBMS device.
  heap_init();
  parse_memory_options();
  const bool quiet = maint_options.quiet;
  runtime_setup(quiet ? 1 : 0);
  if (quiet) quiet_on();
  init_screen_input();
  register_dbms_device();
  // 5: every write of a pooled file committed.
  terminal.date_flags |= 0x80;
  // 6: the work tables with every filelist.cfg entry.
  if (allocate_tables()) {
    show_error();
    shut_down();
  }
  // 7: the UI program beside the executable, else along the data path.
  std::string self;
  if (plat::executable_path(&self) < 0 && argc > 0 && argv[0]) self = argv[0];
  set_tool_handler_names(maint_handler_table);
  set_maint_text_source(get_ui_text);
  if (!load_ui_program(maint_ui_program_name(self.c_str()).c_str()) || error_pending()) {
    clear_error();
    set_error(73);
    show_error();
    read_key_code();
    shut_down();
  }
  check_ui_program_version(MAINT_VERSION);
  // 8-15.
  run_maint_screens();
  // 16: the shut-down is quiet too.
  if (quiet) quiet_on();
  shut_down();
}

}  // namespace qx
