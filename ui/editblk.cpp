// Block copies between edit windows: the block from the mark to the cursor is typed into the
// destination at its cursor, piece by piece, as a character block (soft line ends not copied,
// so a paragraph re-flows at the destination's width), a column block or one whole line; a
// cut removes the block from the source afterwards.
#include <algorithm>
#include <cstring>
#include <utility>

#include "lib/memalloc.h"
#include "ui/editwin.h"
#include "ui/edittext.h"

namespace qx {

namespace {

struct BLOCK_T {
  int first_line, first_col, last_line, last_col;
  bool column_rules;
};

// The mark first; columns in order under column rules and for line blocks, swapped with the
// lines in a character block.
BLOCK_T ordered_block(const EDITOR_T* s) {
  BLOCK_T b = {s->mark_line, s->mark_col, s->cur_line, s->cur_col, false};
  bool swapped = b.last_line < b.first_line;
  if (swapped) std::swap(b.first_line, b.last_line);
  b.column_rules = block_mode(s) == BLOCK_COLUMNS || b.first_line == b.last_line;
  if (b.column_rules || block_mode(s) == BLOCK_LINES) {
    if (b.first_col > b.last_col) std::swap(b.first_col, b.last_col);
  } else if (swapped) {
    std::swap(b.first_col, b.last_col);
  }
  return b;
}

// A character typed into the destination; a full last line takes no more.
void type_into(EDITOR_T* d, int c) {
  if (d->cur_line == d->max_line && d->cur_col == d->line_limit && d->buf_len >= d->line_limit + 1) return;
  edit_put_char(d, c, 1);
  cursor_right(d);
}

void type_piece(EDITOR_T* d, const char* piece, int n) {
  for (int i = 0; i < n; ++i) type_into(d, uint8_t(piece[i]));
}

// Line n of the source without the characters [from, from + n) (those that exist).
void cut_columns(EDITOR_T* s, int line, int from, int count) {
  int len = 0, hard = 0;
  const char* t = stored_text(s, line, &len, &hard);
  if (from >= len || count <= 0) return;
  int to = std::min(len, from + count);
  char* rest = nullptr;
  if (!mem_alloc(&rest, size_t(len) + 1)) return;
  std::memcpy(rest, t, size_t(from));
  std::memcpy(rest + from, t + to, size_t(len - to));
  edit_put_line(s, line, rest, len - (to - from), hard);
  mem_free(&rest);
}

// A character block's cut: the head of its first line joined with what its last line keeps
// after the block, replacing the block's lines; then wrapped or reflowed.
void cut_characters(EDITOR_T* s, const BLOCK_T& b, int last_piece) {
  int head_len = 0, hard = 0, tail_len = 0, tail_hard = 0;
  const char* head = stored_text(s, b.first_line, &head_len, &hard);
  head_len = std::min(head_len, b.first_col);
  const char* tail = stored_text(s, b.last_line, &tail_len, &tail_hard);
  int keep = std::max(0, tail_len - last_piece);
  char* joined = nullptr;
  if (!mem_alloc(&joined, size_t(head_len + keep) + 1)) return;
  std::memcpy(joined, head, size_t(head_len));
  std::memcpy(joined + head_len, tail + (tail_len - keep), size_t(keep));
  bool ok = edit_put_line(s, b.first_line, joined, head_len + keep, tail_hard);
  mem_free(&joined);
  if (!ok) return;
  for (int n = b.last_line; n > b.first_line; --n) edit_delete_line(s, n);
  edit_fetch_line(s, b.first_line);
  s->cur_col = int16_t(b.first_col);
  if (s->buf_len > s->line_limit) {
    s->mode |= EM_CHANGED;
    edit_wrap_line(s, 0);
  } else {
    edit_reflow(s);
  }
}

}  // namespace

void edit_copy_block(EDITOR_T* s, EDITOR_T* d, int cut, int clear) {
  if (s == d || !has_mark(s)) return;
  edit_store_line(s, s->cur_line);
  edit_store_line(d, d->cur_line);
  BLOCK_T b = ordered_block(s);
  // The work buffer is sized by the source, whose lines may be wider than the destination's.
  int room = std::max<int>(s->line_limit, b.last_col - b.first_col + 1);
  for (int n = b.first_line; n <= b.last_line; ++n) {
    int len = 0, hard = 0;
    stored_text(s, n, &len, &hard);
    room = std::max(room, len);
  }
  char* work = nullptr;
  if (!mem_alloc(&work, size_t(room) + 5)) return;
  if (clear) {
    edit_clear_text(d);
    d->mode = uint8_t((d->mode & ~EM_BLOCK) | block_mode(s));
  }
  if (block_mode(s) == BLOCK_LINES) {
    int len = 0, hard = 0;
    const char* t = stored_text(s, b.last_line, &len, &hard);
    std::memcpy(work, t, size_t(len));
    edit_goto(d, d->cur_line, 0);
    uint8_t kept = d->mode;
    d->mode |= EM_INSERT;
    type_piece(d, work, len);
    d->mode = uint8_t((d->mode & ~EM_INSERT) | (kept & EM_INSERT));
    edit_split_line(d);
    if (cut) {
      edit_delete_line(s, b.last_line);
      edit_fetch_line(s, s->cur_line);
    }
  } else {
    s->end_line = int16_t(b.last_line);
    s->end_col = int16_t(b.last_col);
    int start_col = d->cur_col, last_piece = 0;
    for (int n = b.first_line; n <= b.last_line; ++n) {
      int len = 0, hard = 0;
      const char* t = stored_text(s, n, &len, &hard);
      bool last = n == b.last_line;
      int start = b.column_rules || n == b.first_line ? b.first_col : 0;
      int count = std::abs(b.last_col - start) + 1, piece = 0;
      if (b.column_rules) {
        for (int i = 0; i < count; ++i) work[piece++] = start + i < len ? t[start + i] : ' ';
      } else {
        int avail = std::max(0, len - start);
        piece = last && len > start + count ? count : avail;
        std::memcpy(work, t + std::min(start, len), size_t(piece));
      }
      type_piece(d, work, piece);
      if (last) last_piece = piece;
      if (cut && b.column_rules) cut_columns(s, n, start, count);
      if (last) break;
      if (b.column_rules) edit_goto(d, d->cur_line + 1, 0);
      else if (hard) edit_split_line(d);
      else continue;
      d->cur_col = int16_t(block_mode(d) == BLOCK_CHARS ? 0 : start_col);
    }
    if (cut && !b.column_rules) cut_characters(s, b, last_piece);
  }
  mem_free(&work);
  edit_store_line(d, d->cur_line);
  edit_goto(s, b.first_line, b.first_col);
  s->mark_line = s->end_line = NO_MARK;
  s->redraw |= RD_ALL;
  d->redraw |= RD_ALL;
}

}  // namespace qx
