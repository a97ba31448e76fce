// Painting an edit window into its text window as its redraw bits ask: the whole window, the
// current line down, the current line or the one cell at the cursor, with the marked block in
// the block attribute; the scroll bar's markers; the status line; the hardware cursor.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lib/textwin.h"
#include "ui/editwin.h"
#include "ui/keepwin.h"
#include "ui/msgutil.h"
#include "ui/ui_init.h"

namespace qx {

namespace {

// A run of painted cells is written from a buffer of one screen line.
constexpr int RUN_SIZE = EDIT_SCREEN_LINE_SIZE;

bool in_block(const EDITOR_T* e, int n, int x) {
  if (!has_mark(e)) return false;
  bool fixed = e->end_line != NO_MARK;
  int ml = e->mark_line, mc = e->mark_col;
  int el = fixed ? e->end_line : e->cur_line, ec = fixed ? e->end_col : e->cur_col;
  int lo = std::min(ml, el), hi = std::max(ml, el);
  if (n < lo || n > hi) return false;
  if (block_mode(e) != BLOCK_CHARS || lo == hi) return x >= std::min(mc, ec) && x <= std::max(mc, ec);
  int first_col = ml < el ? mc : ec, last_col = ml < el ? ec : mc;
  if (n == lo) return x >= first_col;
  if (n == hi) return x <= last_col;
  return true;
}

// Writes cells [from, to) of window row r in runs of equal attribute.
void paint_cells(TEXT_WINDOW_T* w, const EDITOR_T* e, int r, int from, int to) {
  int n = e->top_line + r, len = 0, hard = 0;
  const char* t = line_text(e, n, &len, &hard);
  uint8_t chars[RUN_SIZE];
  int c = from;
  while (c < to) {
    bool marked = in_block(e, n, e->left_col + c);
    int k = 0, start = c;
    for (; c < to && k < RUN_SIZE && in_block(e, n, e->left_col + c) == marked; ++c, ++k) {
      int x = e->left_col + c;
      chars[k] = x >= 0 && x < len ? uint8_t(t[x]) : ' ';
    }
    textwin_set_attribute(w, marked ? e->block_attr : e->attr);
    textwin_set_cursor(w, r, start);
    textwin_write(w, chars, k);
  }
}

}  // namespace

void edit_status_text(const EDITOR_T* e, int t, char* out, int size) {
  int total = std::clamp(t - 2, 0, size - 1);
  int name_room = std::max(0, t - 3);
  const char* name = e->wind.name ? e->wind.name : "";
  int n = 0;
  for (; name[n] && n < name_room && n < total; ++n) out[n] = name[n];
  if (n < total) out[n++] = (e->mode & EM_MODIFIED) ? '*' : ' ';
  for (int i = n; i < total; ++i) out[i] = ' ';
  char pos[40];
  std::snprintf(pos, sizeof pos, " %d : %d [%s]", e->cur_line + 1, e->cur_col + 1,
                insert_mode(e) ? "INS" : "OVR");
  int plen = int(std::strlen(pos));
  int start = std::max(n, total - plen);
  for (int i = 0; start + i < total; ++i) out[start + i] = pos[i];
  out[total] = 0;
}

void edit_paint(OBJECT_T* o, EDITOR_T* e) {
  TEXT_WINDOW_T* w = o->window;
  if (!w) return;
  int rows = edit_rows(e), cols = std::min<int>(edit_cols(e), w->width);
  int row = e->cur_line - e->top_line, col = e->cur_col - e->left_col;
  int first = 0, last = -1;
  if (e->redraw & RD_ALL) first = 0, last = rows - 1;
  else if (e->redraw & RD_BELOW) first = row, last = rows - 1;
  else if (e->redraw & RD_LINE) first = last = row;
  first = std::max(first, 0);
  last = std::min(last, rows - 1);
  for (int r = first; r <= last; ++r) paint_cells(w, e, r, 0, cols);
  bool painted = first <= last;
  if (!painted && (e->redraw & RD_CHAR) && row >= 0 && row < rows && col >= 0 && col < cols) {
    paint_cells(w, e, row, col, col + 1);
    painted = true;
  }
  textwin_set_attribute(w, e->attr);
  int id = o->id;
  if (painted && e->scroll_bar && live_object(e->scroll_bar->id) == e->scroll_bar) {
    int more = e->top_line + rows - 1 < e->last_line ? 1 : 0;
    if (send_ints(e->scroll_bar, 208, e->top_line, more) && e->scroll_bar) send_ints(e->scroll_bar, 49);
    if (!still_alive(o, id) || editor_of(o) != e) return;
  }
  // The status line is built in the shared screen-line buffer, cut to it in a wider window.
  if (e->status_mode && (e->redraw & RD_STATUS) && edit_screen_line) {
    char* status_line = edit_screen_line;
    int t = edit_cols(e) + 1 + (e->scroll_bar ? 1 : 0);
    edit_status_text(e, t, status_line, EDIT_SCREEN_LINE_SIZE);
    if (e->status_mode & 1) {
      textwin_set_cursor(w, e->wind.last_row + 1, 0);
      textwin_write(w, reinterpret_cast<const uint8_t*>(status_line), int(std::strlen(status_line)));
    } else {
      send_message(o, 446, mv_text(status_line), mv_int(0));
      if (!still_alive(o, id) || editor_of(o) != e || o->window != w) return;
    }
  }
  textwin_set_cursor(w, std::clamp(row, 0, std::max(rows - 1, 0)), std::clamp(col, 0, std::max(cols - 1, 0)));
  e->redraw = 0;
}

void edit_repaint(OBJECT_T* o) {
  EDITOR_T* e = editor_of(o);
  if (!e || !o->window || !(o->flags_b & FB_SHOWN)) return;
  KEEP_TEXT_WINDOW_T keep;
  select_text_window(o->window);
  edit_paint(o, e);
}

}  // namespace qx
