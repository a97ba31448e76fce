// QXQUERY's handler-name table.
#pragma once
#include "ui/util.h"

namespace qx {

// The table the tool binds its UI program's classes through (set_tool_handler_names).
extern const UI_HANDLER_NAME_T query_handler_names[];

// The handler the table binds `name` to (exact comparison), NULL_HANDLER when it has none.
CLASS_HANDLER find_query_handler(const char* name);

}  // namespace qx
