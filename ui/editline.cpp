// The lines of an edit window: the line array (room for a multiple of 32 pointers, grown and
// never shrunk, at most LINE_CAP lines), each stored line a heap string ending in CR when it
// has a hard line end, and the line buffer that holds the current line while it is edited.
#include <algorithm>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/editwin.h"

namespace qx {

namespace {

constexpr char CR = '\r';

// Room for line index n: the next multiple of 32 above it.
int room_for(int n) { return (n & ~31) + 32; }

// The array holds index n; grown when not. 0 beyond LINE_CAP (error 10) or when memory is
// short.
int ensure_room(EDITOR_T* e, int n) {
  if (n < e->line_room) return 1;
  int room = room_for(n);
  if (room > LINE_CAP) {
    set_error(10);
    return 0;
  }
  char** grown = nullptr;
  if (!mem_alloc(&grown, size_t(room) * sizeof(char*))) return 0;
  std::memset(grown, 0, size_t(room) * sizeof(char*));
  if (e->last_line >= 0) std::memcpy(grown, e->lines, size_t(e->last_line + 1) * sizeof(char*));
  mem_free(&e->lines);
  e->lines = grown;
  e->line_room = room;
  return 1;
}

char* new_line(const char* text, int len, int hard) {
  char* s = nullptr;
  if (!mem_alloc(&s, size_t(len) + 1 + (hard ? 1 : 0))) return nullptr;
  if (len) std::memcpy(s, text, size_t(len));
  if (hard) s[len++] = CR;
  s[len] = 0;
  return s;
}

// Creates the empty hard-ended lines last_line + 1 .. n - 1 (the array holds n). 0 when one
// cannot be made (those made stay, last_line follows them).
int fill_holes(EDITOR_T* e, int n) {
  while (e->last_line < n - 1) {
    char* s = new_line("", 0, 1);
    if (!s) return 0;
    e->lines[++e->last_line] = s;
  }
  return 1;
}

}  // namespace

const char* stored_text(const EDITOR_T* e, int n, int* length, int* hard) {
  if (n < 0 || n > e->last_line || !e->lines[n]) {
    *length = 0;
    *hard = 1;
    return "";
  }
  const char* s = e->lines[n];
  int len = int(std::strlen(s));
  *hard = len > 0 && s[len - 1] == CR;
  *length = len - *hard;
  return s;
}

const char* line_text(const EDITOR_T* e, int n, int* length, int* hard) {
  if (n == e->cur_line) {
    *length = e->buf_len;
    *hard = e->hard_end;
    return e->bufr;
  }
  return stored_text(e, n, length, hard);
}

int edit_buffer_room(EDITOR_T* e, int chars) {
  if (chars + 1 <= e->bufr_size) return 1;
  int size = std::max(chars + 1, e->bufr_size * 2);
  char* grown = nullptr;
  if (!mem_alloc(&grown, size_t(size))) return 0;
  std::memcpy(grown, e->bufr, size_t(e->buf_len) + 1);
  mem_free(&e->bufr);
  e->bufr = grown;
  e->bufr_size = size;
  return 1;
}

void edit_fetch_line(EDITOR_T* e, int n) {
  int len = 0, hard = 1;
  const char* s = stored_text(e, n, &len, &hard);
  e->cur_line = int16_t(n);
  e->buf_len = 0;
  e->bufr[0] = 0;
  if (!edit_buffer_room(e, len)) len = e->bufr_size - 1;  // error 10 stays pending
  std::memcpy(e->bufr, s, size_t(len));
  e->bufr[len] = 0;
  e->buf_len = int16_t(len);
  e->hard_end = int16_t(hard);
  e->mode &= uint8_t(~EM_CHANGED);
}

int edit_put_line(EDITOR_T* e, int n, const char* text, int len, int hard) {
  if (n < 0 || !ensure_room(e, n)) return 0;
  char* s = new_line(text, len, hard);
  if (!s) return 0;
  if (n > e->last_line) {
    if (!fill_holes(e, n)) {
      mem_free(&s);
      return 0;
    }
    e->last_line = int16_t(n);
  } else {
    mem_free(&e->lines[n]);
  }
  e->lines[n] = s;
  e->mode |= EM_MODIFIED;
  return 1;
}

int edit_store_line(EDITOR_T* e, int n) {
  if (!(e->mode & EM_CHANGED)) return 1;
  e->mode &= uint8_t(~EM_CHANGED);
  return edit_put_line(e, n, e->bufr, e->buf_len, e->hard_end);
}

int edit_insert_line(EDITOR_T* e, int at, const char* text, int len, int hard) {
  if (at < 0) return 0;
  if (at > e->last_line) return edit_put_line(e, at, text, len, hard);
  if (!ensure_room(e, e->last_line + 1)) return 0;
  char* s = new_line(text, len, hard);
  if (!s) return 0;
  std::memmove(e->lines + at + 1, e->lines + at, size_t(e->last_line - at + 1) * sizeof(char*));
  e->lines[at] = s;
  e->last_line++;
  e->mode |= EM_MODIFIED;
  return 1;
}

void edit_delete_line(EDITOR_T* e, int n) {
  if (n < 0 || n > e->last_line) return;
  mem_free(&e->lines[n]);
  std::memmove(e->lines + n, e->lines + n + 1, size_t(e->last_line - n) * sizeof(char*));
  e->lines[e->last_line--] = nullptr;
  e->mode |= EM_MODIFIED;
}

void edit_clear_text(EDITOR_T* e) {
  for (int n = 0; n <= e->last_line; ++n) mem_free(&e->lines[n]);
  e->last_line = -1;
  e->cur_line = e->cur_col = e->top_line = e->left_col = 0;
  edit_fetch_line(e, 0);
  e->mark_line = e->end_line = NO_MARK;
  e->mode &= uint8_t(~EM_MODIFIED);
  e->redraw |= RD_ALL;
}

void edit_free_text(EDITOR_T* e) {
  for (int n = 0; n <= e->last_line; ++n) mem_free(&e->lines[n]);
  e->last_line = -1;
  mem_free(&e->lines);
  e->line_room = 0;
  mem_free(&e->bufr);
  e->bufr_size = 0;
  mem_free(&e->wind.name);
}

}  // namespace qx
