// The root name of a file's work record.
#include <cstdio>

#include "qxfutil/ddwork.h"

namespace qx {

void SetFileRootName(FILE_REF_T ref, const char* text) {
  int n = ref.file;
  if (!lpDDFiles[n]) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ERROR: SetFileRootName(), iFileindex = %d, lpDDFiles[iFileIndex] == NULL!\n", n);
    work_model_stop(line);
  }
  lpDDFiles[n]->lpszRootName = text ? text : "";
  mark_changed(n);
}

}  // namespace qx
