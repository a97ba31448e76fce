// The restructure status window: its five items (title, percentage, start time, time of the
// last update, estimated end) shown from the work model's progress state, opened on demand at
// the start and closed at the end.
#include "qxutil/rstatus.h"

#include "qxfutil/mhooks.h"
#include "qxutil/modal.h"
#include "qxutil/uisubs.h"

namespace qx {

namespace {

constexpr int MSG_SET_VALUE = 18, MSG_DEACTIVATE = 119, MSG_ON_DEMAND = 290;

void show_item(int i) {
  ask_text(mobj(OBJ_RESTRUCTURESTATUS), MSG_SET_VALUE, i, restructure_state().item[i].c_str());
}

}  // namespace

void restructure_window(int kind, long, const char*) {
  switch (kind) {
    case PROGRESS_START:
      for (int i = 0; i < 5; ++i) show_item(i);
      ask(mobj(OBJ_RESTRUCTURESTATUS), MSG_ON_DEMAND);
      break;
    case PROGRESS_STEP:
      if (restructure_state().changed)
        for (int i : {1, 3, 4}) show_item(i);
      break;
    case PROGRESS_DONE:
      show_item(1);
      break;
    case PROGRESS_CLOSE:
      ask(mobj(OBJ_RESTRUCTURESTATUS), MSG_DEACTIVATE);
      break;
    default:
      break;
  }
}

}  // namespace qx
