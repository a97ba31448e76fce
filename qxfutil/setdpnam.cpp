// The display name of a file's work record.
#include <cstdio>

#include "qxfutil/ddwork.h"

namespace qx {

void SetFileDisplayName(FILE_REF_T ref, const char* text) {
  int n = ref.file;
  if (!lpDDFiles[n]) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ERROR: SetFileDisplayName(), iFileindex = %d, lpDDFiles[iFileIndex] == NULL!\n", n);
    work_model_stop(line);
  }
  lpDDFiles[n]->lpszDisplayName = text ? text : "";
  mark_changed(n);
}

}  // namespace qx
