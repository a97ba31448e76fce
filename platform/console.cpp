// The console above the tty seam: the cell buffer standing for video memory, the renderer
// that sends only changed cells, the buffered output of code strings and text, and taking
// and giving back the terminal (with the restore registered among the exit handlers).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/exits.h"
#include "platform/keydec.h"

namespace qx::plat {

namespace {

constexpr size_t MESSAGE_CHARS = 255;                   // CP850 characters kept of a message
constexpr size_t MESSAGE_ROOM = MESSAGE_CHARS * 3 + 1;  // their UTF-8 form
constexpr size_t LEAVE_ROOM = 96 + MESSAGE_ROOM + 2;    // the leave bytes with the message

struct CONSOLE_STATE_T {
  std::vector<uint8_t> video, shadow;
  int rows = 25, cols = 80;
  int term_rows = 25, term_cols = 80;
  int attr = -1, row = -1, col = -1;      // what the terminal has now (-1 unknown)
  int want_row = 0, want_col = 0, want_visible = 1;
  int shown_visible = -1;
  bool video_in_use = false, video_dirty = false, need_clear = true;
  bool alt_screen = false, mouse_on = false, taken = false;
  bool sent = false;  // something went out since the console was taken
  int64_t last_flush = 0;
  std::string out;
  char leave_codes[32] = {};
  size_t leave_codes_n = 0;
  CONSOLE_PICTURE_FN picture = nullptr;  // the graphics screen, while it is on
  bool picture_forced = false;           // show it even when the kernel saw no change
  int sixel = -1;                        // the terminal draws sixel images (-1: not asked)
  bool tty = false;                      // the console taken is a terminal
  // The last message of the status or message line, already in UTF-8 so that the exit
  // handler can send it as it is; written again at the end when `repeat_message` is set.
  char message[MESSAGE_ROOM] = {};
  size_t message_n = 0;
  bool repeat_message = false;
};

CONSOLE_STATE_T& st() {
  static CONSOLE_STATE_T s;
  return s;
}

constexpr size_t OUT_LIMIT = 8192;
const char* const MOUSE_ON_CODES = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr int64_t FLUSH_INTERVAL_MS = 30;
// How long the first graphics screen waits for the terminal's device attributes.
constexpr int GRAPHICS_QUERY_MS = 400;

void blank(std::vector<uint8_t>* v, int cells) {
  v->assign(size_t(cells) * 2, 0);
  for (int i = 0; i < cells; ++i) (*v)[size_t(i) * 2] = ' ', (*v)[size_t(i) * 2 + 1] = 7;
}

void append_number(std::string* out, int n) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out->push_back(buf[--len]);
}

// Cursor to a 0-based place, as short as ANSI allows.
void append_cup(std::string* out, int row, int col) {
  out->append("\x1b[");
  if (row != 0 || col != 0) append_number(out, row + 1);
  if (col != 0) {
    out->push_back(';');
    append_number(out, col + 1);
  }
  out->push_back('H');
}

void write_out() {
  CONSOLE_STATE_T& s = st();
  if (!s.out.empty()) {
    console_ops().write(s.out.data(), s.out.size());
    s.out.clear();
    s.sent = true;
  }
  s.last_flush = console_ops().now_ms();
}

void maybe_flush() {
  CONSOLE_STATE_T& s = st();
  if (s.out.size() >= OUT_LIMIT || console_ops().now_ms() - s.last_flush >= FLUSH_INTERVAL_MS)
    console_flush();
}

// The bytes that give the terminal back, built without allocation (the exit handler uses it).
size_t leave_bytes(char* buf, size_t cap) {
  const CONSOLE_STATE_T& s = st();
  size_t n = 0;
  // A terminal that was sent nothing is still as it was: a message written after the console
  // is given back then reaches the user as plain text.
  if (!s.sent) return 0;
  auto add_n = [&](const char* t, size_t l) {
    if (n + l <= cap) std::memcpy(buf + n, t, l), n += l;
  };
  auto add = [&](const char* t) { add_n(t, std::strlen(t)); };
  add_n(s.leave_codes, s.leave_codes_n);
  add("\x1b[0m");
  if (s.mouse_on) add("\x1b[?1006l\x1b[?1002l\x1b[?1000l");
  add("\x1b[?25h");
  if (s.alt_screen) add("\x1b[?1049l");
  // A program that ends by a fatal stop, a failed save or an internal error writes its last
  // message again where the user can still read it: on the normal screen. A screen that the
  // program drew on directly (no alternate screen, no leave codes) still shows it.
  if (s.repeat_message && s.message_n > 0 && (s.alt_screen || s.leave_codes_n > 0)) {
    add_n(s.message, s.message_n);
    add("\r\n");
  }
  return n;
}

// The exit handler: only write() and tcsetattr() underneath.
void console_exit_handler() {
  CONSOLE_STATE_T& s = st();
  if (!s.taken) return;
  char buf[LEAVE_ROOM];
  size_t n = leave_bytes(buf, sizeof buf);
  s.taken = false;
  s.leave_codes_n = 0;
  console_ops().restore(buf, n);
}

}  // namespace

void append_sgr(std::string* out, uint8_t attr) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order -> ANSI order
  int fg = ansi[attr & 7], bg = ansi[(attr >> 4) & 7];
  out->append("\x1b[");
  append_number(out, (attr & 0x08 ? 90 : 30) + fg);
  out->push_back(';');
  append_number(out, (attr & 0x80 ? 100 : 40) + bg);
  out->push_back('m');
}

void render_cells(const uint8_t* cells, uint8_t* shadow, int rows, int cols, int term_rows,
                  int term_cols, int* attr, int* row, int* col, std::string* out) {
  int vr = std::min(rows, term_rows), vc = std::min(cols, term_cols);
  for (int r = 0; r < vr; ++r) {
    for (int c = 0; c < vc; ++c) {
      size_t i = (size_t(r) * size_t(cols) + size_t(c)) * 2;
      if (cells[i] == shadow[i] && cells[i + 1] == shadow[i + 1]) continue;
      // Get the cursor there: already there; the same row a few unchanged cells on in the
      // same attribute (cheaper to send them again); the next row's start after the last
      // column; or an absolute move.
      if (*row == r && *col == c) {
      } else if (*row == r && *col >= 0 && *col < c && c - *col <= 4 && *col < vc) {
        bool same = true;
        for (int k = *col; k < c && same; ++k) {
          size_t j = (size_t(r) * size_t(cols) + size_t(k)) * 2;
          same = cells[j + 1] == *attr && cells[j] >= 0x20 && cells[j] < 0x7F;
        }
        if (same) {
          for (int k = *col; k < c; ++k) {
            size_t j = (size_t(r) * size_t(cols) + size_t(k)) * 2;
            out->push_back(char(cells[j]));
          }
        } else {
          append_cup(out, r, c);
        }
      } else if (c == 0 && *row == r - 1 && *col == term_cols) {
        out->append("\r\n");
      } else if (c == 0 && *row == r - 1 && *col == 0) {
        out->push_back('\n');  // output processing is off: a line feed only goes down
      } else {
        append_cup(out, r, c);
      }
      if (cells[i + 1] != *attr) {
        append_sgr(out, cells[i + 1]);
        *attr = cells[i + 1];
      }
      // Blanks in one colour up to the row's end: erased in that colour (terminals erase
      // with the current background) when that is shorter than sending them.
      if (cells[i] == ' ') {
        int end = c, changed = 0;
        while (end < vc && cells[(size_t(r) * size_t(cols) + size_t(end)) * 2] == ' ' &&
               cells[(size_t(r) * size_t(cols) + size_t(end)) * 2 + 1] == cells[i + 1]) {
          size_t j = (size_t(r) * size_t(cols) + size_t(end)) * 2;
          changed += shadow[j] != ' ' || shadow[j + 1] != cells[i + 1];
          ++end;
        }
        if (end == vc && changed > 3) {
          out->append("\x1b[K");
          for (int k = c; k < vc; ++k) {
            size_t j = (size_t(r) * size_t(cols) + size_t(k)) * 2;
            shadow[j] = ' ';
            shadow[j + 1] = cells[i + 1];
          }
          *row = r;
          *col = c;
          break;
        }
      }
      append_cp850_utf8(out, cells[i]);
      shadow[i] = cells[i];
      shadow[i + 1] = cells[i + 1];
      *row = r;
      *col = c + 1;  // term_cols: the terminal waits to wrap
    }
  }
}

uint8_t* console_video() {
  CONSOLE_STATE_T& s = st();
  if (s.video.empty()) console_set_video_size(s.rows, s.cols);
  // A program that draws for long without waiting for a key still shows its progress.
  if (s.video_dirty && s.taken && console_ops().now_ms() - s.last_flush >= FLUSH_INTERVAL_MS)
    console_flush();
  s.video_in_use = true;
  s.video_dirty = true;
  return s.video.data();
}

int console_video_rows() { return st().rows; }

const uint8_t* console_video_peek() {
  CONSOLE_STATE_T& s = st();
  if (s.video.empty()) console_set_video_size(s.rows, s.cols);
  return s.video.data();
}

void console_set_leave_codes(const uint8_t* codes, size_t n) {
  CONSOLE_STATE_T& s = st();
  if (!codes) n = 0;
  if (n > sizeof s.leave_codes - 1) n = sizeof s.leave_codes - 1;
  if (n > 0) std::memcpy(s.leave_codes, codes, n);
  s.leave_codes_n = n;
}
int console_video_cols() { return st().cols; }

void console_set_video_size(int rows, int cols) {
  CONSOLE_STATE_T& s = st();
  s.rows = std::clamp(rows, 1, 255);
  s.cols = std::clamp(cols, 1, 255);
  blank(&s.video, s.rows * s.cols);
  s.shadow = s.video;
  s.need_clear = true;
}

void console_set_cursor(int row, int col) {
  st().want_row = row;
  st().want_col = col;
}

void console_show_cursor(int visible) { st().want_visible = visible ? 1 : 0; }

void console_invalidate() { st().need_clear = true; }

void console_flush() {
  CONSOLE_STATE_T& s = st();
  const CONSOLE_OPS_T& ops = console_ops();
  if (ops.resized()) {
    int r, c;
    if (ops.size(&r, &c) == 0) s.term_rows = r, s.term_cols = c;
    s.need_clear = true;
  }
  if (s.picture) {
    // The graphics screen: no cells, no cursor; a cleared terminal gets the picture again.
    if (s.need_clear && s.sixel == 1 && s.alt_screen) {
      s.out.append("\x1b[0m\x1b[H\x1b[2J");
      s.attr = -1;
      s.picture_forced = true;
    }
    s.need_clear = false;
    if (s.shown_visible != 0 && s.taken) {
      s.out.append("\x1b[?25l");
      s.shown_visible = 0;
    }
  } else if (s.video_in_use) {
    if (s.video.empty()) console_set_video_size(s.rows, s.cols);
    if (!s.alt_screen) {
      int r, c;
      if (ops.size(&r, &c) == 0) s.term_rows = r, s.term_cols = c;
      s.out.append("\x1b[?1049h");
      s.alt_screen = true;
      s.need_clear = true;
    }
    if (s.need_clear) {
      s.out.append("\x1b[0m\x1b[H\x1b[2J");
      s.attr = -1;
      s.row = s.col = 0;
      for (size_t i = 0; i < s.video.size(); ++i) s.shadow[i] = uint8_t(~s.video[i]);
      s.need_clear = false;
      s.video_dirty = true;
    }
    if (s.video_dirty) {
      render_cells(s.video.data(), s.shadow.data(), s.rows, s.cols, s.term_rows, s.term_cols,
                   &s.attr, &s.row, &s.col, &s.out);
      s.video_dirty = false;
    }
    int vr = std::min(s.rows, s.term_rows), vc = std::min(s.cols, s.term_cols);
    bool inside = s.want_row >= 0 && s.want_row < vr && s.want_col >= 0 && s.want_col < vc;
    int visible = s.want_visible && inside;
    if (visible && (s.row != s.want_row || s.col != s.want_col)) {
      append_cup(&s.out, s.want_row, s.want_col);
      s.row = s.want_row, s.col = s.want_col;
    }
    if (visible != s.shown_visible) {
      s.out.append(visible ? "\x1b[?25h" : "\x1b[?25l");
      s.shown_visible = visible;
    }
  }
  write_out();
}

void console_write_codes(const void* bytes, size_t n) {
  CONSOLE_STATE_T& s = st();
  if (s.video_in_use && s.video_dirty) console_flush();
  s.out.append(static_cast<const char*>(bytes), n);
  s.row = s.col = -1;  // the codes may move the cursor
  s.attr = -1;
  maybe_flush();
}

void console_write_text(const uint8_t* text, size_t n) {
  CONSOLE_STATE_T& s = st();
  if (s.video_in_use && s.video_dirty) console_flush();
  for (size_t i = 0; i < n; ++i) append_cp850_utf8(&s.out, text[i]);
  s.row = s.col = -1;
  maybe_flush();
}

void console_beep() {
  st().out.push_back('\a');
  console_flush();
}

int console_take() {
  CONSOLE_STATE_T& s = st();
  if (s.taken) return 0;
  add_exit_handler(console_exit_handler);
  int rc = console_ops().prepare();
  s.taken = true;
  s.tty = rc == 0;
  int r, c;
  if (console_ops().size(&r, &c) == 0) s.term_rows = r, s.term_cols = c;
  s.shown_visible = -1;
  return rc;
}

void console_give_back() {
  CONSOLE_STATE_T& s = st();
  if (!s.taken) {
    write_out();
    return;
  }
  console_show_graphics();  // a child started under graphics finds the picture up to date
  // A mouse request that never went out is dropped with nothing else: the terminal was
  // never touched.
  if (!s.sent && s.out == MOUSE_ON_CODES) {
    s.out.clear();
    s.mouse_on = false;
  }
  console_flush();
  char buf[LEAVE_ROOM];
  size_t n = leave_bytes(buf, sizeof buf);
  s.leave_codes_n = 0;
  s.repeat_message = false;
  s.taken = false;
  s.sent = false;
  s.alt_screen = false;
  s.mouse_on = false;
  s.need_clear = true;
  s.attr = s.row = s.col = -1;
  s.shown_visible = -1;
  console_ops().restore(buf, n);
}

void console_remember_message(const uint8_t* text, size_t n) {
  CONSOLE_STATE_T& s = st();
  if (!text) n = 0;
  if (n > MESSAGE_CHARS) n = MESSAGE_CHARS;
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\a')) --n;
  std::string utf8;
  for (size_t i = 0; i < n; ++i)
    if (text[i] != '\a') append_cp850_utf8(&utf8, text[i]);
  std::memcpy(s.message, utf8.data(), utf8.size());
  s.message_n = utf8.size();
}

void console_forget_message() { st().message_n = 0; }

void console_repeat_message_at_end() { st().repeat_message = true; }

void console_mouse_reporting(int on) {
  CONSOLE_STATE_T& s = st();
  if (bool(on) == s.mouse_on) return;
  s.mouse_on = on;
  if (!on && !s.sent && s.out == MOUSE_ON_CODES) {
    s.out.clear();  // switched off before it ever went out
    return;
  }
  s.out.append(on ? MOUSE_ON_CODES : "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
  if (s.sent) console_flush();  // otherwise it goes out with the first output
}

void console_graphics_begin(CONSOLE_PICTURE_FN picture) {
  CONSOLE_STATE_T& s = st();
  if (s.sixel < 0) {
    std::vector<int> attributes;
    s.sixel = 0;
    // Only a terminal is asked: without one no answer could come.
    if (s.taken && s.tty && input_query_device_attributes(GRAPHICS_QUERY_MS, &attributes))
      for (size_t i = 1; i < attributes.size(); ++i)
        if (attributes[i] == 4) s.sixel = 1;
  }
  s.picture = picture;
  s.picture_forced = true;
}

void console_graphics_end() {
  CONSOLE_STATE_T& s = st();
  if (!s.picture) return;
  s.picture = nullptr;
  s.need_clear = true;
  s.video_dirty = true;
  s.shown_visible = -1;
}

int console_graphics_active() { return st().picture ? 1 : 0; }
int console_sixel_capable() { return st().sixel; }

void console_show_graphics() {
  CONSOLE_STATE_T& s = st();
  if (!s.picture) return;
  GK_PICTURE_T p{};
  s.picture(&p, 0);
  if (!p.changed && !s.picture_forced) return;
  s.picture(&p, 1);
  s.picture_forced = false;
  if (s.sixel == 1) {
    if (!s.alt_screen) {
      s.out.append("\x1b[?1049h\x1b[0m\x1b[H\x1b[2J");
      s.alt_screen = true;
    }
    console_flush();
    // Sixel display mode on for the image: it stands at the top-left cell and never scrolls
    // the screen, also when it is taller than the terminal.
    s.out.append("\x1b[H\x1b[?80h");
    append_sixel(&s.out, p);
    s.out.append("\x1b[?80l");
    s.row = s.col = -1;
    write_out();
  } else {
    console_flush();
    write_picture_file(p);
  }
}

void console_reset() {
  CONSOLE_STATE_T& s = st();
  s = CONSOLE_STATE_T{};
  console_set_video_size(25, 80);
}

}  // namespace qx::plat
