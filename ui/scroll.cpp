// SCROLL_HANDLER: the scroll bar's construction from its owner's answer to 223, its drawing,
// hit tests on its arrows, page moves of its owner on a release, its offset and colours; and
// how an owner finds, makes or takes its bar.
#include "ui/scroll.h"

#include <algorithm>
#include <cstring>

#include "lib/mouse.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "ui/children.h"
#include "ui/defmsg.h"
#include "ui/dispstk.h"
#include "ui/editwin.h"
#include "ui/handlers.h"
#include "ui/item.h"
#include "ui/keepwin.h"
#include "ui/msgutil.h"
#include "ui/uiops.h"

namespace qx {

namespace {

// Answers a bar's messages by looking them up in scroll_rows, with default_message_handler taking
// the rest, and ties a bar to the menu or editor record of its owner. Place, height, markers and
// colours stay in the bar's record, while its text window comes into being in draw and goes in
// close, so the record can change with no window open. A message sent to the owner or to the bar
// itself may run code that destroys the bar; the methods that go on to use it therefore save its
// id first and test still_alive afterwards.
constexpr int UNCHANGED = 3;
constexpr int SHOW = 1;
constexpr char BAR_SUFFIX[] = ".SCROLL_BAR";

SCROLL_OBJECT_T* bar_of(OBJECT_T* o) { return reinterpret_cast<SCROLL_OBJECT_T*>(o); }
OBJECT_T* owner_of(OBJECT_T* o) { return o->parent ? o->parent : null_object(); }

void put_cell(TEXT_WINDOW_T* w, int row, int c, int colour) {
  uint8_t ch = uint8_t(c);
  textwin_set_attribute(w, colour);
  textwin_set_cursor(w, row, 0);
  textwin_write(w, &ch, 1);
}

// The window has two rows more than the track: height 3 gives rows 0 to 4, with arrows in rows 0
// and 4 and track in 1 to 3. Height 0 still draws the two arrows, and a negative height draws
// nothing. An arrow with nothing more on its side becomes a blank.
MsgValue draw(OBJECT_T* self, int how) {
  SCROLL_OBJECT_T* s = bar_of(self);
  if ((self->flags_a & FA_NO_AUTO_DISPLAY) || s->height < 0) return mv_int(0);
  KEEP_TEXT_WINDOW_T keep;
  if (!self->window) {
    // A window is opened for SHOW alone; other values, such as the 2 from repaint, refresh a bar
    // that is already open and leave a closed one closed.
    if (how != SHOW) return mv_int(0);
    self->window = open_text_window(s->row, s->column, s->height + 2, 1, s->arrow_colour, 0);
    if (!self->window) return mv_int(0);
  }
  TEXT_WINDOW_T* w = self->window;
  put_cell(w, 0, s->more_before ? ui_settings.scroll_up_char : ' ', s->arrow_colour);
  for (int r = 1; r <= s->height; ++r) put_cell(w, r, ui_settings.scroll_track_char, s->track_colour);
  put_cell(w, s->height + 1, s->more_after ? ui_settings.scroll_down_char : ' ', s->arrow_colour);
  textwin_set_attribute(w, s->arrow_colour);
  if (self->flags_b & FB_SHOWN) textwin_flush(w);
  return mv_int(0);
}

// The default handler runs first and may destroy the bar. The bar is then painted or closed only
// when its owner is on the display stack.
MsgValue visibility(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  int id = self->id;
  MsgValue r = default_message_handler(self, m, a1, a2);
  if (!still_alive(self, id)) return r;
  if (display_stack_index(owner_of(self)->id) >= 0) send_ints(self, mv_long(a1) ? 220 : 221, SHOW);
  return r;
}

MsgValue repaint(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (owner_of(self)->focus_node) draw(self, 2);
  return mv_int(0);
}

MsgValue paint(OBJECT_T* self, int, MsgValue a1, MsgValue) { return draw(self, mv_long(a1)); }

MsgValue close(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (self->window) close_text_window(self->window);
  self->window = nullptr;
  return mv_int(0);
}

// 143 reads the offset and 142 sets it. The column already contains the old offset, so the
// difference is added: column 41 at offset 1 becomes 43 when the offset is set to 3.
MsgValue offset(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  SCROLL_OBJECT_T* s = bar_of(self);
  if (m == 143) return mv_int(s->offset);
  int id = self->id;
  bool shown = self->window != nullptr;
  // An open window keeps the column it was opened with, so the bar is hidden before the column
  // changes and shown again after it.
  if (shown) send_ints(self, 29, 0);
  if (!still_alive(self, id)) return mv_int(0);
  int to = mv_long(a1);
  s->column = uint8_t(std::clamp(s->column + to - s->offset, 0, 255));
  s->offset = uint8_t(to);
  if (shown) send_ints(self, 29, 1);
  return mv_int(0);
}

// The owner gets 243 with 0, which makes it let go of the bar, before the default handler destroys
// the object. The owner's answer may itself end the bar, hence the check before going on.
MsgValue destroy(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  int id = self->id;
  OBJECT_T* owner = owner_of(self);
  if (owner != null_object()) send_ints(owner, 243, 0);
  if (!still_alive(self, id)) return mv_int(0);
  return default_message_handler(self, m, a1, a2);
}

// 206: which part of the bar lies under the mouse.
MsgValue hit(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  SCROLL_OBJECT_T* s = bar_of(self);
  mv_store_word(a1, 0);
  OBJECT_T* owner = owner_of(self);
  int answer = 0;
  if (TEXT_WINDOW_T* w = self->window) {
    int row = 0, col = 0;
    mouse_cell(&col, &row);  // the cell of the event being delivered
    // With the window at row 5 and a track of 3, row 5 answers 1, row 9 answers 2 and rows 6 to 8
    // answer -3. An arrow with nothing more on its side counts as track and answers -3 too.
    if (col == w->col && row >= w->row && row < w->row + w->height) {
      if (row == w->row) answer = s->more_before ? 1 : -3;
      else if (row == w->row + w->height - 1) answer = s->more_after ? 2 : -3;
      else answer = -3;
    }
  }
  // An owner in activation mode 1 turns a hit of whatever kind into -1. The next test gives -1 for
  // a miss as well when the owner is modal, so 0 is left for a miss beside an owner that is not
  // modal.
  if (answer != 0 && activation_mode(owner) == 1) answer = -1;
  if (answer == 0 && (owner->flags_b & FB_MODAL)) answer = -1;
  return mv_int(answer);
}

// UNCHANGED leaves a marker as it is; other values are compared as true or false, so 5 over a
// stored 1 is no change. The answer tells whether a marker changed, and the drawing is left to the
// caller.
MsgValue markers(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  SCROLL_OBJECT_T* s = bar_of(self);
  int before = mv_long(a1), after = mv_long(a2), changed = 0;
  if (before != UNCHANGED && (before != 0) != (s->more_before != 0)) s->more_before = before != 0, changed = 1;
  if (after != UNCHANGED && (after != 0) != (s->more_after != 0)) s->more_after = after != 0, changed = 1;
  return mv_int(changed);
}

MsgValue raise(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (self->window) textwin_to_front(self->window);
  return mv_int(0);
}

MsgValue construct(OBJECT_T* self, int, MsgValue, MsgValue) {
  SCROLL_OBJECT_T* s = bar_of(self);
  int id = self->id;
  int16_t row = 0, col = 0;
  // The owner answers with the track height and stores the place through the two out words. They
  // start at 0, so an owner that stores nothing gives row 0 and column 0.
  int height = mv_long(send_message(owner_of(self), 223, mv_out_word(&row), mv_out_word(&col)));
  if (!still_alive(self, id)) return mv_int(0);
  s->offset = uint8_t(ui_settings.menu_extra_width);
  s->row = uint8_t(std::clamp<int>(row, 0, 255));
  // The record holds the final column: an owner's column 40 with an extra width of 1 gives 41. The
  // offset method relies on this sum.
  s->column = uint8_t(std::clamp(col + s->offset, 0, 255));
  // The limits fit the signed byte, and heights below zero all become -1, which draw takes as not
  // shown.
  s->height = int8_t(std::clamp(height, -1, 127));
  s->more_before = s->more_after = 0;
  send_ints(self, 207, 0, 0);
  if (!still_alive(self, id)) return mv_int(0);
  self->flags_a = uint8_t((self->flags_a & ~FA_POSITION) | (1 << 3));
  set_activation_mode(self, 3);
  return mv_int(0);
}

MsgValue place(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  mv_store_word(a1, bar_of(self)->row);
  mv_store_word(a2, bar_of(self)->column);
  return mv_int(0);
}

// The record moves even while no window is open, so the next paint uses the new place; an open
// window is moved along at once.
MsgValue move_by(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  SCROLL_OBJECT_T* s = bar_of(self);
  s->row = uint8_t(std::clamp(s->row + mv_long(a1), 0, 255));
  s->column = uint8_t(std::clamp(s->column + mv_long(a2), 0, 255));
  if (self->window) move_text_window(self->window, s->row, s->column);
  return mv_int(0);
}

// The arrow numbers 1 and 2, as hit answers them, reach the owner as 0 and 1 in message 68.
MsgValue release(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  send_ints(owner_of(self), 68, mv_long(a1) - 1, 0);
  return mv_int(0);
}

MsgValue colours(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  bar_of(self)->arrow_colour = uint8_t(mv_long(a1));
  bar_of(self)->track_colour = uint8_t(mv_long(a2));
  return mv_int(0);
}

MsgValue size(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(SCROLL_RECORD_SIZE); }

struct SCROLL_ROW_T {
  int message;
  CLASS_HANDLER answer;
};
const SCROLL_ROW_T scroll_rows[] = {
    {29, visibility}, {49, repaint}, {220, paint}, {221, close}, {142, offset}, {143, offset},
    {204, destroy}, {206, hit}, {208, markers}, {214, raise}, {219, construct}, {224, place},
    {225, move_by}, {253, release}, {273, colours}, {337, size},
};

// Works on a bar the owner already holds and never makes one; without a bar the answer is 0.
MsgValue to_scroll_bar(OBJECT_T* o, int m, MsgValue a1) {
  OBJECT_T* bar = owner_scroll_bar(o);
  return bar ? send_message(bar, m, a1, mv_int(0)) : mv_int(0);
}

}  // namespace

MsgValue SCROLL_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  for (const SCROLL_ROW_T& row : scroll_rows)
    if (row.message == m) return row.answer(o, m, a1, a2);
  return default_message_handler(o, m, a1, a2);
}

namespace {

// Where the owner keeps its scroll bar: a list's record or an edit window's editor record.
OBJECT_T** bar_field(OBJECT_T* owner) {
  // An owner that is neither a menu nor an editor has no field, so a bar found or made for it is
  // not remembered.
  if (MENU_OBJECT_T* m = menu_of(owner)) return &m->scroll_bar;
  if (EDITOR_T* e = editor_of(owner)) return &e->scroll_bar;
  return nullptr;
}

}  // namespace

OBJECT_T* owner_scroll_bar(OBJECT_T* owner) {
  OBJECT_T** field = bar_field(owner);
  OBJECT_T* bar = field ? *field : nullptr;
  return bar && live_object(bar->id) == bar ? bar : nullptr;
}

OBJECT_T* find_scroll_bar(OBJECT_T* owner) {
  if (OBJECT_T* bar = owner_scroll_bar(owner)) return bar;
  const char* full = object_full_name(owner);
  char name[FULL_NAME_SIZE];
  OBJECT_T* bar = nullptr;
  // The size of the suffix counts its ending zero, 12 bytes in all, so a full name of
  // FULL_NAME_SIZE - 12 characters still just fits.
  if (std::strlen(full) + sizeof BAR_SUFFIX <= sizeof name) {
    std::strcpy(name, full);
    std::strcat(name, BAR_SUFFIX);
    bar = find_object_by_name(name);
  }
  if (!bar) {
    int id = owner->id;
    bar = create_object(owner, SCROLL_RECORD_SIZE, 5, "SCROLL_BAR", 0, 0, SCROLL_ACCESS);
    // Making the child can run handlers that destroy the owner. Its id was saved for this test,
    // because bar_field must not touch an owner that is gone.
    if (bar == desktop_object() || bar == null_object() || live_object(id) != owner) return nullptr;
  }
  if (OBJECT_T** field = bar_field(owner)) *field = bar;
  return bar;
}

void set_scroll_bar(OBJECT_T* owner, int id) {
  if (id < 0) {
    find_scroll_bar(owner);
    return;
  }
  // A positive id that names no live object clears the owner's field, just as id 0 does.
  OBJECT_T* bar = id > 0 ? live_object(id) : nullptr;
  if (OBJECT_T** field = bar_field(owner)) *field = bar;
  if (!bar) return;
  if (OBJECT_T* p = bar->parent; p && p->children) {
    CHILD_ENTRY_T* e = p->children->entries();
    for (int s = 0; s < p->children->highest; ++s)
      if (e[s].id == bar->id) e[s].access = SCROLL_ACCESS;
  }
  send_ints(bar, 3, owner->id);
}

void install_scroll_ops() { scroll_ops.to_scroll_bar = to_scroll_bar; }

}  // namespace qx
