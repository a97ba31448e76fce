// Moving and finding in the text of an edit window: the word moves of Ctrl+Left and
// Ctrl+Right over the lines, the search with a wildcard pattern from the cursor down, and the
// replacement of what a match covered.
#include <algorithm>
#include <cstring>

#include "lib/chartab.h"
#include "lib/memalloc.h"
#include "ui/editwin.h"
#include "ui/edittext.h"
#include "ui/wildcard.h"

namespace qx {

namespace {

// The word scanner: a place in the text, where the end of every line counts as one blank.
struct SCAN_T {
  const EDITOR_T* e;
  int line, col;
  int length() const {
    int len = 0, hard = 0;
    line_text(e, line, &len, &hard);
    return len;
  }
  // A blank is any character up to 0x20; the line end is one.
  bool blank() const {
    int len = 0, hard = 0;
    const char* t = line_text(e, line, &len, &hard);
    return col >= len || uint8_t(t[col]) <= 0x20;
  }
  // One place on; false off the end of the text.
  bool forward() {
    if (++col <= length()) return true;
    col = 0;
    return ++line <= e->last_line;
  }
  // One place back; false off the start.
  bool backward() {
    if (--col >= 0) return true;
    if (--line < 0) return false;
    col = length();
    return true;
  }
};

// The pattern's first character for the column pre-test, 0 for one that any character
// passes ("?"), -1 for a leading "*" (only the start column is tried).
int first_pattern_char(const char* p) {
  if (p[0] == '*' || p[0] == 0) return -1;
  if (p[0] == '?') return 0;
  if (p[0] == '~' && p[1]) return uint8_t(p[1]);
  return uint8_t(p[0]);
}

// A copy of a line's text without its CR, for the matcher.
struct LINE_COPY_T {
  char* text = nullptr;
  int cap = 0;
  ~LINE_COPY_T() { mem_free(&text); }
  const char* of(const EDITOR_T* e, int n, int* len) {
    int hard = 0;
    const char* t = line_text(e, n, len, &hard);
    if (*len + 1 > cap) {
      mem_free(&text);
      cap = 0;
      if (!mem_alloc(&text, size_t(*len) + 1)) return nullptr;
      cap = *len + 1;
    }
    std::memcpy(text, t, size_t(*len));
    text[*len] = 0;
    return text;
  }
};

}  // namespace

void edit_word_move(EDITOR_T* e, int d) {
  edit_store_line(e, e->cur_line);
  SCAN_T s = {e, e->cur_line, std::min<int>(e->cur_col, e->buf_len)};
  if (d < 0) {
    if (!s.backward()) return;
    while (s.blank())
      if (!s.backward()) return;
    while (!s.blank())
      if (!s.backward()) return;
    s.forward();
  } else {
    while (!s.blank())
      if (!s.forward()) return;
    while (s.blank())
      if (!s.forward()) return;
  }
  edit_goto(e, s.line, s.col);
}

int edit_search(EDITOR_T* e, const char* pattern, int skip) {
  edit_store_line(e, e->cur_line);
  pattern = pattern ? pattern : "";
  // The pattern matches wherever it starts a line's rest: the text followed by "*".
  size_t n = std::strlen(pattern);
  char* full = nullptr;
  if (!mem_alloc(&full, n + 2)) return 0;
  std::memcpy(full, pattern, n);
  std::memcpy(full + n, "*", 2);
  uint8_t code[WILDCARD_BUFFER];
  int fits = compile_wildcard(full, code);
  mem_free(&full);
  if (fits < 0) return 0;
  int first = first_pattern_char(pattern);
  int line = e->cur_line, col = e->cur_col + skip;
  LINE_COPY_T copy;
  int len = 0;
  if (!copy.of(e, line, &len)) return 0;
  if (col > e->line_limit || col > len) line++, col = 0;
  for (; line <= e->last_line; ++line, col = 0) {
    const char* t = copy.of(e, line, &len);
    if (!t) return 0;
    for (int c = col; c <= len; ++c) {
      if (first < 0 && c > col) break;
      if (first > 0 && (c == len || to_upper_char(uint8_t(t[c])) != to_upper_char(uint8_t(first)))) continue;
      if (first == 0 && c == len) break;
      if (!match_wildcard(code, t + c)) continue;
      edit_goto(e, line, c);
      return 1;
    }
  }
  return 0;
}

int edit_replace(EDITOR_T* e, const char* pattern, const char* text) {
  if (!edit_search(e, pattern, 0)) return 0;
  // What the match covered: the longest start of the rest that the pattern itself matches,
  // so "?" and "~x" take one character and an inner "*" as far as it matched.
  uint8_t code[WILDCARD_BUFFER];
  int covered = compile_wildcard(pattern, code) < 0 ? 0 : wildcard_match_length(code, e->bufr + e->cur_col);
  covered = std::clamp(covered, 0, e->buf_len - e->cur_col);
  int t = int(std::strlen(text ? text : ""));
  if (!edit_buffer_room(e, e->buf_len - covered + t)) return 0;
  char* at = e->bufr + e->cur_col;
  std::memmove(at + t, at + covered, size_t(e->buf_len - e->cur_col - covered) + 1);
  if (t) std::memcpy(at, text, size_t(t));
  e->buf_len = int16_t(e->buf_len - covered + t);
  e->cur_col = int16_t(e->cur_col + t);
  set_changed(e);
  if (e->buf_len > e->line_limit) edit_wrap_line(e, 0);
  else edit_reflow(e);
  e->cur_col = int16_t(std::clamp<int>(e->cur_col, 0, e->line_limit));
  e->redraw |= RD_BELOW | RD_STATUS;
  return 1;
}

}  // namespace qx
