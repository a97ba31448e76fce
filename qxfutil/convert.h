// Conversion of a data file written in the older header layout to the current one, one file
// at a time or in batch over the file list with its report in "qxmaint.log".
#pragma once
#include <string>

#include "qxfutil/ddwork.h"

namespace qx {

// Opens the definition exclusively (error 62 cleared, others returned as 1). A file already in
// the current layout (byte 29 = 30) is left alone: text 24610 with its logical name, result 2.
// Otherwise byte 29 becomes 30 and the definition is saved with a restructure, in place when
// `dir` is null or empty, else through it. The definition is released; the result is the
// pending-error flag.
int convert_file(FILE_REF_T ref, const char* dir);

// The work directory of a batch run: "" in place; else the value of TMP taken whole with a
// directory separator added when it ends in none, or "./" when TMP is not set or empty.
std::string batch_work_directory(bool in_place);

// The report written at the end of a batch run, in the current directory.
constexpr const char* BATCH_LOG_NAME = "qxmaint.log";

// The batch conversion of file `n`, or of every file 1..250 when `n` is 0: each file with a
// work record converted through the work directory (in place with `in_place`), its result
// lines collected in the exit-status window (24624, 24609, the error line, 24616 or 24617;
// 24622 for a single file without an entry), a stop request ending the loop (24623), and the
// window's text written into "qxmaint.log".
void convert_files_batch(int n, bool in_place);

}  // namespace qx
