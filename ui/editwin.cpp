// WORD_HANDLER: the messages of edit windows (class 4, TRACE and CLIP through their own
// handlers, and every program class built on them), one row each. A row that answers no
// value ends with the repaint of the window; what no row answers goes to the default handler,
// as does every message to an edit window that has no editor record.
#include <algorithm>
#include <cstring>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "ui/dispstk.h"
#include "ui/editmsg.h"
#include "ui/editwin.h"
#include "ui/edittext.h"
#include "ui/handlers.h"
#include "ui/keepwin.h"
#include "ui/msgrows.h"
#include "ui/msgutil.h"
#include "ui/scroll.h"
#include "ui/ui_class.h"

namespace qx {

namespace {

using EDIT_ANSWER = MsgValue (*)(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2);

// The copy of a line that message 17 answers, shared by every edit window.
char* line_copy = nullptr;

MsgValue zero() { return mv_int(0); }
// CURRENT_LINE stands for the cursor's line. Other numbers pass through unchecked, so callers test
// the range themselves.
int line_arg(const EDITOR_T* e, MsgValue a) {
  int n = mv_long(a);
  return n == CURRENT_LINE ? e->cur_line : n;
}
// Stores through an out-address of either width.
void store_out(MsgValue v, int value) {
  if (!mv_store_word(v, value)) mv_store_byte(v, value);
}
// Only valid for an object whose class kind is KIND_EDIT, which editor_of checks before it reads
// the record.
EDIT_T* record(OBJECT_T* o) { return reinterpret_cast<EDIT_T*>(o); }

// Message 11: a1 rows and a2 columns of text, each at least 1. The rows leave out the status line,
// which gets a row of its own in the text window.
MsgValue size(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  int rows = std::max(1, mv_long(a1)), cols = std::max(1, mv_long(a2));
  e->wind.last_row = int16_t(rows - 1);
  e->wind.cols = int16_t(cols);
  // The messages below can destroy the object or give it another editor, so id and e are compared
  // again after them before e is touched.
  int id = o->id;
  OBJECT_T* bar = owner_scroll_bar(o);
  if (bar) send_ints(bar, 219);
  if (!still_alive(o, id) || editor_of(o) != e) return zero();
  if (TEXT_WINDOW_T* w = o->window) {
    int flags = textwin_flags(w);
    textwin_set_flags(w, flags | TW_HELD);
    // With bit 0 of status_mode set, 10 text rows need a text window of 11; edit_paint writes the
    // status line at last_row + 1. The window is held during the change and gets its old flags
    // back.
    resize_text_window(w, rows + (e->status_mode & 1), cols);
    textwin_set_flags(w, flags);
    // The bar is looked up again before each use, since the messages in between may have changed
    // it.
    if ((bar = owner_scroll_bar(o))) {
      send_ints(bar, 221);
      if ((bar = owner_scroll_bar(o))) send_ints(bar, 220, 1);
    }
    if (!still_alive(o, id) || editor_of(o) != e) return zero();
  }
  edit_goto(e, e->cur_line, e->cur_col);
  // edit_construct leaves line_limit at 0, so the first sizing takes the line width from the
  // window: 80 columns give limit 79. Later sizings leave a limit that is set alone.
  if (e->line_limit == 0) edit_set_line_limit(e, cols - 1);
  e->redraw |= RD_ALL | RD_STATUS;
  return zero();
}

MsgValue sizes(OBJECT_T*, EDITOR_T* e, int, MsgValue, MsgValue) {
  return mv_int(pack_words(edit_rows(e), edit_cols(e)));
}

MsgValue get_line(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue) {
  int n = line_arg(e, a1);
  // What was typed into the line buffer must reach the line array first, or stored_text would give
  // the old text of the current line.
  edit_store_line(e, e->cur_line);
  int len = 0, hard = 0;
  // A line outside 0..max_line reads as empty, as does one after the last stored line. The length
  // leaves out the CR of a hard line end.
  const char* t = n < 0 || n > e->max_line ? "" : stored_text(e, n, &len, &hard);
  // The answer of the previous message 17 is freed here, whichever window gave it, so a caller
  // must use or copy the text before the next one.
  mem_free(&line_copy);
  if (!mem_alloc(&line_copy, size_t(len) + 3)) return mv_text("");
  std::memcpy(line_copy, t, size_t(len));
  line_copy[len] = 0;
  edit_fetch_line(e, e->cur_line);
  return mv_text(line_copy);
}

MsgValue set_line(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  int n = line_arg(e, a1);
  if (n < 0 || n > e->max_line) return zero();
  const char* t = mv_string(a2);
  // The text is cut to the line width: with line_limit 79 at most 80 characters are kept.
  int len = std::min<int>(int(std::strlen(t)), e->line_limit + 1);
  edit_store_line(e, e->cur_line);
  int old_len = 0, hard = 1;
  // An existing line keeps its hard or soft end; a line that does not exist yet comes back as
  // hard. edit_put_line fills a gap before n with empty hard-ended lines.
  stored_text(e, n, &old_len, &hard);
  edit_put_line(e, n, t, len, hard);
  // Reloads the line buffer, which would otherwise still hold the old text when n is the cursor's
  // line.
  edit_fetch_line(e, e->cur_line);
  e->redraw |= RD_ALL;
  return zero();
}

// Does nothing itself, but its table row answers no value, so WORD_HANDLER repaints the window
// after it.
MsgValue nothing(OBJECT_T*, EDITOR_T*, int, MsgValue, MsgValue) { return zero(); }

MsgValue clear(OBJECT_T*, EDITOR_T* e, int, MsgValue, MsgValue) {
  edit_clear_text(e);
  return zero();
}

// a1 of 0 pages up, any other value down. a2 is the number of lines; 0 means a window less one, so
// 20 rows move by 19 and one line stays in view.
MsgValue page(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  int n = mv_long(a2) == 0 ? edit_rows(e) - 1 : mv_long(a2);
  if (mv_long(a1) == 0) page_up(e, n);
  else page_down(e, n);
  return zero();
}

MsgValue scroll_step(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue) {
  // Kept from 1 to 32767, so the step is never zero and fits the 16-bit field.
  e->hscroll = int16_t(std::clamp(mv_long(a1), 1, 32767));
  return zero();
}

// 72-81, 85-88 and 237: cursor moves, each ending with the block refresh.
MsgValue move(OBJECT_T*, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  // The line before the move; block_refresh needs it after the cursor has moved.
  int from = e->cur_line, len = 0, hard = 0;
  switch (m) {
    case 72: cursor_up(e); break;
    case 73: cursor_down(e); break;
    case 74: cursor_right(e); break;
    case 75: cursor_left(e); break;
    case 76: edit_goto(e, 0, 0); break;
    case 77: {
      int last = std::max<int>(e->last_line, 0);
      // Stored first, so that the length of the last line is right even when it is the one being
      // edited.
      edit_store_line(e, e->cur_line);
      stored_text(e, last, &len, &hard);
      edit_goto(e, last, len);
      break;
    }
    case 78: edit_goto(e, e->top_line, 0); break;
    case 79: {
      int last = e->top_line + edit_rows(e) - 1;
      line_text(e, last, &len, &hard);
      edit_goto(e, last, len);
      break;
    }
    case 80: edit_goto(e, e->cur_line, 0); break;
    case 81: edit_goto(e, e->cur_line, e->buf_len); break;
    case 85: edit_goto(e, mv_long(a1), 0); break;
    case 86: edit_goto(e, mv_long(a1), mv_long(a2)); break;
    case 87: edit_goto(e, e->cur_line + mv_long(a1), e->cur_col + mv_long(a2)); break;
    case 88: set_mark(e); break;
    default: clear_mark(e); break;  // 237
  }
  block_refresh(e, from);
  return zero();
}

MsgValue pages(OBJECT_T*, EDITOR_T* e, int m, MsgValue, MsgValue) {
  if (m == 82) page_up(e, edit_rows(e) - 1);
  else page_down(e, edit_rows(e) - 1);
  return zero();
}

MsgValue mode_bit(OBJECT_T*, EDITOR_T* e, int m, MsgValue a1, MsgValue) {
  // Each row pairs the message that sets a bit with the one that reads it.
  struct { int set, get; uint8_t bit; } rows[] = {
      {84, 151, EM_INSERT}, {101, 100, EM_MODIFIED}, {126, 125, EM_NOTIFY}};
  for (auto r : rows) {
    if (m == r.get) {
      // EM_MODIFIED is set when a line goes into the array, so a pending change of the line buffer
      // is stored before the bit is read.
      if (m == 100) edit_store_line(e, e->cur_line);
      return mv_int((e->mode & r.bit) != 0);
    }
    if (m != r.set) continue;
    // Only the lowest bit of a1 counts: 1 sets, 0 and 2 clear.
    e->mode = uint8_t((mv_long(a1) & 1) ? e->mode | r.bit : e->mode & ~r.bit);
    e->redraw |= RD_STATUS;
  }
  return zero();
}

MsgValue insert_text(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue) {
  const char* t = mv_string(a1);
  int id = o->id;
  // Each character goes through type_char as if typed, so a line feed is not turned into Enter as
  // edit_read_channel does. The cast keeps codes above 127 positive. The loop ends when typing has
  // cost the object its editor.
  for (; *t && still_alive(o, id) && editor_of(o) == e; ++t) type_char(o, e, uint8_t(*t));
  return zero();
}

MsgValue deletion(OBJECT_T*, EDITOR_T* e, int m, MsgValue, MsgValue) {
  if (m == 93) {
    edit_delete_char(e);
  } else if (m == 95) {
    edit_delete_to_end(e);
  } else {  // 94: the next line becomes current
    edit_store_line(e, e->cur_line);
    // A cursor below the last line has nothing to delete. Otherwise the following lines move up
    // one, so the fetch of the same number loads the next line, or an empty one at the end of the
    // text.
    if (e->cur_line <= e->last_line) edit_delete_line(e, e->cur_line);
    edit_fetch_line(e, e->cur_line);
    e->redraw |= RD_BELOW;
  }
  return zero();
}

MsgValue search(OBJECT_T*, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  // Skip 1 starts the search one column after the cursor, so a repeated search does not find the
  // match it stands on again.
  if (m == 96) return mv_int(edit_search(e, mv_string(a1), 1));
  return mv_int(edit_replace(e, mv_string(a1), mv_string(a2)));
}

MsgValue print(OBJECT_T* o, EDITOR_T*, int, MsgValue, MsgValue) {
  // Goes out through edit_write_channel; a2 of 0 opens the channel for output instead of append.
  send_message(o, 141, mv_text("lst:"), mv_int(0));
  return zero();
}

MsgValue values(OBJECT_T*, EDITOR_T* e, int m, MsgValue, MsgValue) {
  switch (m) {
    case 99: return mv_int(pack_words(e->mark_line, e->mark_col));
    // Storing first lets a line just typed below the last one count. The index -1 of an empty text
    // gives 0.
    case 103: edit_store_line(e, e->cur_line); return mv_int(e->last_line + 1);
    case 108: return mv_int(block_mode(e));
    case 132: return mv_int(pack_words(e->top_line, e->left_col));
    case 133: return mv_int(pack_words(e->cur_line, e->cur_col));
    // line_limit is the largest column, so the width is one more: limit 79 answers 80. Message 269
    // does the same with max_line.
    case 167: return mv_int(e->line_limit + 1);
    // edit_key asks this before an edit while key notification is on, and a nonzero answer drops
    // the key. So the key is refused unless another handler answers 0.
    case 201: return mv_int(1);
    case 212: return mv_int(e->status_mode);
    case 244: return mv_int(e->out_margin >> 7);
    case 246: return mv_int(e->out_margin & OM_BLANKS);
    case 269: return mv_int(e->max_line + 1);
    case 337: return mv_int(EDIT_RECORD_SIZE);
    // edit_paint sends 446 with the status text when bit 0 of status_mode is clear; here the text
    // is ignored.
    default: return zero();  // 446
  }
}

MsgValue settings(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  int v = mv_long(a1);
  switch (m) {
    case 102: edit_set_line_limit(e, v - 1); break;
    case 104:
      e->status_mode = uint8_t(v & 3);
      // Sends the unchanged size again, so that size adds or removes the status row of the text
      // window.
      send_ints(o, 11, edit_rows(e), edit_cols(e));
      break;
    case 107: e->mode = uint8_t((e->mode & ~EM_BLOCK) | (v & 3)); break;
    // The margin's blanks and its every-line flag share one byte, so this message and 247 each
    // keep the other's part.
    case 245: e->out_margin = uint8_t((e->out_margin & OM_BLANKS) | (v ? OM_EVERY_LINE : 0)); break;
    case 247: e->out_margin = uint8_t((e->out_margin & OM_EVERY_LINE) | (v & OM_BLANKS)); break;
    // a1 is a number of lines and max_line an index: 100 gives 99, and 1 or less gives 0, a single
    // line.
    case 268: e->max_line = int16_t(std::clamp(v - 1, 0, int(MAX_LINE_INDEX))); break;
    case 273:
      e->attr = uint8_t(v);
      e->block_attr = uint8_t(mv_long(a2));
      e->redraw |= RD_ALL;
      break;
    default: break;
  }
  return zero();
}

MsgValue name(OBJECT_T*, EDITOR_T* e, int m, MsgValue a1, MsgValue) {
  if (m == 110) return mv_text(e->wind.name ? e->wind.name : "");
  char* copy = nullptr;
  // The copy is made before the old name is freed, so a1 may be the very text that message 110
  // answered.
  if (!mem_strdup(&copy, mv_string(a1)))
    internal_error("editwin : 478 ( ( ( EDIT_T * ) object )->edit->wind.name != 0L )");
  mem_free(&e->wind.name);
  e->wind.name = copy;
  e->redraw |= RD_STATUS;
  return zero();
}

MsgValue with_scroll_bar(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  int id = o->id;
  OBJECT_T* bar = find_scroll_bar(o);
  if (!still_alive(o, id) || editor_of(o) != e) return zero();
  if (m == 130) {
    if (bar) send_ints(bar, 29, mv_long(a1));
    return zero();
  }
  return default_message_handler(o, m, a1, a2);  // 117
}

MsgValue scroll_to(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  edit_goto(e, mv_long(a1), mv_long(a2));
  // Taken from the cursor, not from a1 and a2, so the corner follows whatever place edit_goto
  // settled on.
  e->top_line = e->cur_line;
  e->left_col = e->cur_col;
  e->redraw |= RD_ALL;
  return zero();
}

// 207 and 214: the default handler, then the same message to the scroll bar.
MsgValue and_scroll_bar(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  int id = o->id;
  MsgValue r = default_message_handler(o, m, a1, a2);
  // The default handler may have ended the object or its editor; its answer is still passed on,
  // but e is not touched.
  if (!still_alive(o, id) || editor_of(o) != e) return r;
  if (OBJECT_T* bar = owner_scroll_bar(o)) send_message(bar, m, a1, a2);
  if (m == 207) e->redraw |= RD_ALL;
  return r;
}

MsgValue key_wait(OBJECT_T* o, EDITOR_T* e, int, MsgValue, MsgValue) {
  // Moves the cursor of the text window without a repaint. A cursor above or left of the visible
  // part is put at row or column 0.
  if (o->window && (o->flags_b & FB_SHOWN))
    textwin_set_cursor(o->window, std::max(0, e->cur_line - e->top_line), std::max(0, e->cur_col - e->left_col));
  return zero();
}

MsgValue destroy(OBJECT_T* o, EDITOR_T* e, int m, MsgValue a1, MsgValue a2) {
  if (mv_long(a1) && o->window) textwin_set_flags(o->window, textwin_flags(o->window) | TW_HELD);
  // edit_repaint does nothing without this bit, so no later step can paint from a text that is
  // being freed.
  o->flags_b &= uint8_t(~FB_SHOWN);
  e->scroll_bar = nullptr;
  edit_clear_text(e);
  edit_free_text(e);
  // The editor record ends here; e must not be used below. The shared line copy goes too, which
  // ends the last answer of message 17 from any edit window.
  mem_free(&record(o)->edit);
  mem_free(&line_copy);
  return default_message_handler(o, m, a1, a2);
}

MsgValue show(OBJECT_T* o, EDITOR_T* e, int, MsgValue a1, MsgValue) {
  int how = mv_long(a1), id = o->id;
  // Only a1 of 1 opens a text window, and only when there is none. The extra row is for the status
  // line.
  if (how == 1 && !o->window) {
    KEEP_TEXT_WINDOW_T keep;
    o->window = open_text_window(e->wind.row, e->wind.col, edit_rows(e) + (e->status_mode & 1),
                                 edit_cols(e), e->attr, 0);
  }
  // An object not marked as shown may have its window opened above, but nothing is painted yet.
  if (!o->window || !(o->flags_b & FB_SHOWN)) return zero();
  OBJECT_T* bar = find_scroll_bar(o);
  if (!still_alive(o, id) || editor_of(o) != e) return zero();
  // edit_paint reports the top line to this bar by message 208, so it is set before the repaint;
  // the bar gets its own 220 after that.
  e->scroll_bar = bar;
  e->redraw |= RD_ALL | RD_STATUS;
  edit_repaint(o);
  if (bar && still_alive(o, id)) send_ints(bar, 220, how);
  return zero();
}

MsgValue remove(OBJECT_T* o, EDITOR_T*, int, MsgValue, MsgValue) {
  int id = o->id;
  if (OBJECT_T* bar = owner_scroll_bar(o)) send_ints(bar, 221);
  if (!still_alive(o, id)) return zero();
  if (o->window) close_text_window(o->window);
  // size, show and edit_repaint test this pointer; cleared, it lets a later message 220 open a new
  // window.
  o->window = nullptr;
  return zero();
}

MsgValue colours(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  store_out(a1, e->attr);
  store_out(a2, e->block_attr);
  return zero();
}

// Gives the row of the text and the column just right of it: column 5 with 40 columns gives 45.
// The answer is last_row - 1, so 18 for 20 rows.
MsgValue bar_place(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  store_out(a1, e->wind.row & 0xFF);
  store_out(a2, (e->wind.col + e->wind.cols) & 0xFF);
  return mv_int(e->wind.last_row - 1);
}

MsgValue place(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  store_out(a1, e->wind.row);
  store_out(a2, e->wind.col);
  return zero();
}

MsgValue move_by(OBJECT_T*, EDITOR_T* e, int, MsgValue a1, MsgValue a2) {
  // Changes the record only; show uses this place when it opens a text window.
  e->wind.row = int16_t(e->wind.row + mv_long(a1));
  e->wind.col = int16_t(e->wind.col + mv_long(a2));
  return zero();
}

MsgValue choose_scroll_bar(OBJECT_T* o, EDITOR_T*, int, MsgValue a1, MsgValue) {
  set_scroll_bar(o, mv_long(a1));
  return zero();
}

struct EDIT_ROW_T {
  int message;
  EDIT_ANSWER answer;
  bool answers;  // answers a value: no repaint
};
// The order of the rows is free, since ROW_INDEX_T looks them up by number. A message belongs in
// one row only, as a later row would replace an earlier one, and its number must not exceed
// LAST_BUILTIN_MESSAGE.
const EDIT_ROW_T edit_rows_table[] = {
    {11, size, false}, {12, sizes, true}, {17, get_line, true}, {18, set_line, false},
    {49, nothing, false}, {55, edit_key, false}, {59, clear, false}, {68, page, false},
    {71, scroll_step, false},
    {72, move, false}, {73, move, false}, {74, move, false}, {75, move, false},
    {76, move, false}, {77, move, false}, {78, move, false}, {79, move, false},
    {80, move, false}, {81, move, false}, {82, pages, false}, {83, pages, false},
    {84, mode_bit, false}, {85, move, false}, {86, move, false}, {87, move, false},
    {88, move, false}, {89, edit_copy_message, false}, {90, edit_copy_message, false},
    {91, edit_copy_message, false}, {92, insert_text, false}, {93, deletion, false},
    {94, deletion, false}, {95, deletion, false}, {96, search, true}, {97, search, true},
    {98, print, false}, {99, values, true}, {100, mode_bit, true}, {101, mode_bit, false},
    {102, settings, false}, {103, values, true}, {104, settings, false},
    {107, settings, false}, {108, values, true}, {109, name, false}, {110, name, true},
    {117, with_scroll_bar, false}, {125, mode_bit, true}, {126, mode_bit, false},
    {130, with_scroll_bar, false}, {131, scroll_to, false}, {132, values, true},
    {133, values, true}, {140, edit_read_channel, false}, {141, edit_write_channel, false},
    {151, mode_bit, true}, {167, values, true}, {201, values, true}, {204, destroy, false},
    {206, edit_hit_test, true}, {207, and_scroll_bar, false}, {212, values, true},
    {213, key_wait, true}, {214, and_scroll_bar, false}, {220, show, false},
    {221, remove, false}, {222, colours, false}, {223, bar_place, true}, {224, place, false},
    {225, move_by, false}, {226, edit_channel_argument, false},
    {227, edit_channel_argument, false}, {237, move, false}, {243, choose_scroll_bar, false},
    {244, values, true}, {245, settings, false}, {246, values, true}, {247, settings, false},
    {259, edit_mouse, false}, {262, edit_mouse, false}, {268, settings, false},
    {269, values, true}, {273, settings, false}, {337, values, true}, {446, values, true},
};

// Turns the table into an array indexed by message number, so a lookup takes one step. A null
// entry, or a number out of range, means the default handler.
struct ROW_INDEX_T {
  const EDIT_ROW_T* row[LAST_BUILTIN_MESSAGE + 1] = {};
  ROW_INDEX_T() {
    for (const EDIT_ROW_T& r : edit_rows_table) row[r.message] = &r;
  }
  const EDIT_ROW_T* find(int m) const { return m >= 0 && m <= LAST_BUILTIN_MESSAGE ? row[m] : nullptr; }
};

}  // namespace

// Null for no object, an unknown class or a class of another kind. The handlers also compare the
// answer with the e they were given, to notice that a message they sent took the editor away.
EDITOR_T* editor_of(OBJECT_T* o) {
  if (!o) return nullptr;
  const CLASS_T* c = class_record(o->cls);
  if (!c || class_kind(*c) != KIND_EDIT) return nullptr;
  return record(o)->edit;
}

// Message 219: builds the editor record with one free line slot, no stored lines and an empty line
// buffer, then lets the default handler go on. Without memory for the record itself it answers 0
// and the object stays without an editor.
MsgValue edit_construct(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  EDITOR_T* e = nullptr;
  if (!mem_alloc(&e, sizeof(EDITOR_T))) return zero();
  // The zeros matter: line_limit 0 is how size recognizes the first sizing.
  std::memset(static_cast<void*>(e), 0, sizeof(EDITOR_T));
  if (!mem_strdup(&e->wind.name, o->label ? o->label : ""))
    internal_error("editwin : 377 ( ( ( EDIT_T *)object)->edit->wind.name != 0L )");
  if (!mem_alloc(&e->lines, sizeof(char*)))
    internal_error("editwin : 380 ( ( ( EDIT_T * )object )->edit->lines != 0L )");
  if (!mem_alloc(&e->bufr, FIRST_BUFFER_SIZE))
    internal_error("editwin : 383 ( ( ( EDIT_T * )object )->edit->bufr != 0L )");
  e->lines[0] = nullptr;
  e->line_room = 1;
  e->bufr[0] = 0;
  e->bufr_size = FIRST_BUFFER_SIZE;
  e->last_line = -1;
  e->max_line = MAX_LINE_INDEX;
  e->hscroll = int16_t(std::max<int>(ui_settings.edit_initial_option, 1));
  e->mark_line = e->end_line = NO_MARK;
  e->redraw = RD_ALL;
  // One row by one column until message 11 brings the real size.
  e->wind.last_row = 0;
  e->wind.cols = 1;
  o->image = 0;
  o->flags_b |= FB_NO_IMAGE;
  // Attached only when its name, line array and buffer exist, so editor_of never gives out this
  // record half built.
  record(o)->edit = e;
  edit_fetch_line(e, 0);
  return default_message_handler(o, m, a1, a2);
}

// Finds the row of the message, runs its answer and repaints when the row gives no value.
MsgValue WORD_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  static const ROW_INDEX_T rows;
  // Answered before the object is looked at, so the record size can be asked without an object.
  if (m == 337) return mv_int(EDIT_RECORD_SIZE);
  const CLASS_T* c = o ? class_record(o->cls) : nullptr;
  // Construction comes before editor_of, because the object has no editor yet and would fall
  // through to the default handler.
  if (m == 219 && c && class_kind(*c) == KIND_EDIT) return edit_construct(o, m, a1, a2);
  EDITOR_T* e = editor_of(o);
  const EDIT_ROW_T* row = e ? rows.find(m) : nullptr;
  if (!row) return default_message_handler(o, m, a1, a2);
  // Saved before the call, since the row may destroy the object, as message 204 can; o is then not
  // repainted.
  int id = o->id;
  MsgValue r = row->answer(o, e, m, a1, a2);
  if (!row->answers && still_alive(o, id)) edit_repaint(o);
  return r;
}

}  // namespace qx
