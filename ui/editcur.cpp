// The cursor of an edit window: goto with the scrolling that keeps the cursor visible, the
// arrow-key and page rules, the block refresh that ends every cursor move, and a character
// typed at the cursor.
#include <algorithm>

#include "ui/editwin.h"
#include "ui/edittext.h"
#include "ui/msgutil.h"

namespace qx {

namespace {

// Moves the cursor through an edit window whose current line is held in a buffer, bufr. A move to
// another line stores that buffer, shifts top_line and left_col as needed, fetches the new line
// and sets cur_col last. The moves only add bits to redraw, while type_char repaints at once.
// Sideways scrolling goes by hscroll columns, but by at least one, so a zero setting still moves
// the view.
int step(const EDITOR_T* e) { return std::max<int>(e->hscroll, 1); }

// left_col stays at or left of the cursor, never below 0.
void clamp_left(EDITOR_T* e) {
  if (e->left_col > e->cur_col) e->left_col = std::max<int16_t>(e->cur_col, 0);
  if (e->left_col < 0) e->left_col = 0;
}

}  // namespace

void edit_goto(EDITOR_T* e, int line, int col) {
  if (line > e->max_line) return;
  // Must come before the fetch below, which replaces the buffer; a line past max_line has already
  // returned with nothing changed.
  edit_store_line(e, e->cur_line);
  line = std::max(line, 0);
  col = std::clamp(col, 0, std::max<int>(e->line_limit, 0));
  int rows = edit_rows(e), cols = edit_cols(e);
  if (line >= e->top_line + rows) {
    e->top_line = int16_t(line - rows + 1);
    e->redraw |= RD_ALL;
  } else if (line < e->top_line) {
    e->top_line = int16_t(line);
    e->redraw |= RD_ALL;
  }
  if (col < e->left_col) {
    e->left_col = int16_t(col);
    e->redraw |= RD_ALL;
  } else if (col - e->left_col >= cols) {
    // Leaves a step of room to the right: column 85 with 80 columns and a step of 10 gives
    // left_col 15. The min keeps a step wider than the window from scrolling past the cursor.
    e->left_col = int16_t(std::min(col, col + step(e) - cols));
    e->redraw |= RD_ALL;
  }
  edit_fetch_line(e, line);
  e->cur_col = int16_t(col);
  e->redraw |= RD_STATUS;
}

void edit_pad(EDITOR_T* e) {
  // Blanks are added until a character exists under the cursor: length 3 and column 6 give length
  // 7.
  if (e->cur_col < e->buf_len || !edit_buffer_room(e, e->cur_col + 1)) return;
  while (e->buf_len <= e->cur_col) e->bufr[e->buf_len++] = ' ';
  e->bufr[e->buf_len] = 0;
}

void cursor_right(EDITOR_T* e) {
  int col = e->cur_col + 1;
  // Column line_limit itself is allowed; one further wraps to the next line, and on max_line the
  // cursor stays put.
  if (col > e->line_limit) {
    if (e->cur_line != e->max_line) edit_goto(e, e->cur_line + 1, 0);
    return;
  }
  e->cur_col = int16_t(col);
  // Scrolls one column earlier than edit_goto does: with 80 columns and left_col 0, already at
  // column 79.
  if (col >= e->left_col + edit_cols(e) - 1) {
    e->left_col = int16_t(e->left_col + step(e));
    clamp_left(e);
    e->redraw |= RD_ALL;
  }
  e->redraw |= RD_STATUS;
}

int cursor_left(EDITOR_T* e) {
  if (e->cur_col > 0) {
    e->cur_col--;
    if (e->cur_col < e->left_col) {
      e->left_col = int16_t(std::max(0, e->left_col - step(e)));
      clamp_left(e);
      e->redraw |= RD_ALL;
    }
    e->redraw |= RD_STATUS;
    return 1;
  }
  // Only the very start of the text answers 0; elsewhere column 0 leads to just after the last
  // nonblank of the line above.
  if (e->cur_line == 0) return 0;
  edit_store_line(e, e->cur_line);
  edit_goto(e, e->cur_line - 1, line_end_column(e, e->cur_line - 1));
  return 1;
}

void cursor_up(EDITOR_T* e) {
  if (e->cur_line > 0) edit_goto(e, e->cur_line - 1, e->cur_col);
}

void cursor_down(EDITOR_T* e) {
  if (e->cur_line < e->max_line) edit_goto(e, e->cur_line + 1, e->cur_col);
}

void page_up(EDITOR_T* e, int n) {
  if (e->cur_line == 0 || n <= 0) return;
  int col = e->cur_col;
  edit_store_line(e, e->cur_line);
  e->top_line = int16_t(std::max(0, e->top_line - n));
  edit_fetch_line(e, std::max(0, e->cur_line - n));
  e->cur_col = int16_t(col);
  e->redraw |= RD_ALL | RD_STATUS;
}

void page_down(EDITOR_T* e, int n) {
  n = std::min(n, e->max_line - e->cur_line);
  if (n <= 0) return;
  int col = e->cur_col;
  edit_store_line(e, e->cur_line);
  e->top_line = int16_t(e->top_line + n);
  edit_fetch_line(e, e->cur_line + n);
  e->cur_col = int16_t(col);
  e->redraw |= RD_ALL | RD_STATUS;
}

void block_refresh(EDITOR_T* e, int from_line) {
  if (!has_mark(e)) return;
  // In line mode the block follows the cursor, so it is always the current line at full width.
  if (block_mode(e) == BLOCK_LINES) {
    e->mark_line = e->end_line = e->cur_line;
    e->mark_col = 0;
    e->end_col = e->line_limit;
  }
  e->redraw |= e->cur_line != from_line ? RD_ALL : RD_BELOW;
}

void set_mark(EDITOR_T* e) {
  e->mark_line = e->cur_line;
  e->mark_col = e->cur_col;
  e->end_line = e->end_col = NO_MARK;
  e->redraw |= RD_BELOW;
}

void clear_mark(EDITOR_T* e) {
  e->mark_line = e->end_line = NO_MARK;
  e->redraw |= RD_ALL;
}

int line_end_column(const EDITOR_T* e, int n) {
  int len = 0, hard = 0;
  const char* s = line_text(e, n, &len, &hard);
  while (len > 0 && s[len - 1] == ' ') --len;
  return len;
}

void keep_column_visible(EDITOR_T* e) {
  if (e->cur_col - e->left_col >= edit_cols(e) - 1) {
    e->left_col = int16_t(e->left_col + step(e));
    clamp_left(e);
    e->redraw |= RD_ALL;
  }
  // Going left, the view jumps straight to the cursor's column instead of by a step.
  if (e->cur_col < e->left_col) {
    e->left_col = e->cur_col;
    e->redraw |= RD_ALL;
  }
}

void type_char(OBJECT_T* object, EDITOR_T* e, int c) {
  if (e->cur_line == e->max_line && e->cur_col == e->line_limit && e->buf_len >= e->line_limit + 1) {
    send_ints(object, 48);
    return;
  }
  edit_put_char(e, c, 1);
  // The repaint may destroy the object or change its editor, so both are checked before e is used
  // again.
  int id = object->id;
  edit_repaint(object);  // the character, before the cursor leaves it
  if (still_alive(object, id) && editor_of(object) == e) cursor_right(e);
}

}  // namespace qx
