// The handler-name table: the names by which a program binds a class to a built-in handler,
// searched in this order; the last entry has no name. The data sets' entry holds the handler
// that the program above the object system puts there.
#include <cstring>

#include "ui/handlers.h"

namespace qx {

CLASS_HANDLER data_set_handler = NULL_HANDLER;

namespace {

struct HANDLER_NAME_T {
  const char* name;
  CLASS_HANDLER handler;
};

const HANDLER_NAME_T handler_names[16] = {
    {"MENU_HANDLER", MENU_HANDLER},
    {"MESSAGE_HANDLER", MESSAGE_HANDLER},
    {"LIST_HANDLER", LIST_HANDLER},
    {"WORD_HANDLER", WORD_HANDLER},
    {"SCROLL_HANDLER", SCROLL_HANDLER},
    {"NULL_HANDLER", NULL_HANDLER},
    {"ATOM_HANDLER", ATOM_HANDLER},
    {"TRACE_HANDLER", TRACE_HANDLER},
    {"HELP_HANDLER", HELP_HANDLER},
    {"ENTRY_HANDLER", ENTRY_HANDLER},
    {"VCON_HANDLER", VCON_HANDLER},
    {"BROADCAST_HANDLER", BROADCAST_HANDLER},
    {"CLIP_HANDLER", CLIP_HANDLER},
    {"DESK_HANDLER", DESK_HANDLER},
    {"DATA_SET_HANDLER", nullptr},  // data_set_handler
    {nullptr, NULL_HANDLER},
};

}  // namespace

CLASS_HANDLER find_class_handler(const char* name) {
  const HANDLER_NAME_T* e = handler_names;
  for (; e->name; ++e)
    if (name && std::strcmp(e->name, name) == 0) return e->handler ? e->handler : data_set_handler;
  return e->handler;
}

}  // namespace qx
