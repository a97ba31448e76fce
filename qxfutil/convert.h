// Conversion of a data file written in the older header layout to the current one.
#pragma once
#include "qxfutil/ddwork.h"

namespace qx {

// Opens the definition exclusively (error 62 cleared, others returned as 1). A file already in
// the current layout (byte 29 = 30) is left alone: text 24610 with its logical name, result 2.
// Otherwise byte 29 becomes 30 and the definition is saved with a restructure, in place when
// `dir` is null or empty, else through it. The definition is released; the result is the
// pending-error flag.
int convert_file(FILE_REF_T ref, const char* dir);

}  // namespace qx
