// Paragraphs of an edit window kept broken at word starts to the line width: the wrap that
// pushes what an insertion made too long into the following soft lines, the reflow that pulls
// the next lines' first words up after a deletion, and the change of the line width.
#include <algorithm>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/editwin.h"
#include "ui/edittext.h"

namespace qx {

namespace {

// A work text that grows as lines are joined to it.
struct WORK_T {
  char* text = nullptr;
  int len = 0, cap = 0;
  ~WORK_T() { mem_free(&text); }
  // Room for `chars` characters; 0 with error 10 when it cannot grow.
  bool room(int chars) {
    if (chars < cap) return true;
    int want = std::max(chars + 1, cap * 2);
    char* grown = nullptr;
    if (!mem_alloc(&grown, size_t(want))) return false;
    if (len) std::memcpy(grown, text, size_t(len));
    mem_free(&text);
    text = grown;
    cap = want;
    return true;
  }
};

// Scrolls so that the cursor's line is inside the window.
void keep_line_visible(EDITOR_T* e) {
  if (e->cur_line >= e->top_line + edit_rows(e)) {
    e->top_line = int16_t(e->cur_line - edit_rows(e) + 1);
    e->redraw |= RD_ALL;
  }
}

// What the reflow takes from the start of a line: its leading blanks and first word, and the
// blank after the word when the line goes on.
int first_word_length(const char* t, int n) {
  int i = 0;
  while (i < n && t[i] == ' ') ++i;
  while (i < n && t[i] != ' ') ++i;
  if (i < n) ++i;
  return i;
}

}  // namespace

int wrap_break_position(const char* t, int len, int w) {
  int i = std::min(len - 1, w + 1);
  while (i >= 0 && t[i] == ' ') --i;
  if (i < 0) return w + 1;
  while (i >= 0 && t[i] != ' ') --i;
  if (i < 0) return w + 1;
  return i + 1;
}

void edit_wrap_line(EDITOR_T* e, int step_follows) {
  int w = e->line_limit;
  if (e->buf_len <= w) {
    edit_store_line(e, e->cur_line);
    return;
  }
  WORK_T work;
  if (!work.room(3 * (w + e->buf_len))) return;
  std::memcpy(work.text, e->bufr, size_t(e->buf_len));
  work.len = e->buf_len;
  int hard = e->hard_end;
  e->hard_end = 0;
  e->mode = uint8_t((e->mode & ~EM_CHANGED) | EM_MODIFIED);
  e->redraw |= RD_BELOW;
  int index = e->cur_line, cursor_line = e->cur_line, cursor_col = e->cur_col;
  int carry = step_follows ? 1 : 0;
  bool placed = false;
  while (work.len > w) {
    if (index >= e->max_line) {
      work.len = w;
      break;
    }
    int brk = wrap_break_position(work.text, work.len, w);
    // The cursor goes on with the text it stands on (with the step that follows, also when it
    // stands on the last character before the break).
    if (cursor_line == index && cursor_col + carry >= brk) {
      cursor_line = index + 1;
      cursor_col -= brk;
      e->left_col = 0;
      e->redraw |= RD_ALL;
    }
    if (!edit_put_line(e, index, work.text, brk, 0)) {
      placed = true;
      break;
    }
    ++index;
    work.len -= brk;
    std::memmove(work.text, work.text + brk, size_t(work.len));
    if (work.len > w) {
      if (!edit_insert_line(e, index, "", 0, 0)) {
        placed = true;
        break;
      }
      continue;
    }
    if (hard) {
      edit_insert_line(e, index, work.text, work.len, 1);
      placed = true;
      break;
    }
    int n = 0, next_hard = 1;
    const char* next = stored_text(e, index, &n, &next_hard);
    hard = next_hard;
    if (!work.room(work.len + n)) {
      placed = true;
      break;
    }
    std::memcpy(work.text + work.len, next, size_t(n));
    work.len += n;
  }
  if (!placed) edit_put_line(e, index, work.text, work.len, hard);
  edit_fetch_line(e, std::min<int>(cursor_line, e->max_line));
  e->cur_col = int16_t(cursor_col);
  keep_line_visible(e);
}

void edit_reflow(EDITOR_T* e) {
  if (e->hard_end) return;
  int saved_line = e->cur_line, saved_col = e->cur_col;
  if (!edit_store_line(e, e->cur_line)) return;
  WORK_T work;
  bool changed = false;
  for (int L = saved_line; L <= e->last_line;) {
    int c = 0, hard_l = 0;
    const char* s = stored_text(e, L, &c, &hard_l);
    if (!work.room(std::max<int>(c, e->line_limit) + 2)) break;
    std::memcpy(work.text, s, size_t(c));
    work.len = c;
    if (L + 1 > e->last_line) break;
    bool moved = false, done = false;
    for (;;) {
      int n = 0, h = 0;
      const char* t = stored_text(e, L + 1, &n, &h);
      if (n == 0) {
        edit_delete_line(e, L + 1);
        changed = true;
        if (h || L + 1 > e->last_line) {
          // The paragraph ends here: L takes the hard line end, whether or not text moved,
          // so that it stays apart from the next paragraph.
          edit_put_line(e, L, work.text, work.len, 1);
          done = true;
          break;
        }
        continue;
      }
      int i = first_word_length(t, n);
      if (work.len + i >= e->line_limit) break;
      std::memcpy(work.text + work.len, t, size_t(i));
      work.len += i;
      edit_put_line(e, L + 1, t + i, n - i, h);
      moved = changed = true;
    }
    if (done) break;
    if (moved) {
      int n = 0, h = 0;
      stored_text(e, L + 1, &n, &h);
      edit_put_line(e, L, work.text, work.len, n == 0);
    }
    ++L;
    int n = 0, h = 0;
    stored_text(e, L, &n, &h);
    if (h) break;
  }
  edit_fetch_line(e, saved_line);
  e->cur_col = int16_t(saved_col);
  if (changed) e->redraw |= RD_BELOW;
}

void edit_set_line_limit(EDITOR_T* e, int w) {
  if (w < 0) return;
  if (w == 0) w = e->cur_col;
  w = std::min(w, MAX_LINE_WIDTH - 1);
  if (w == e->line_limit) return;
  edit_store_line(e, e->cur_line);
  bool narrower = w < e->line_limit;
  auto resize_buffer = [e](int width) {
    int size = std::max(2 * width + 5, e->buf_len + 1);
    char* b = nullptr;
    if (!mem_alloc(&b, size_t(size))) return false;
    std::memcpy(b, e->bufr, size_t(e->buf_len) + 1);
    mem_free(&e->bufr);
    e->bufr = b;
    e->bufr_size = size;
    return true;
  };
  if (!narrower && !resize_buffer(w)) return;
  e->line_limit = int16_t(w);
  bool was_pending = error_pending();
  for (int n = 0; n <= e->last_line && (was_pending || !error_pending()); ++n) {
    edit_fetch_line(e, n);
    e->cur_col = 0;
    if (narrower) edit_wrap_line(e, 0);
    else edit_reflow(e);
  }
  if (narrower) resize_buffer(w);
  e->top_line = e->left_col = 0;
  edit_fetch_line(e, 0);
  e->cur_col = 0;
  e->redraw |= RD_ALL | RD_STATUS;
}

}  // namespace qx
