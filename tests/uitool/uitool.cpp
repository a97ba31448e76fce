// The test tool of the tools' UI support (not installed): it loads the UI program named by its
// first argument as QXQUERY and QXMAINT load theirs, checks its version (the second argument,
// 111 by default), shows a pending error, runs the object that variable 20 names (else the
// event loop) and ends its UI. Its handler-name table holds the shared entries, a probe that
// logs every message it receives into uitool.log, and QUERY_HANDLER as a second probe.
#include <cstdio>
#include <cstdlib>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/isam/dbmsdev.h"
#include "ui/evloop.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/util.h"
#include "ui/utilhelp.h"

namespace qx {
namespace {

constexpr int TOOL_VERSION = 111;
constexpr int IV_RUN_OBJECT = 20;

// Messages from 500 on are the probe's own: logged and answered with the message + 1; the
// rest go to the parent class.
MsgValue probe(const char* who, CLASS_HANDLER self, OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m < 500) return ui_pass_to_parent(self, o, m, a1, a2);
  if (FILE* log = std::fopen("uitool.log", "a")) {
    std::fprintf(log, "%s %d %d %ld %ld", who, o->id, m, long(mv_long(a1)), long(mv_long(a2)));
    if (a1.kind == MV_TEXT) std::fprintf(log, " '%s'", a1.text);
    if (a2.kind == MV_TEXT) std::fprintf(log, " '%s'", a2.text);
    std::fprintf(log, "\n");
    std::fclose(log);
  }
  return mv_int(m + 1);
}
MsgValue PROBE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  return probe("probe", PROBE_HANDLER, o, m, a1, a2);
}
MsgValue QUERY_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  return probe("query", QUERY_HANDLER, o, m, a1, a2);
}

const UI_HANDLER_NAME_T tool_names[] = {
    {"MENU_HANDLER", TOOL_MENU_HANDLER},
    {"MESSAGE_HANDLER", MESSAGE_HANDLER},
    {"LIST_HANDLER", LIST_HANDLER},
    {"WORD_HANDLER", WORD_HANDLER},
    {"SCROLL_HANDLER", SCROLL_HANDLER},
    {"NULL_HANDLER", NULL_HANDLER},
    {"ATOM_HANDLER", UNSUPPORTED_HANDLER},
    {"TRACE_HANDLER", UNSUPPORTED_HANDLER},
    {"HELP_HANDLER", TOOL_HELP_HANDLER},
    {"ENTRY_HANDLER", UNSUPPORTED_HANDLER},
    {"VCON_HANDLER", VCON_HANDLER},
    {"PROBE_HANDLER", PROBE_HANDLER},
    {"QUERY_HANDLER", QUERY_HANDLER},
    {"HELP_TEXT_HANDLER", HELP_TEXT_HANDLER},
    {nullptr, NULL_HANDLER},
};

int run(int argc, char** argv) {
  join_arguments(argc, argv);
  runtime_startup();
  register_dbms_device();  // help texts are read from their database field, as in every tool
  set_tool_handler_names(tool_names);
  if (!load_ui_program(argc > 1 ? argv[1] : "")) {
    show_pending_error();
    if (edit_key_reader) edit_key_reader();
    unload_ui_program();
    exit_program();
  }
  check_ui_program_version(argc > 2 ? std::atoi(argv[2]) : TOOL_VERSION);
  if (error_pending()) {
    show_pending_error();
    if (edit_key_reader) edit_key_reader();
  }
  OBJECT_T* o = live_object(ui_intvar[IV_RUN_OBJECT]);
  if (o) activate_and_run(o, 0);
  else ui_event_loop();
  ui_shutdown_tool();
  unload_ui_program();
  exit_program();
}

}  // namespace
}  // namespace qx

int main(int argc, char** argv) { return qx::run(argc, argv); }
