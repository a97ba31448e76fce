// Conversion of an older-layout data file: the definition saved with the current layout,
// which restructures its records behind the longer header; and the batch run of option -C
// over one file or the whole file list, reported into qxmaint.log.
#include "qxfutil/convert.h"

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "platform/envtab.h"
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

std::string batch_work_directory(bool in_place) {
  if (in_place) return "";
  // TMP is taken whole: a directory name of any length Linux allows.
  const char* tmp = plat::get_env("TMP");
  if (!tmp || !*tmp) return "./";
  std::string dir = tmp;
  char last = dir.back();
  if (last != '/' && last != '\\') dir += '/';
  return dir;
}

namespace {

void line_of(int text) { maint_hooks.status_line(maint_format(text, "", {})); }
void line_of(int text, const char* name) {
  maint_hooks.status_line(maint_format(text, "s", {FORMAT_ARG_T::of(name)}));
}

}  // namespace

void convert_files_batch(int n, bool in_place) {
  maint_hooks.exit_status(EXIT_OPEN, "");
  maint_hooks.task_window(TASK_OPEN, maint_text(8214));
  const std::string dir = batch_work_directory(in_place);
  const int first = n ? n : 1, last = n ? n : DD_LIST_FILES;
  for (int i = first; i <= last; ++i) {
    FILE_REF_T ref = file_ref(i);
    if (lpDDFiles[i]) {
      // The logical name is kept: the conversion releases the definition and its entry.
      const std::string logical = logical_name(ref);
      maint_hooks.task_window(TASK_TEXT, maint_format(24609, "s", {FORMAT_ARG_T::of(logical.c_str())}));
      line_of(24624);
      line_of(24609, logical.c_str());
      if (convert_file(ref, dir.c_str())) {
        if (error_pending()) {
          int error = error_number();
          clear_error();
          maint_hooks.status_line(maint_error_line(error));
        }
        line_of(24617, logical.c_str());
      } else {
        line_of(24616, logical.c_str());
      }
    } else if (n) {
      line_of(24624);
      maint_hooks.status_line(maint_format(24622, "d", {FORMAT_ARG_T::of(int64_t(i))}));
    }
    if (maint_hooks.cancelled()) {
      line_of(24623, "File conversion");
      break;
    }
  }
  line_of(24624);
  maint_hooks.task_window(TASK_CLOSE, "");
  maint_hooks.exit_status(EXIT_WRITE, BATCH_LOG_NAME);
}

}  // namespace qx
