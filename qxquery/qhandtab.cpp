// QXQUERY's handler-name table: the shared entries of the tools and the tool's own screens,
// in the tool's order.
#include "qxquery/qhandtab.h"

#include <cstring>

#include "qxquery/qui.h"
#include "ui/handlers.h"
#include "ui/util.h"
#include "ui/utilhelp.h"

namespace qx {

// Binds the handler names used in the UI program to the tool's handlers. The name in an entry need
// not match its handler's own: MENU_HANDLER leads to TOOL_MENU_HANDLER, and several names share
// UNSUPPORTED_HANDLER. The entry with a null name ends the table and also carries the default, so
// it must stay last. find_query_handler walks the entries up to that one and returns the handler
// of the entry where it stops.
const UI_HANDLER_NAME_T query_handler_names[] = {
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
    {"CLIENT_TITLE", CLIENT_TITLE},
    {"ABOUT_CLASS", ABOUT_CLASS},
    {"FILELIST_HANDLER", FILELIST_HANDLER},
    {"SAVE_HANDLER", SAVE_HANDLER},
    {"KEEP_HANDLER", KEEP_HANDLER},
    {"FILE_NAME_HANDLER", FILE_NAME_HANDLER},
    {"KEEP_LOADER_HANDLER", KEEP_LOADER_HANDLER},
    {"PARAM_HANDLER", PARAM_HANDLER},
    {"FIELD_LIST_HANDLER", FIELD_LIST_HANDLER},
    {"PRINT_LIST_HANDLER", PRINT_LIST_HANDLER},
    {"FIELD_SCREEN_HANDLER", FIELD_SCREEN_HANDLER},
    {"SELECT_HANDLER", SELECT_HANDLER},
    {"SELECT_SCREEN_HANDLER", SELECT_SCREEN_HANDLER},
    {"ORDER_SCREEN_HANDLER", ORDER_SCREEN_HANDLER},
    {"QUERY_HANDLER", QUERY_HANDLER},
    {"ACTION_HANDLER", ACTION_HANDLER},
    {"PULLDOWN_HANDLER", PULLDOWN_HANDLER},
    {"DBMS_DISPLAY_HANDLER", DBMS_DISPLAY_HANDLER},
    {"SELECT_LIST_HANDLER", SELECT_LIST_HANDLER},
    {"OUTPUT_HANDLER", OUTPUT_HANDLER},
    {"CRITERIA_HANDLER", CRITERIA_HANDLER},
    {"ERROR_HANDLER", ERROR_HANDLER},
    {"DUPLICATE_HANDLER", DUPLICATE_HANDLER},
    {"SKIP_HANDLER", SKIP_HANDLER},
    {"HELP_TEXT_HANDLER", HELP_TEXT_HANDLER},
    {nullptr, NULL_HANDLER},
};

// A null name matches no entry, so the walk runs to the end and gives the default as an unknown
// name does.
CLASS_HANDLER find_query_handler(const char* name) {
  const UI_HANDLER_NAME_T* e = query_handler_names;
  for (; e->name; ++e)
    if (name && std::strcmp(e->name, name) == 0) return e->handler;
  // Here e is the closing entry, whose handler is NULL_HANDLER.
  return e->handler;
}

}  // namespace qx
