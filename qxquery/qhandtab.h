// QXQUERY's handler-name table.
#pragma once
#include "ui/ui_class.h"

namespace qx {

// The handler a class of the UI program names (the name upper-cased by the caller): the
// tool's own screens first, then the library's handlers; NULL_HANDLER for an unknown name.
CLASS_HANDLER find_query_handler(const char* name);

}  // namespace qx
