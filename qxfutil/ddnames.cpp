// The names of a file and its fields as the screens show them: the work record's, or the text
// slots' defaults with the number.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/isam/filetab.h"
#include "platform/exits.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"

namespace qx {

namespace {
// One buffer for each kind of name: a returned default stays valid only until the next default of
// that kind, so callers that need two names copy the first.
std::string display_default, logical_default, field_default;

DD_WORK_T* work_of(FILE_REF_T ref) { return lpDDFiles[ref.file]; }
}  // namespace

// Unlike the other names this one has no default, so callers must expect null.
const char* root_name(FILE_REF_T ref) {
  DD_WORK_T* w = work_of(ref);
  return w ? w->lpszRootName.c_str() : nullptr;
}

const char* display_name(FILE_REF_T ref) {
  if (DD_WORK_T* w = work_of(ref)) return w->lpszDisplayName.c_str();
  display_default = unnamed_file(ref.file);
  return display_default.c_str();
}

const char* logical_name(FILE_REF_T ref) {
  if (DD_WORK_T* w = work_of(ref)) return w->lpszVornName.c_str();
  logical_default = unnamed_file(ref.file);
  return logical_default.c_str();
}

const char* field_name(FILE_REF_T ref) {
  if (ref.item == 0) {
    field_default = field_zero_name();
    return field_default.c_str();
  }
  DD_WORK_T* w = work_of(ref);
  FCB_T* f = open_file_block(ref.file);
  // Names are packed in 16-byte slots from field 1, so field 3 starts at byte 32. A field beyond
  // the loaded names or the definition's count gets its numbered default.
  if (w && f && w->field_names && ref.item <= w->names_loaded && ref.item <= fcb_nf(f))
    return w->field_names + DD_NAME_SIZE * (ref.item - 1);
  field_default = unnamed_field(ref.item);
  return field_default.c_str();
}

void work_model_stop(const char* line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
  plat::exit_process(0);
}

}  // namespace qx
