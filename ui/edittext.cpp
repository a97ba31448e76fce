// Typing and deleting in the line buffer of an edit window: a character in insert or
// overwrite mode, the deletion at the cursor, Enter's split of the line and the cut to the
// line end. Each change pads the line to the cursor first, so the cursor stands on a
// character, and leaves the wrap or the reflow to keep the paragraph in shape.
#include <cstring>

#include "ui/editwin.h"
#include "ui/edittext.h"

namespace qx {

void edit_put_char(EDITOR_T* e, int c, int step_follows) {
  edit_pad(e);
  set_changed(e);
  if (!edit_buffer_room(e, e->buf_len + 1) || e->cur_col < 0) return;
  if (insert_mode(e)) {
    std::memmove(e->bufr + e->cur_col + 1, e->bufr + e->cur_col, size_t(e->buf_len - e->cur_col));
    e->buf_len++;
    if (e->cur_line == e->max_line && e->buf_len > e->line_limit + 1) e->buf_len = int16_t(e->line_limit + 1);
    e->redraw |= RD_LINE;
  } else {
    e->redraw |= RD_CHAR;
  }
  e->bufr[e->cur_col] = char(c);
  e->bufr[e->buf_len] = 0;
  if (e->buf_len > e->line_limit && e->cur_line != e->max_line) {
    edit_wrap_line(e, step_follows);
    return;
  }
  keep_column_visible(e);
}

void edit_delete_char(EDITOR_T* e) {
  if (e->cur_col >= e->buf_len) e->hard_end = 0;
  edit_pad(e);
  set_changed(e);
  if (e->buf_len > e->cur_col && e->cur_col >= 0) {
    std::memmove(e->bufr + e->cur_col, e->bufr + e->cur_col + 1, size_t(e->buf_len - e->cur_col));
    e->buf_len--;
  }
  e->redraw |= RD_LINE;
  edit_reflow(e);
}

void edit_split_line(EDITOR_T* e) {
  if (e->cur_line == e->max_line) return;
  edit_pad(e);
  set_changed(e);
  int at = e->cur_col;
  if (!edit_insert_line(e, e->cur_line + 1, e->bufr + at, e->buf_len - at, e->hard_end)) return;
  e->buf_len = int16_t(at);
  e->bufr[at] = 0;
  e->hard_end = 1;
  edit_store_line(e, e->cur_line);
  edit_fetch_line(e, e->cur_line + 1);
  e->cur_col = 0;
  e->left_col = 0;
  if (e->cur_line >= e->top_line + edit_rows(e)) e->top_line++;
  edit_reflow(e);
  e->redraw |= RD_ALL | RD_STATUS;
}

void edit_delete_to_end(EDITOR_T* e) {
  edit_pad(e);
  set_changed(e);
  if (e->cur_col >= 0 && e->cur_col < e->buf_len) {
    e->buf_len = e->cur_col;
    e->bufr[e->buf_len] = 0;
  }
  e->redraw |= RD_LINE;
  edit_reflow(e);
}

}  // namespace qx
