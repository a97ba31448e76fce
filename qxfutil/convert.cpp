// Conversion of an older-layout data file: the definition saved with the current layout,
// which restructures its records behind the longer header.
#include "qxfutil/convert.h"

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/mtext.h"
#include "qxfutil/savehdr.h"

namespace qx {

int convert_file(FILE_REF_T ref, const char* dir) {
  open_definition(ref, true);
  if (error_number() == 62) clear_error();
  if (error_pending()) return 1;
  if (def_format(ref) == LAYOUT_CURRENT) {
    maint_hooks.status_line(maint_format(24610, "s", {FORMAT_ARG_T::of(logical_name(ref))}));
    release_after_save(ref);
    return 2;
  }
  set_def_format(ref, LAYOUT_CURRENT);
  set_status(ref, ST_RESTRUCTURE, true);
  bool in_place = !dir || !*dir;
  save_definition(ref, in_place, in_place ? nullptr : dir);
  return release_after_save(ref);
}

}  // namespace qx
