// Deleting the files of a file-list entry: its index files, its header copy, its .FD, .TAG,
// .VLD and .DAT, each reported as one line of the exit-status window.
#pragma once
#include "qxfutil/ddwork.h"

namespace qx {

// Receives one result line: UI text `text` (16443 deleted, 20601 not deleted) with `name`.
using FILE_LINE_SINK = void (*)(int text, const char* name);

// Deletes the files of file `ref`. Returns 0; 1 when the definition could not be opened
// (its error pending) or any deletion failed (each failure's error cleared at once).
int delete_definition_files(FILE_REF_T ref, FILE_LINE_SINK sink);

}  // namespace qx
