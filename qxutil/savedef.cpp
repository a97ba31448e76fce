// The print/save-definitions dialog: what to write, the destination with the directory
// choices shaded for the printer and the page length shaded for files, and the page length's
// lower bound.
#include <cstdlib>
#include <string>

#include "qxutil/modal.h"
#include "qxutil/msgbox.h"
#include "qxutil/savedef.h"
#include "qxutil/shellwin.h"
#include "qxutil/uisubs.h"
#include "ui/ui_send.h"
#include "ui/util.h"

namespace qx {

namespace {

// An item value held as text goes through atoi, so text that doesn't start with a number counts as
// 0. Message 62 supplies the lower bound. With a bound of 20, the text "12" gives 12, the box
// names 20 and the answer is false, while 20 itself passes.
bool page_length_ok(OBJECT_T* o) {
  MsgValue v = ui_send_message(o, 17, mv_int(0), mv_int(0));
  int length = v.kind == MV_TEXT && v.text ? std::atoi(v.text) : int(v.integer);
  int least = ask(o, 62, 0);
  if (length >= least) return true;
  ask_text(o, 18, 1, std::to_string(least).c_str());
  error_box(20528, "d", {FORMAT_ARG_T::of(int64_t(least))});
  return false;
}

}  // namespace

MsgValue SAVEDEFPROMPT(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // These defaults are set before the base handler runs, and again each time 157 arrives:
  // destination 1 is files, directory choice 0.
  if (m == 157) {
    OBJECT_T* what = mobj(OBJ_SAVEDEFPROMPTWHAT);
    ask(what, 38, 0, 1);
    ask(what, 38, 1, 0);
    ask(mobj(OBJ_SAVEDEFPROMPTDESTINATION), 14, 1);
    ask(mobj(OBJ_SAVEDEFPROMPTDIRECTORY), 14, 0);
  }
  return CLIENT_BASE(SAVEDEFPROMPT, o, m, a1, a2);
}

MsgValue SAVEDEFPROMPTDESTINATION(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // The parent class handles the choice first; the shading then follows the item number in a1, not
  // the list's state.
  MsgValue r = ui_pass_to_parent(SAVEDEFPROMPTDESTINATION, o, m, a1, a2);
  if (m == 14) {
    const int files = a1.integer == 1 ? 1 : 0;
    OBJECT_T* dir = mobj(OBJ_SAVEDEFPROMPTDIRECTORY);
    // Exactly one side stays available: with files these three items get state 0 and the page
    // length state 1, otherwise the reverse.
    for (int i = 0; i < 3; ++i) ask(dir, 35, i, files ? 0 : 1);
    ask(dir, 27, files ? 0 : 1);
    OBJECT_T* page = mobj(OBJ_SAVEDEFPROMPTPAGEINFO);
    ask(page, 35, 0, files ? 1 : 0);
    ask(page, 27, files ? 1 : 0);
  }
  return r;
}

MsgValue SAVEDEFPROMPTPAGEINFO(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    // The three checks answer differently: 1162 gives 0 for a good length, 1101 gives its own
    // number, and 144 hands back one of its arguments.
    case 1162: return answer(page_length_ok(o) ? 0 : 1);
    case 1101: return answer(page_length_ok(o) ? 1101 : 0);
    case 144: return page_length_ok(o) ? a2 : a1;
    default: return ui_pass_to_parent(SAVEDEFPROMPTPAGEINFO, o, m, a1, a2);
  }
}

}  // namespace qx
