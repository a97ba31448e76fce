// The keyboard of an edit window (message 55): characters typed at the cursor, the movement
// keys with the block refresh, and the editing keys (asked of the object first when key
// notification is on): Enter, Del, Backspace, the cuts to the line end, Tab and the block
// keys of the CLIPBOARD.
#include <algorithm>

#include "lib/keytab.h"
#include "ui/editmsg.h"
#include "ui/editwin.h"
#include "ui/edittext.h"
#include "ui/msgutil.h"

namespace qx {

namespace {

// Key numbers the edit windows act on that the key table names no better.
enum : int {
  KN_CTRL_PGUP = 292, KN_CTRL_PGDN = 293, KN_CTRL_UP = 298, KN_CTRL_DOWN = 299,
  KN_CTRL_HOME = 300, KN_CTRL_END = 301, KN_CTRL_LEFT = 302, KN_CTRL_RIGHT = 303,
  KN_PASTE = 305, KN_COPY = 306, KN_CUT = 307, KN_MARK = 310,
};

bool full_last_line(const EDITOR_T* e) {
  return e->cur_line == e->max_line && e->cur_col == e->line_limit && e->buf_len >= e->line_limit + 1;
}

// Ctrl+PgUp and Ctrl+PgDn: the window a width to the left or right, the cursor at its left edge.
void scroll_width(EDITOR_T* e, int direction) {
  e->left_col = int16_t(std::max(0, e->left_col + direction * edit_cols(e)));
  e->cur_col = int16_t(std::min<int>(e->left_col, e->line_limit));
  e->redraw |= RD_ALL | RD_STATUS;
}

// Step 2: the keys that only move; false for any other key.
bool movement_key(OBJECT_T* o, EDITOR_T* e, int k) {
  int from = e->cur_line;
  switch (k) {
    case KN_LEFT: cursor_left(e); break;
    case KN_RIGHT: cursor_right(e); break;
    case KN_UP: cursor_up(e); break;
    case KN_DOWN: cursor_down(e); break;
    case KN_INS:
      e->mode ^= EM_INSERT;
      e->redraw |= RD_STATUS;
      break;
    case KN_PGUP: page_up(e, edit_rows(e) - 1); break;
    case KN_PGDN: page_down(e, edit_rows(e) - 1); break;
    case KN_CTRL_PGUP: scroll_width(e, -1); break;
    case KN_CTRL_PGDN: scroll_width(e, 1); break;
    case KN_HOME: send_ints(o, 80); return true;
    case KN_END: send_ints(o, 81); return true;
    case KN_CTRL_UP: send_ints(o, 78); return true;
    case KN_CTRL_DOWN: send_ints(o, 79); return true;
    case KN_CTRL_HOME: send_ints(o, 76); return true;
    case KN_CTRL_END: send_ints(o, 77); return true;
    case KN_CTRL_LEFT: edit_word_move(e, -1); break;
    case KN_CTRL_RIGHT: edit_word_move(e, 1); break;
    case KN_MARK: send_ints(o, has_mark(e) ? 237 : 88); return true;
    default: return false;
  }
  block_refresh(e, from);
  return true;
}

// Step 3: the editing keys.
void editing_key(OBJECT_T* o, EDITOR_T* e, int k, int tab_width) {
  switch (k) {
    case KN_ENTER: edit_enter(e); break;
    case KN_DEL: edit_delete_char(e); break;
    case KN_BACKSPACE:
      if (cursor_left(e)) edit_delete_char(e);
      break;
    case KN_CTRL_ENTER:
      edit_delete_to_end(e);
      edit_goto(e, e->cur_line + 1, 0);
      break;
    case KN_CTRL_BACKSPACE: edit_delete_to_end(e); break;
    case KN_TAB: edit_tab(o, e, tab_width); break;
    case KN_PASTE: paste_from_clipboard(e); break;
    case KN_COPY: copy_to_clipboard(e, 0); break;
    case KN_CUT: copy_to_clipboard(e, 1); break;
    default: break;
  }
}

}  // namespace

void edit_enter(EDITOR_T* e) {
  if (insert_mode(e)) edit_split_line(e);
  else edit_goto(e, e->cur_line + 1, 0);
}

void edit_tab(OBJECT_T* o, EDITOR_T* e, int width) {
  int n = width > 0 ? width : 4;
  int blanks = n - (e->cur_col & (n - 1));
  if (!insert_mode(e)) {
    send_ints(o, 87, 0, blanks);
    return;
  }
  int id = o->id;
  for (int i = 0; i < blanks && still_alive(o, id) && editor_of(o) == e; ++i) type_char(o, e, ' ');
}

MsgValue edit_key(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  int k = mv_long(a1), id = o->id;
  bool was_modified = e->mode & EM_MODIFIED;
  auto alive = [&] { return still_alive(o, id) && editor_of(o) == e; };
  auto refused = [&] {
    return (e->mode & EM_NOTIFY) && send_ints(o, 201, k, pack_words(e->cur_line, e->cur_col));
  };
  if (k >= 0x20 && k <= 0xFF) {
    if (full_last_line(e)) {
      send_ints(o, 48);
      return mv_int(0);
    }
    if (refused() || !alive()) return mv_int(0);
    type_char(o, e, k);
    if (!alive()) return mv_int(0);
  } else if (!movement_key(o, e, k)) {
    if (refused() || !alive()) return mv_int(0);
    editing_key(o, e, k, mv_long(a2));
  }
  if (alive() && !was_modified && (e->mode & EM_MODIFIED)) send_ints(o, 101, 1);
  return mv_int(0);
}

}  // namespace qx
