// The logical name of a file's work record, copied also into the header's 16-byte name field
// of its definition when there is one.
#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "qxfutil/ddwork.h"

namespace qx {

void SetFileVornName(FILE_REF_T ref, const char* text) {
  int n = ref.file;
  if (!lpDDFiles[n]) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "ERROR: SetFileVornName(), iFileindex = %d, lpDDFiles[iFileIndex] == NULL!\n", n);
    work_model_stop(line);
  }
  lpDDFiles[n]->lpszVornName = text ? text : "";
  if (FCB_T* f = open_file_block(n)) {
    uint8_t* name = f->image + H_LOGICAL_NAME;
    std::memset(name, 0, 16);
    if (text) std::memcpy(name, text, strnlen(text, 15));
  }
  mark_changed(n);
}

}  // namespace qx
