// The tool UI pieces QXQUERY's main stands on: loading its UI program into objects, the end
// of its UI and the release of the program. They are reached through this table so that the
// main stays the same when the loader grows the object commands of the start-up lines.
#pragma once

namespace qx {

struct QUERY_TOOL_UI_T {
  int (*load_ui_program)(const char* name);  // 1 loaded; 0 with the error pending
  void (*ui_shutdown_tool)();
  void (*unload_ui_program)();
};
extern QUERY_TOOL_UI_T query_tool_ui;

}  // namespace qx
