// The file list's actions on the chosen files that reach the file operations: emptying and
// the header check with its repair.
#pragma once
#include "ui/object.h"

namespace qx {

// Empties the chosen files of `list` after question 12323 (the exit-status window reports).
void empty_files(OBJECT_T* list);

// Checks the headers of the chosen files of `list` and repairs what the .HDR copies allow;
// one line per file in the exit-status window.
void check_headers_action(OBJECT_T* list);

}  // namespace qx
