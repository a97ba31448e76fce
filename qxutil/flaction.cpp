// Emptying files and the header check of the file list: each runs over the chosen lines (the
// current one when none is chosen) and reports per file into the exit-status window.
#include "qxutil/flaction.h"

#include <vector>

#include "qxfutil/erasedef.h"
#include "qxfutil/reindex.h"
#include "qxutil/filelist.h"
#include "qxutil/modal.h"
#include "qxutil/uisubs.h"

namespace qx {

namespace {

constexpr int MSG_CURRENT = 13, MSG_COUNT = 21, MSG_IS_SELECTED = 37, MSG_TARGET = 62;

int empty_one(FILE_REF_T ref, int) { return empty_data_file(ref); }

}  // namespace

void empty_files(OBJECT_T* list) { apply_to_selection(list, 12323, 20594, 24613, 20593, empty_one, 0); }

void check_headers_action(OBJECT_T* list) {
  std::vector<int> files;
  int count = ask(list, MSG_COUNT);
  for (int i = 0; i < count; ++i)
    if (ask(list, MSG_IS_SELECTED, i)) files.push_back(ask(list, MSG_TARGET, i));
  int current = ask(list, MSG_CURRENT);
  if (files.empty() && current >= 0 && current < count) files.push_back(ask(list, MSG_TARGET, current));
  check_headers(files);
}

}  // namespace qx
