// QXQUERY's main: the start-up, its UI program, the argument (a saved definition or a main
// file number), the screens' scroll bars, the event loop and the end that closes every file.
#include "qxquery/qmain.h"

#include <cstdlib>
#include <cstring>

#include "lib/chartab.h"
#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/heap.h"
#include "lib/isam/dbmsdev.h"
#include "lib/screen.h"
#include "qxquery/qctrl.h"
#include "qxquery/qhandtab.h"
#include "qxquery/qui.h"
#include "ui/evloop.h"
#include "ui/ui_init.h"
#include "ui/util.h"

namespace qx {

namespace {

// The argument's integer value: 0 when it is missing or not a number.
long argument_number(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end == text ? 0 : n;
}

}  // namespace

int QueryToolMain(int argc, char** argv) {
  // 1: the start-up.
  join_arguments(argc, argv);
  char joined[COMMAND_LINE_SIZE];
  std::memcpy(joined, command_line, sizeof joined);
  heap_init();
  runtime_startup();
  init_screen_input();
  std::memcpy(command_line, joined, sizeof joined);
  register_dbms_device();
  install_query_ui();
  set_tool_handler_names(query_handler_names);
  ui_enter_hook();
  screen_clear();
  // 2: the UI program; without it the tool shows why and ends after a key.
  if (!load_ui_program("qxquery")) {
    set_error(1005);
    show_error();
    if (edit_key_reader) edit_key_reader();
    ui_leave_hook();
    screen_clear();
    close_ui_program_file();
    return 0;
  }
  use_query_error_line(true);
  // 3: the argument.
  query_controller.main_file_name.clear();
  const char* argument = argc > 1 ? argv[1] : nullptr;
  if (argument && (char_class(uint8_t(argument[0])) & 0x0002)) {
    if (LoadQueryDefinition(argument)) clear_error();
    else qsend_int(QO_FILE_CHOICE, QM_OPEN_CHOICE);
  } else {
    const long b = argument_number(argument);
    if (b >= 1 && b <= 255) {
      qsend_int(QO_CONTROLLER, QM_CHOOSE_MAIN, int32_t(b));
    } else if (b != 0) {
      set_error(75);
      ShowQueryError();
      qsend_int(QO_FILE_CHOICE, QM_OPEN_CHOICE);
    }
  }
  // 4: the scroll bars of the output window and the lists.
  qsend_int(QO_OUTPUT, 130, 0);
  qsend_int(QO_CRITERIA_LIST, 142, 1);
  qsend_int(QO_ORDER_LIST, 142, 1);
  qsend_int(QO_PRINT_FIELDS, 243, -1);
  qsend_int(QO_SELECT_FIELDS, 243, -1);
  // 5-6: the loop, then the reset that closes every file.
  ui_event_loop();
  qsend_int(QO_CONTROLLER, QM_RESET);
  use_query_error_line(false);
  ui_leave_hook();
  ui_shutdown_tool();
  unload_ui_program();
  return 0;
}

}  // namespace qx
