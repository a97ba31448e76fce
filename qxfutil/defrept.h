// The definition report: a file's definition as a listing in the newer layout of the .DEF
// files that the engine reads back, every line a UI text formatted with the definition's
// values, paged with form feeds when it goes to a printer.
#pragma once
#include "qxfutil/ddwork.h"

namespace qx {

// Writes the listing of file `ref` (its definition open) to `destination`; `lines_per_page`
// 0 writes it unpaged. Error 32 when the destination cannot be opened, 1 when a write failed.
// Returns the pending-error flag.
int write_definition_report(FILE_REF_T ref, const char* destination, int lines_per_page);

// Writes the .FD include file of file `ref` into `name`: error 8228 when the channel failed.
int write_fd_file(FILE_REF_T ref, const char* name);

}  // namespace qx
