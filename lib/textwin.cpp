// The text-window manager: the window stack, painting clipped by the windows above and by
// the screen, holds, screen driver 5 and the current-window layer.
#include "lib/textwin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "platform/console.h"
#include "platform/exits.h"

namespace qx {

// Stores text in per-window buffers and copies the visible parts to the base screen driver.
// Operations change the buffers first, then send a screen rectangle through the flag check in
// paints and the recursive cutting in paint_visible to textwin_paint_rect, which does the output.
// They share the state in textwin: the stack runs from top along the below links, current is where
// driver 5 writes, and global_flags lends the force bit to a repaint. A hold marks new and raised
// windows as pending, and the end of the hold flushes them. The winscr functions reach their
// window through win(), which makes the base window when needed.
TEXTWIN_STATE_T textwin;
// Only the cell buffers come from this pair; the window records use new and delete. Replace both
// pointers together and while no window exists, since a buffer must go back to the heap it came
// from.
void* (*textwin_alloc)(size_t n) = std::malloc;
void (*textwin_free)(void* pointer) = std::free;

namespace {

struct RECT_T {
  int row, col, rows, cols;
  bool empty() const { return rows <= 0 || cols <= 0; }
};

RECT_T rect_of(const TEXT_WINDOW_T* w) { return {w->row, w->col, w->height, w->width}; }

// Disjoint rectangles give a zero or negative size, which empty() catches: rows 0 to 4 against
// rows 8 to 9 give r0 = 8, r1 = 5 and so -3 rows. Test empty() before using the result.
RECT_T intersect(RECT_T a, RECT_T b) {
  int r0 = std::max(a.row, b.row), c0 = std::max(a.col, b.col);
  int r1 = std::min(a.row + a.rows, b.row + b.rows), c1 = std::min(a.col + a.cols, b.col + b.cols);
  return {r0, c0, r1 - r0, c1 - c0};
}

RECT_T screen_rect() { return {0, 0, screen.last_row + 1, screen.last_col + 1}; }

void check(const TEXT_WINDOW_T* w) {
  if (!w) window_fatal();
}

uint16_t effective_flags(const TEXT_WINDOW_T* w) { return uint16_t(w->flags | textwin.global_flags); }

// Such a window does not cover those below it. A deferred or pending window still does, although
// it may not be painted itself.
bool hidden_or_held(const TEXT_WINDOW_T* w) { return effective_flags(w) & (TW_HIDDEN | TW_HELD); }

// Writes of a window are painted unless it is hidden, or deferred, held or pending without
// the force bit.
bool paints(const TEXT_WINDOW_T* w) {
  uint16_t f = effective_flags(w);
  if (f & TW_HIDDEN) return false;
  return !(f & (TW_DEFERRED | TW_HELD | TW_PENDING)) || (f & TW_FORCE);
}

int cell(const TEXT_WINDOW_T* w, int r, int c) { return r * w->width + c; }

// Two buffers in one allocation, filled with `fill` in `attr`.
bool make_buffers(TEXT_WINDOW_T* w, int height, int width, int fill, int attr) {
  // At least one cell, so that a window of zero size still has real buffers to clear and free.
  size_t cells = size_t(std::max(1, height * width));
  auto* mem = static_cast<uint8_t*>(textwin_alloc(cells * 2));
  if (!mem) return false;
  std::memset(mem, fill, cells);
  std::memset(mem + cells, attr, cells);
  w->chars = mem;
  // The attributes lie in the same block, so freeing chars releases both buffers; attrs must never
  // be freed by itself.
  w->attrs = mem + cells;
  return true;
}

// Clears the window's own links, so a caller that still needs its neighbours must read them first.
// The next window down becomes the top and takes over on_top, which lets its later writes skip the
// cutting.
void unlink(TEXT_WINDOW_T* w) {
  if (w->above) w->above->below = w->below;
  if (w->below) w->below->above = w->above;
  if (textwin.top == w) {
    textwin.top = w->below;
    if (textwin.top) textwin.top->on_top = 1;
  }
  w->above = w->below = nullptr;
  w->on_top = 0;
}

void push_top(TEXT_WINDOW_T* w) {
  if (textwin.top) {
    textwin.top->above = w;
    textwin.top->on_top = 0;
  }
  w->below = textwin.top;
  w->above = nullptr;
  textwin.top = w;
  w->on_top = 1;
}

// Paints the part of `r` in w that lies under none of the windows above `cur` (see the
// cutting order: rows above, rows below, then columns left and right of the covering one).
void paint_visible(TEXT_WINDOW_T* w, TEXT_WINDOW_T* cur, RECT_T r) {
  if (r.empty()) return;
  // `cur` climbs the stack one window per call while `w` stays the window being painted. What is
  // left of the rectangle when no window remains above is visible.
  TEXT_WINDOW_T* a = cur->above;
  if (!a) {
    textwin_paint_rect(w, r.row, r.col, r.rows, r.cols);
    return;
  }
  RECT_T ar = rect_of(a);
  if (hidden_or_held(a) || intersect(r, ar).empty()) {
    paint_visible(w, a, r);
    return;
  }
  // Rectangle {2, 0, 8, 20} under a window at {4, 5, 3, 10} leaves {2, 0, 2, 20} above, {7, 0, 3,
  // 20} below, {4, 0, 3, 5} to the left and {4, 15, 3, 5} to the right: 130 cells, the 160 less
  // the 30 covered. The pieces do not overlap, and each goes on to be cut by the next window up.
  int top = r.row, bottom = r.row + r.rows, left = r.col, right = r.col + r.cols;
  int a_top = ar.row, a_bottom = ar.row + ar.rows, a_left = ar.col, a_right = ar.col + ar.cols;
  if (a_top > top) paint_visible(w, a, {top, left, a_top - top, r.cols});
  if (a_bottom < bottom) paint_visible(w, a, {a_bottom, left, bottom - a_bottom, r.cols});
  int mid_top = std::max(top, a_top), mid_bottom = std::min(bottom, a_bottom);
  if (mid_bottom > mid_top) {
    if (a_left > left) paint_visible(w, a, {mid_top, left, mid_bottom - mid_top, a_left - left});
    if (a_right < right)
      paint_visible(w, a, {mid_top, a_right, mid_bottom - mid_top, right - a_right});
  }
}

// The cells a write touched: directly for a window on top or painted directly, else where
// no window above covers them.
void paint_written(TEXT_WINDOW_T* w, int r, int c, int n) {
  if (n <= 0 || !paints(w)) return;
  // From window coordinates to screen coordinates, which the painting functions expect.
  RECT_T rr = {w->row + r, w->col + c, 1, n};
  if (w->on_top || (w->flags & TW_DIRECT))
    textwin_paint_rect(w, rr.row, rr.col, rr.rows, rr.cols);
  else
    paint_visible(w, w, rr);
}

void paint_window_area(TEXT_WINDOW_T* w, RECT_T r) {
  if (!paints(w)) return;
  if (w->on_top || (w->flags & TW_DIRECT))
    textwin_paint_rect(w, r.row, r.col, r.rows, r.cols);
  else
    paint_visible(w, w, r);
}

// The force bit goes into the global flags because the repaint may visit several windows. The old
// value is put back, not just the bit cleared, so a force already set by a caller survives.
void with_force(void (*fn)(TEXT_WINDOW_T*, RECT_T), TEXT_WINDOW_T* w, RECT_T r) {
  uint16_t saved = textwin.global_flags;
  textwin.global_flags |= TW_FORCE;
  fn(w, r);
  textwin.global_flags = saved;
}

// Gives paint_visible the signature that with_force calls.
void paint_visible_whole(TEXT_WINDOW_T* w, RECT_T r) { paint_visible(w, w, r); }

// Each window's part is cut by the windows above it, including those above `w`, so the order of
// painting from the top down leaves no covered text showing.
void below_all(TEXT_WINDOW_T* w, RECT_T r) {
  for (TEXT_WINDOW_T* x = w; x; x = x->below) {
    RECT_T part = intersect(r, rect_of(x));
    if (!part.empty()) paint_visible(x, x, part);
  }
}

bool in_fatal = false;

}  // namespace

void window_fatal() {
  if (!in_fatal) {
    in_fatal = true;
    set_error(10);
    set_error_detail("WINDOWS");
    show_error();
  }
  keep_last_message_at_end();
  plat::exit_process(33);
}

TEXT_WINDOW_T* textwin_create(int row, int col, int height, int width, int attr, int fill,
                              int flags) {
  height = std::max(0, height);
  width = std::max(0, width);
  // The product is taken in 64 bits so that large sizes cannot overflow before the comparison. A
  // size of 200 by 200 is 40000 cells and is refused.
  if (int64_t(height) * width > TEXTWIN_MAX_CELLS) {
    set_error(10);
    return nullptr;
  }
  auto* w = new (std::nothrow) TEXT_WINDOW_T;
  if (!w) {
    set_error(10);
    return nullptr;
  }
  w->row = int16_t(row);
  w->col = int16_t(col);
  w->height = int16_t(height);
  w->width = int16_t(width);
  // Unlike a missing record, which gives null, a failed buffer allocation ends the program here.
  if (!make_buffers(w, height, width, fill & 0xFF, attr & 0xFF)) window_fatal();
  w->current_attr = w->clear_attr = int16_t(attr & 0xFF);
  w->fill = int16_t(fill & 0xFF);
  // The pending bit belongs to the manager: the caller's is dropped and the hold count decides.
  w->flags = uint16_t(flags & ~TW_PENDING);
  if (textwin.hold_count > 0) w->flags |= TW_PENDING;
  push_top(w);
  if (paints(w)) textwin_paint_rect(w, w->row, w->col, w->height, w->width);
  return w;
}

void textwin_remove(TEXT_WINDOW_T* w) {
  check(w);
  // Read before unlink, which clears the link. The window must be out of the stack before the
  // repaint, or it would still cut away the area it is giving up.
  TEXT_WINDOW_T* below = w->below;
  RECT_T r = rect_of(w);
  bool repaint = !(w->flags & (TW_DEFERRED | TW_HIDDEN));
  unlink(w);
  if (textwin.current == w) textwin.current = nullptr;
  if (textwin.base == w) textwin.base = nullptr;
  if (repaint && below) below_all(below, r);
  textwin_free(w->chars);
  delete w;
}

void textwin_to_front(TEXT_WINDOW_T* w) {
  check(w);
  if (textwin.top == w) return;
  // The bounding rectangle of what the windows above covered.
  RECT_T wr = rect_of(w);
  // Inverted bounds stand for nothing covered, and r1 > r0 holds only once an overlap is found.
  // For a window at {5, 5, 10, 10} under {0, 0, 7, 7} and {13, 12, 5, 5}, the overlaps touch
  // opposite corners and the bounds grow to the whole window. This must run before unlink, as it
  // follows w->above.
  int r0 = 1 << 30, c0 = 1 << 30, r1 = -(1 << 30), c1 = -(1 << 30);
  for (TEXT_WINDOW_T* a = w->above; a; a = a->above) {
    if (hidden_or_held(a)) continue;
    RECT_T x = intersect(wr, rect_of(a));
    if (x.empty()) continue;
    r0 = std::min(r0, x.row), c0 = std::min(c0, x.col);
    r1 = std::max(r1, x.row + x.rows), c1 = std::max(c1, x.col + x.cols);
  }
  unlink(w);
  push_top(w);
  if (textwin.hold_count > 0) {
    w->flags |= TW_PENDING;
    return;
  }
  if (r1 > r0 && paints(w)) textwin_paint_rect(w, r0, c0, r1 - r0, c1 - c0);
}

void textwin_restack(TEXT_WINDOW_T* w, TEXT_WINDOW_T* other) {
  check(w);
  if (w == other) return;
  // Done before other->below is read, so that if `w` was already directly below `other`, that link
  // now leads past `w` and not back to it.
  unlink(w);
  if (!other) {
    push_top(w);
    return;
  }
  w->above = other;
  w->below = other->below;
  if (other->below) other->below->above = w;
  other->below = w;
}

void textwin_move(TEXT_WINDOW_T* w, int row, int col) {
  check(w);
  RECT_T old = rect_of(w);
  // The lower bound is applied last, so a window too big for the screen ends at 0. On 25 rows, a
  // window 5 high asked for row 23 goes to row 20; one 30 high gets -5 here and then 0.
  row = std::min(row, screen.last_row + 1 - w->height);
  col = std::min(col, screen.last_col + 1 - w->width);
  w->row = int16_t(std::max(0, row));
  w->col = int16_t(std::max(0, col));
  if (w->flags & TW_HIDDEN) return;
  // The new place is already stored, so the windows below are painted only in the part of the old
  // rectangle that the window has left.
  if (w->below) below_all(w->below, old);
  paint_window_area(w, rect_of(w));
}

void textwin_resize(TEXT_WINDOW_T* w, int height, int width) {
  check(w);
  height = std::clamp(height, 0, std::max(0, screen.last_row + 1 - w->row));
  width = std::clamp(width, 0, std::max(0, screen.last_col + 1 - w->col));
  // The width is kept and the height gives way: 200 by 200 becomes 163 rows, 32600 cells.
  if (width > 0 && height * width > TEXTWIN_MAX_CELLS) height = TEXTWIN_MAX_CELLS / width;
  RECT_T old = rect_of(w);
  // make_buffers overwrites both pointers, so the old ones are kept for the copy and the free.
  uint8_t* old_chars = w->chars;
  uint8_t* old_attrs = w->attrs;
  int old_h = w->height, old_w = w->width;
  if (!make_buffers(w, height, width, w->fill, w->clear_attr)) window_fatal();
  // Copied cell by cell because the row length may change: row 2, column 3 is cell 23 at width 10
  // but cell 19 at width 8. The cell() helper does not serve here, as w->width still holds the old
  // width.
  for (int r = 0; r < std::min(old_h, height); ++r)
    for (int c = 0; c < std::min(old_w, width); ++c) {
      w->chars[r * width + c] = old_chars[r * old_w + c];
      w->attrs[r * width + c] = old_attrs[r * old_w + c];
    }
  textwin_free(old_chars);
  w->height = int16_t(height);
  w->width = int16_t(width);
  // The inner max keeps the clamp's upper bound from falling below 0 when the new size is zero.
  w->cursor_row = int16_t(std::clamp<int>(w->cursor_row, 0, std::max(0, height - 1)));
  w->cursor_col = int16_t(std::clamp<int>(w->cursor_col, 0, std::max(0, width - 1)));
  if (w->flags & TW_HIDDEN) return;
  if (w->below) below_all(w->below, old);
  paint_window_area(w, rect_of(w));
}

void textwin_write(TEXT_WINDOW_T* w, const uint8_t* text, int n) {
  check(w);
  // Without this a wrapping window of width 0 would never use up any text, and the loop would not
  // end.
  if (w->width <= 0) return;
  while (n > 0) {
    int r = w->cursor_row, c = w->cursor_col;
    if (r < 0 || r >= w->height || c < 0) return;
    int room = w->width - c;
    // A cursor at or past the right edge leaves no room, so nothing is stored on this row. Text
    // that just fills a row leaves the cursor at column `width`; the wrap comes only with the next
    // character. At width 10 and column 7, five wrapping characters go three on this row and two
    // on the next.
    int part = std::min(n, std::max(0, room));
    if (part > 0) {
      std::memcpy(w->chars + cell(w, r, c), text, size_t(part));
      std::memset(w->attrs + cell(w, r, c), w->current_attr & 0xFF, size_t(part));
      paint_written(w, r, c, part);
    }
    w->cursor_col = int16_t(c + part);
    text += part;
    n -= part;
    if (n == 0) return;
    if (!(w->flags & TW_WRAP)) {
      // The column counts the cut characters too, so later text stays cut until the cursor is
      // moved: at width 10, five characters from column 7 leave it at 12. The limit keeps it
      // within int16_t.
      w->cursor_col = int16_t(std::min<int>(c + part + n, 32767));  // cut at the row's end
      return;
    }
    textwin_new_line(w);
  }
}

void textwin_set_cursor(TEXT_WINDOW_T* w, int row, int col) {
  check(w);
  if ((w->flags & TW_WRAP) && w->width > 0 && col >= w->width) {
    // At width 80, row 3 and column 165 become row 5 and column 5. The row is not limited to the
    // window; textwin_write ignores text at a row outside it.
    row += col / w->width;
    col %= w->width;
  }
  w->cursor_row = int16_t(row);
  w->cursor_col = int16_t(col);
  base_goto(w->row + row, w->col + col);
}

void textwin_clear(TEXT_WINDOW_T* w) {
  check(w);
  w->cursor_row = w->cursor_col = 0;
  size_t cells = size_t(std::max(1, w->height * w->width));
  std::memset(w->chars, w->fill, cells);
  std::memset(w->attrs, w->clear_attr & 0xFF, cells);
  paint_window_area(w, rect_of(w));
  base_goto(w->row, w->col);
}

void textwin_clear_to_end(TEXT_WINDOW_T* w, int row, int col) {
  check(w);
  w->cursor_row = int16_t(row);
  w->cursor_col = int16_t(col);
  // The cursor has already been stored, but for a row outside the window nothing is cleared or
  // painted.
  if (row < 0 || row >= w->height) return;
  col = std::clamp(col, 0, int(w->width));
  // Rows follow one another in the buffer, so one fill reaches the end. In a window 10 by 20, row
  // 3 and column 5 give cells 65 to 199, painted below as 15 cells of that row and then 6 full
  // rows.
  int from = cell(w, row, col), to = w->height * w->width;
  if (to > from) {
    std::memset(w->chars + from, w->fill, size_t(to - from));
    std::memset(w->attrs + from, w->clear_attr & 0xFF, size_t(to - from));
  }
  paint_window_area(w, {w->row + row, w->col + col, 1, w->width - col});
  paint_window_area(w, {w->row + row + 1, w->col, w->height - row - 1, w->width});
  base_goto(w->row + w->cursor_row, w->col + w->cursor_col);
}

void textwin_fill_attribute(TEXT_WINDOW_T* w, int attr, int row, int col, int rows, int cols) {
  check(w);
  // The rectangle is in window coordinates and is clipped before it indexes the buffer. The
  // characters stay as they are.
  RECT_T r = intersect({row, col, rows, cols}, {0, 0, w->height, w->width});
  if (r.empty()) return;
  for (int i = r.row; i < r.row + r.rows; ++i)
    std::memset(w->attrs + cell(w, i, r.col), attr & 0xFF, size_t(r.cols));
  paint_window_area(w, {w->row + r.row, w->col + r.col, r.rows, r.cols});
}

void textwin_new_line(TEXT_WINDOW_T* w) {
  check(w);
  w->cursor_col = 0;
  // On the last row the text moves instead of the cursor: with height 24 and the cursor on row 23,
  // the window scrolls and the cursor stays on 23.
  if (w->cursor_row + 1 >= w->height) {
    w->cursor_row = int16_t(std::max(0, w->height - 1));
    textwin_scroll_up(w);
  } else {
    ++w->cursor_row;
  }
}

void textwin_scroll_up(TEXT_WINDOW_T* w) {
  check(w);
  if (w->height <= 0 || w->width <= 0) return;
  size_t row_bytes = size_t(w->width), all = size_t(w->height) * row_bytes;
  // memmove, because source and destination overlap whenever there are more than two rows.
  std::memmove(w->chars, w->chars + row_bytes, all - row_bytes);
  std::memmove(w->attrs, w->attrs + row_bytes, all - row_bytes);
  std::memset(w->chars + all - row_bytes, w->fill, row_bytes);
  std::memset(w->attrs + all - row_bytes, w->clear_attr & 0xFF, row_bytes);
  paint_window_area(w, rect_of(w));
}

void textwin_backspace(TEXT_WINDOW_T* w) {
  check(w);
  // Moves only the cursor: the character stays, and column 0 does not lead back to the row above.
  if (w->cursor_col > 0) --w->cursor_col;
}

void textwin_carriage_return(TEXT_WINDOW_T* w) {
  check(w);
  w->cursor_col = 0;
}

void textwin_set_attribute(TEXT_WINDOW_T* w, int attr) {
  check(w);
  w->current_attr = w->clear_attr = int16_t(attr & 0xFF);
}
void textwin_set_clear_attribute(TEXT_WINDOW_T* w, int attr) {
  check(w);
  w->clear_attr = int16_t(attr & 0xFF);
}
int textwin_attribute(TEXT_WINDOW_T* w) {
  check(w);
  return w->current_attr;
}
int textwin_clear_attribute(TEXT_WINDOW_T* w) {
  check(w);
  return w->clear_attr;
}
int textwin_flags(TEXT_WINDOW_T* w) {
  check(w);
  return w->flags;
}

void textwin_set_flags(TEXT_WINDOW_T* w, int flags) {
  check(w);
  uint16_t old = w->flags;
  uint16_t now = uint16_t((flags & ~TW_PENDING) | (old & TW_PENDING));
  w->flags = now;
  // One repaint serves both directions. A window now hidden paints nothing and no longer covers,
  // so those below appear; one now shown is painted and cuts them.
  bool show_change = ((old ^ now) & TW_HIDDEN) || (old & TW_DEFERRED);
  if (show_change && !(now & TW_PENDING)) with_force(below_all, w, rect_of(w));
}

void textwin_paint_rect(TEXT_WINDOW_T* w, int row, int col, int rows, int cols) {
  check(w);
  uint16_t f = effective_flags(w);
  if (f & TW_HIDDEN) return;
  if ((f & (TW_HELD | TW_DEFERRED | TW_PENDING)) && !(f & TW_FORCE)) return;
  // Clipping to the window keeps the buffer indexes below in range, even for a caller's oversized
  // rectangle.
  RECT_T r = intersect(intersect({row, col, rows, cols}, rect_of(w)), screen_rect());
  if (r.empty()) return;
  for (int sr = r.row; sr < r.row + r.rows; ++sr) {
    int wr = sr - w->row;
    base_goto(sr, r.col);
    int c = r.col - w->col, end = c + r.cols;
    // Attributes 7 7 7 2 2 make two writes, of three and two characters. The cursor is placed once
    // per row, so the later runs rely on base_write_raw moving it on.
    while (c < end) {
      int attr = w->attrs[cell(w, wr, c)];
      int run = c + 1;
      while (run < end && w->attrs[cell(w, wr, run)] == attr) ++run;
      base_set_attribute(attr);
      base_write_raw(w->chars + cell(w, wr, c), run - c);
      c = run;
    }
  }
}

void textwin_repaint(TEXT_WINDOW_T* w) {
  check(w);
  if (w->flags & TW_PENDING) return;
  with_force(paint_visible_whole, w, rect_of(w));
}

void repaint_text_windows_below(TEXT_WINDOW_T* w, int row, int col, int rows, int cols) {
  // No force bit is added here, so deferred, held and pending windows follow their own flags.
  check(w);
  below_all(w, {row, col, rows, cols});
}

void repaint_all_text_windows() {
  for (TEXT_WINDOW_T* x = textwin.top; x; x = x->below) x->flags &= uint16_t(~TW_PENDING);
  // The oversized rectangle is cut to each window by below_all and to the screen by
  // textwin_paint_rect.
  if (textwin.top) with_force(below_all, textwin.top, {0, 0, 255, 255});
}

void textwin_flush(TEXT_WINDOW_T* w) {
  check(w);
  if (!(w->flags & (TW_DEFERRED | TW_PENDING))) return;
  w->flags &= uint16_t(~TW_PENDING);
  // Needs the force bit because a deferred window keeps its deferred bit and would otherwise not
  // be painted.
  with_force(paint_visible_whole, w, rect_of(w));
}

namespace {
void flush_all() {
  for (TEXT_WINDOW_T* x = textwin.top; x; x = x->below) textwin_flush(x);
}
}  // namespace

// Holds nest, and a surplus release is ignored. The count does not itself stop painting:
// textwin_create and textwin_to_front read it to set the pending bit, while writes to windows
// without that bit still appear.
void hold_screen_updates(int flag) {
  if (flag) {
    ++textwin.hold_count;
  } else if (textwin.hold_count > 0) {
    if (--textwin.hold_count == 0) flush_all();
  }
}

// Ends the hold at any depth. With a count of 2, `count` receives 2 and the owed windows are
// painted; passing that 2 to restore_screen_updates puts the hold back.
void release_screen_updates(int* count) {
  if (count) *count = textwin.hold_count;
  if (textwin.hold_count > 0) {
    textwin.hold_count = 0;
    flush_all();
  }
}

void restore_screen_updates(int saved) {
  if (textwin.hold_count == 0 || saved != 0) {
    textwin.hold_count = saved;
  } else {
    textwin.hold_count = 0;
    flush_all();
  }
}

// ---- the current-window layer ----

void open_base_window() {
  // Deferred, because it starts on top of the stack and would paint over the windows already open.
  TEXT_WINDOW_T* w = textwin_create(0, 0, screen.last_row + 1, screen.last_col + 1,
                                    screen.attribute, ' ', TW_DEFERRED);
  if (!w) window_fatal();
  textwin.base = w;
  textwin.current = w;
  // At the bottom of the stack.
  if (w->below) {
    // The bottom is found before unlink clears w->below, the start of the walk.
    TEXT_WINDOW_T* bottom = w;
    while (bottom->below) bottom = bottom->below;
    unlink(w);
    bottom->below = w;
    w->above = bottom;
  }
  // Replacing the deferred flag makes textwin_set_flags paint the window, now from its place at
  // the bottom, unless a hold has left it pending.
  textwin_set_flags(w, TW_WRAP);
}

TEXT_WINDOW_T* open_text_window(int row, int col, int height, int width, int attr, int flags) {
  TEXT_WINDOW_T* w = textwin_create(row, col, height, width, attr, ' ', flags);
  if (!w) return nullptr;
  select_text_window(w);
  return w;
}

void close_text_window(TEXT_WINDOW_T* w) {
  check(w);
  // Noted first, since textwin_remove clears the current window and frees `w`.
  bool was_current = textwin.current == w;
  textwin_remove(w);
  if (was_current) select_text_window(textwin.base);
}

void front_text_window(TEXT_WINDOW_T* w) {
  textwin_to_front(w);
  select_text_window(w);
}

int select_text_window(TEXT_WINDOW_T* w) {
  if (!w || w == textwin.base) {
    textwin.current = textwin.base;
    if (textwin.saved_driver >= 0) {
      // Back to none, so selecting the base window again does not switch drivers a second time.
      textwin.saved_driver = -1;
      switch_window_driver(0, 0);
    }
  } else {
    textwin.current = w;
    // Going from one window to another finds driver 5 already in use and keeps the driver saved on
    // entry.
    if (screen.current != DRV_WINDOW) {
      textwin.saved_driver = screen.current;
      switch_window_driver(0, 1);
    }
  }
  int attr = textwin.current ? textwin.current->current_attr : screen.attribute;
  screen.attribute = attr;
  return attr;
}

TEXT_WINDOW_T* current_text_window() { return textwin.current; }
void move_text_window(TEXT_WINDOW_T* w, int row, int col) { textwin_move(w, row, col); }
void resize_text_window(TEXT_WINDOW_T* w, int height, int width) {
  textwin_resize(w, height, width);
}
void refresh_screen() { repaint_all_text_windows(); }

// The base window takes the whole screen again, blank: it is held while it moves, grows and
// is cleared, so that nothing is painted (only the hardware cursor goes to its corner), and its
// flags come back unchanged. A caller that wants it seen refreshes the screen afterwards.
void reset_base_window() {
  TEXT_WINDOW_T* w = textwin.base;
  check(w);
  uint16_t flags = w->flags;
  w->flags |= TW_HELD;
  // The move comes first because textwin_resize cuts the size at the screen's edge from the
  // window's place; only from 0, 0 can it get the full screen.
  textwin_move(w, 0, 0);
  textwin_resize(w, screen.last_row + 1, screen.last_col + 1);
  textwin_clear(w);
  w->flags = flags;
}

// ---- screen driver 5 ----

namespace {
// Covers the first use and the case where textwin_remove has taken away the current window.
TEXT_WINDOW_T* win() {
  if (!textwin.current) {
    if (!textwin.base) open_base_window();
    textwin.current = textwin.base;
  }
  return textwin.current;
}
}  // namespace

void winscr_init() {
  if (!textwin.base) open_base_window();
}

void winscr_clear() {
  TEXT_WINDOW_T* w = win();
  // Blank cells take the colour now used for text, even if a separate clear attribute was set.
  w->clear_attr = w->current_attr;
  if (w == textwin.base) console_set_colours(w->current_attr);
  textwin_clear(w);
}

void winscr_cursor(int row, int col) { textwin_set_cursor(win(), row, col); }

void winscr_clear_to_end(int row, int col) {
  TEXT_WINDOW_T* w = win();
  w->clear_attr = w->current_attr;
  textwin_clear_to_end(w, row, col);
}

void winscr_new_line() { textwin_new_line(win()); }

void winscr_put_char(int c) {
  TEXT_WINDOW_T* w = win();
  uint8_t b = uint8_t(c);
  // The byte after 27 is an attribute whatever its value: 27, 7, 65 sets attribute 7 without a
  // beep and then writes character 65 in it. The state is in textwin, so the pair may be split
  // between two calls.
  if (textwin.escape) {
    textwin.escape = 0;
    textwin_set_attribute(w, b);
    return;
  }
  switch (b) {
    case 7: plat::console_beep(); return;
    case 8: textwin_backspace(w); return;
    case 10: textwin_new_line(w); return;
    case 13: textwin_carriage_return(w); return;
    case 27: textwin.escape = 1; return;
    default: textwin_write(w, &b, 1); return;
  }
}

void winscr_write(const uint8_t* buffer, int n) {
  int i = 0;
  while (i < n) {
    // The escape state is tested as well, since an attribute byte above 31 would otherwise be
    // written as text.
    if (textwin.escape || buffer[i] <= 31) {
      winscr_put_char(buffer[i++]);
      continue;
    }
    // The byte at `i` is above 31 here, so the run has at least one byte and the loop moves on.
    // Whole runs need fewer paints than single characters.
    int j = i;
    while (j < n && buffer[j] > 31) ++j;
    textwin_write(win(), buffer + i, j - i);
    i = j;
  }
}

// Control bytes are stored as characters here, and the escape state is neither used nor changed.
void winscr_write_raw(const uint8_t* buffer, int n) { textwin_write(win(), buffer, n); }

void winscr_set_attribute(int n) {
  // Kept in step with the window's attribute; the escape sequence in winscr_put_char changes only
  // the window's.
  screen.attribute = n;
  textwin_set_attribute(win(), n);
}

void textwin_reset() {
  while (textwin.top) {
    TEXT_WINDOW_T* w = textwin.top;
    // Moves textwin.top to the next window, which is what ends the loop. Nothing is painted, and
    // the installed allocation functions stay.
    unlink(w);
    textwin_free(w->chars);
    delete w;
  }
  textwin = TEXTWIN_STATE_T{};
  in_fatal = false;
}

}  // namespace qx
