// The mouse on an edit window: the hit test that gives the text line and column under the
// mouse (after the scroll bar, whose arrows page the text), and the press and drag that move
// the cursor and stretch the block.
#include "lib/mouse.h"
#include "ui/editmsg.h"
#include "ui/editwin.h"
#include "ui/msgutil.h"
#include "ui/scroll.h"

namespace qx {

namespace {

constexpr int MOUSE_PRESS = 259;
constexpr int CLAIMED = -3;

}  // namespace

MsgValue edit_hit_test(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  int id = o->id;
  if (OBJECT_T* bar = owner_scroll_bar(o)) {
    int answer = mv_long(send_message(bar, 206, a1, a2));
    if (!still_alive(o, id) || editor_of(o) != e) return mv_int(0);
    if (answer != 0 && answer != -1) {
      if (mv_long(a2) == MOUSE_PRESS && answer != CLAIMED) send_ints(o, 68, answer - 1, 0);
      return mv_int(CLAIMED);
    }
  }
  int col = 0, row = 0;
  mouse_cell(&col, &row);
  int r = row - e->wind.row, c = col - e->wind.col;
  if (r >= 0 && r < edit_rows(e) && c >= 0 && c < edit_cols(e)) {
    mv_store_word(a1, e->left_col + c);
    return mv_int(activation_mode(o) == 1 ? -1 : e->top_line + r + 1);
  }
  return mv_int((o->flags_b & FB_MODAL) ? -1 : 0);
}

MsgValue edit_mouse(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  int id = o->id;
  if (send_ints(desktop_object(), 251, o->id) || mv_long(a1) <= 0) return mv_int(0);
  if (!still_alive(o, id) || editor_of(o) != e) return mv_int(0);
  int from = e->cur_line, mark = e->mark_line;
  if (m == MOUSE_PRESS) e->mark_line = e->end_line = NO_MARK;
  else if (!has_mark(e)) set_mark(e);
  edit_goto(e, mv_long(a1) - 1, mv_long(a2));
  block_refresh(e, from);
  if (e->mark_line != mark) e->redraw |= RD_ALL;
  return mv_int(0);
}

}  // namespace qx
