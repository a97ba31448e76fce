// Edit windows (WORD, and TRACE and CLIP built on it): the object record, the editor record
// that holds the text as a list of lines with the current line in a line buffer, and the
// operations that the handler, the keyboard, the painting and the text editing share: line
// fetch and store, goto, the cursor rules and the block refresh.
#pragma once
#include <cstdint>

#include "ui/object.h"

namespace qx {

// The window part of the editor record.
struct EDIT_WIND_T {
  char* name;         // title on the status line and default channel name
  int16_t row, col;   // screen place of the window
  int16_t last_row;   // text rows - 1
  int16_t cols;       // text columns
};

struct EDITOR_T {
  int16_t last_line;          // index of the last stored line, -1 while none is stored
  int16_t max_line;           // highest line index the text may reach
  int16_t cur_line, cur_col;
  int16_t mark_line, mark_col;  // NO_MARK = no mark
  int16_t end_line, end_col;    // fixed block end; NO_MARK = the cursor is the block end
  uint8_t out_margin;   // bits 0-6 blanks before each written line; bit 7 every line ends
  uint8_t mode;         // EM_ bits
  uint8_t status_mode;  // 0 none, 1 an extra bottom row, 2 message 446
  EDIT_WIND_T wind;
  int16_t top_line, left_col;
  int16_t hscroll;      // horizontal scroll step
  int16_t line_limit;   // largest column of a line; the line width is line_limit + 1
  uint16_t redraw;      // RD_ bits
  uint8_t attr, block_attr;
  char** lines;         // one heap string per stored line; a hard line end is a final CR
  char* bufr;           // the current line, without its CR
  OBJECT_T* scroll_bar;
  int16_t buf_len;
  int16_t hard_end;     // 1 when the current line has a hard line end
  int32_t line_room;    // pointers the line array has room for
  int32_t bufr_size;    // bytes of the line buffer
};

struct EDIT_T {
  OBJECT_T base;
  EDITOR_T* edit;
};

// The record size an edit window answers to 337.
constexpr int EDIT_RECORD_SIZE = 44;

constexpr int16_t NO_MARK = 32766;
constexpr int CURRENT_LINE = -99;
constexpr int16_t MAX_LINE_INDEX = 32766;
// The line array is one block of at most 65,408 bytes of 4-byte pointers, so a text holds at
// most this many lines whatever max_line says.
constexpr int LINE_CAP = 16352;
// The widest line: paragraphs are re-joined in a work buffer of this size.
constexpr int MAX_LINE_WIDTH = 1024;
constexpr int FIRST_BUFFER_SIZE = 256;

// Mode bits.
enum : uint8_t {
  EM_BLOCK = 0x03,      // 0 character block, 1 column block, 2 line block
  EM_NOTIFY = 0x04,     // message 201 is asked before an editing key
  EM_INSERT = 0x08,     // clear = overwrite
  EM_MODIFIED = 0x40,
  EM_CHANGED = 0x80,    // the line buffer differs from the stored line
};
enum : int { BLOCK_CHARS = 0, BLOCK_COLUMNS = 1, BLOCK_LINES = 2 };

// Redraw bits: what the next paint draws.
enum : uint16_t {
  RD_STATUS = 0x01,  // status line and cursor
  RD_CHAR = 0x02,    // the character at the cursor
  RD_LINE = 0x04,    // the current line
  RD_BELOW = 0x08,   // the current line down to the bottom row
  RD_ALL = 0x10,     // the whole window
};

enum : uint8_t { OM_BLANKS = 0x7F, OM_EVERY_LINE = 0x80 };

// The editor record of an edit window, null when the object is no edit window or has none
// (its construction failed, or it was destroyed).
EDITOR_T* editor_of(OBJECT_T* object);

inline int edit_rows(const EDITOR_T* e) { return e->wind.last_row + 1; }
inline int edit_cols(const EDITOR_T* e) { return e->wind.cols; }
inline int block_mode(const EDITOR_T* e) { return e->mode & EM_BLOCK; }
inline bool has_mark(const EDITOR_T* e) { return e->mark_line != NO_MARK; }
inline bool insert_mode(const EDITOR_T* e) { return (e->mode & EM_INSERT) != 0; }
inline void set_changed(EDITOR_T* e) { e->mode |= EM_CHANGED | EM_MODIFIED; }

// ---- lines (ui/editline.cpp) ----

// Line n as it stands: the line buffer for the current line, a stored line, or an empty line
// with a hard line end beyond the last; its length without the CR and its hard line end.
const char* line_text(const EDITOR_T* e, int n, int* length, int* hard);
// The same for the stored line n, whatever the line buffer holds.
const char* stored_text(const EDITOR_T* e, int n, int* length, int* hard);
// Makes line n current: its text into the line buffer (grown when the line is longer than it),
// buf_len, hard_end; the buffer-changed bit cleared.
void edit_fetch_line(EDITOR_T* e, int n);
// Stores the line buffer as line n when it changed. 0 when the line could not be stored (error
// 10; the stored line keeps its old text), else 1.
int edit_store_line(EDITOR_T* e, int n);
// Line n becomes `text` (len characters) with or without a hard line end; lines beyond the
// last are created first as empty hard-ended lines. 0 on failure (error 10), nothing changed.
int edit_put_line(EDITOR_T* e, int n, const char* text, int len, int hard);
// A new line at index `at` (at most last_line + 1), the lines from there moving down. 0 on
// failure (error 10), nothing changed.
int edit_insert_line(EDITOR_T* e, int at, const char* text, int len, int hard);
// Removes stored line n, the lines below moving up.
void edit_delete_line(EDITOR_T* e, int n);
// Every stored line freed; cursor, top and left at 0, line 0 fetched, no mark, modified bit
// cleared, whole window to redraw.
void edit_clear_text(EDITOR_T* e);
// The line buffer holds at least `chars` characters and a NUL; 0 when it cannot grow.
int edit_buffer_room(EDITOR_T* e, int chars);
// Frees the lines, the line array, the line buffer and the name.
void edit_free_text(EDITOR_T* e);

// ---- cursor (ui/editcur.cpp) ----

// goto: refused beyond max_line; the current line stored, the position clamped (column to
// 0..line_limit), the window scrolled to show it, the line fetched, the status line marked.
void edit_goto(EDITOR_T* e, int line, int col);
// Appends blanks until the cursor stands on a character.
void edit_pad(EDITOR_T* e);
void cursor_right(EDITOR_T* e);
// 1 when the cursor moved.
int cursor_left(EDITOR_T* e);
void cursor_up(EDITOR_T* e);
void cursor_down(EDITOR_T* e);
void page_up(EDITOR_T* e, int n);
void page_down(EDITOR_T* e, int n);
// The end of a cursor move: a line block moves to the current line; with a mark the window
// is redrawn (whole when the line changed since `from_line`, else from the current line).
void block_refresh(EDITOR_T* e, int from_line);
// The mark at the cursor, the cursor the block end; clear_mark: no mark.
void set_mark(EDITOR_T* e);
void clear_mark(EDITOR_T* e);
// The column after the last non-blank character of line n (0 for an empty or blank line).
int line_end_column(const EDITOR_T* e, int n);
// Keeps the cursor's column visible after typing.
void keep_column_visible(EDITOR_T* e);
// One character put at the cursor as typed (no key notification): a full last line beeps
// (message 48 to `object`); else the character, painted when the window is shown, and a
// cursor-right step.
void type_char(OBJECT_T* object, EDITOR_T* e, int c);

// ---- painting (ui/editpnt.cpp) ----

// Paints what `redraw` asks into the current text window (the object's), then the status
// line, the hardware cursor; redraw is cleared.
void edit_paint(OBJECT_T* object, EDITOR_T* e);
// The status text as composed for a window of `t` = columns + 1 (+ 1 with a scroll bar).
void edit_status_text(const EDITOR_T* e, int t, char* out, int size);
// The repaint that ends a message: when the object's window exists and it is shown.
void edit_repaint(OBJECT_T* object);

}  // namespace qx
