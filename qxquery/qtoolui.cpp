// The least the main needs from the tool UI support until its start-up-line interpreter is
// there: the object system started with a DESKTOP and the UI program file opened. A program
// that opens cannot yet be run into objects, so the load reports error 1005 and closes it
// again; the main then takes its ordinary path for a UI program that does not load.
#include "qxquery/qtoolui.h"

#include "lib/errstat.h"
#include "lib/screen.h"
#include "ui/ui_init.h"
#include "ui/util.h"

namespace qx {

namespace {

int load_without_startup_lines(const char* name) {
  if (!ui_startup()) return 0;
  if (!create_desktop()) return 0;
  if (!open_ui_program_file(name)) return 0;
  set_error(1005);
  return 0;
}

void shutdown_tool() { ui_shutdown(); }

void unload() {
  screen_clear();
  close_ui_program_file();
}

}  // namespace

QUERY_TOOL_UI_T query_tool_ui = {load_without_startup_lines, shutdown_tool, unload};

}  // namespace qx
