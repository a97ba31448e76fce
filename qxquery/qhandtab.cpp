// QXQUERY's handler-name table: the names by which its UI program's classes bind the tool's
// screen handlers. A name that is not the tool's own is looked up among the library's
// handlers.
#include <cstring>

#include "qxquery/qhandtab.h"
#include "qxquery/qui.h"
#include "ui/handlers.h"

namespace qx {

namespace {

struct QUERY_HANDLER_NAME_T {
  const char* name;
  CLASS_HANDLER handler;
};

const QUERY_HANDLER_NAME_T query_handler_names[] = {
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
    {nullptr, nullptr},
};

}  // namespace

CLASS_HANDLER find_query_handler(const char* name) {
  for (const QUERY_HANDLER_NAME_T* e = query_handler_names; e->name; ++e)
    if (name && std::strcmp(e->name, name) == 0) return e->handler;
  return find_class_handler(name);
}

}  // namespace qx
