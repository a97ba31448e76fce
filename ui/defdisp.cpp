// The default handler's rows of construction, display and geometry: painting and hiding
// through the object's image, the display stack, position and size, colours, the object's
// text window and its flags.
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "ui/defmsg.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uiops.h"

namespace qx {

namespace {

constexpr int SHOW = 1;     // 49/220: show the image in a new window
constexpr int REPAINT = 2;  // 49/220: paint into the object's own window
// Message 310 can change just these low seven bits; higher bits in its a1 are dropped before the
// window's flags are touched.
constexpr int TW_ALL_FLAGS = 0x7F;

MsgValue send0(OBJECT_T* o, int m) { return send_message(o, m, mv_int(0), mv_int(0)); }
MsgValue send1(OBJECT_T* o, int m, int a1) { return send_message(o, m, mv_int(a1), mv_int(0)); }
// 1 while the object is still the live object of its id (a message sent to it may have
// destroyed it).
bool alive(const OBJECT_T* o, int id) { return live_object(id) == o; }
// Builds the two-word answers used here, hi in the upper 16 bits and lo in the lower: pack(2, 5)
// is 0x00020005. Masking lo keeps a negative value out of the upper half, so pack(3, -1) gives
// 0x0003FFFF.
int32_t pack(int hi, int lo) { return int32_t(uint32_t(hi) << 16 | (uint32_t(lo) & 0xFFFF)); }

// Restores the current text window when a paint changed it.
struct KeepTextWindow {
  // Captured when the guard is declared, so it must stand before the first call that can select
  // another text window.
  TEXT_WINDOW_T* kept = current_text_window();
  ~KeepTextWindow() {
    if (current_text_window() != kept) select_text_window(kept);
  }
};

// 6 with zero arguments stores position mode 0 (1 for a negative image) and moves the object to
// row 0, column 0 of that mode; 207 with zero colours takes them from the class or the parent and,
// in recolour, sends no repaint. Either message may destroy the object, hence the checks.
MsgValue construct(OBJECT_T* self, int, MsgValue, MsgValue) {
  int id = self->id;
  send_message(self, 6, mv_int(0), mv_int(0));
  if (alive(self, id)) send_message(self, 207, mv_int(0), mv_int(0));
  if (alive(self, id)) self->flags_b |= FB_SHOWN;
  return mv_int(0);
}

// Answers both 49 and 220. A REPAINT needs a window, a clear FA_NO_AUTO_DISPLAY and a place on the
// display stack; without one of these, or with another value in a1, nothing is drawn and the
// answer is still 0.
MsgValue paint(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  KeepTextWindow keep;
  if (!self->image) return mv_int(0);
  int how = mv_long(a1);
  if (how == SHOW) {
    image_ops.show_object_image(self);
  } else if (how == REPAINT && self->window && !(self->flags_a & FA_NO_AUTO_DISPLAY) &&
             image_ops.display_stack_index(self->id) >= 0) {
    select_text_window(self->window);
    image_ops.draw_object_image(self);
  }
  return mv_int(0);
}

MsgValue remove_image(OBJECT_T* self, int, MsgValue, MsgValue) {
  image_ops.hide_object_image(self);
  // Cleared after the hide call, which can still use the pointer. Elsewhere a null window means
  // the object is not shown, as in change_image and size.
  self->window = nullptr;
  return mv_int(0);
}

MsgValue report_once(OBJECT_T* self, int m, MsgValue, MsgValue) {
  if (!(self->flags_a & FA_NO_AUTO_DISPLAY)) {
    // The flag is the latch that silences later 225s, and it is set before the report so that a
    // 225 arriving meanwhile is silent too. It also stops REPAINT in paint and makes message 30
    // answer 0.
    self->flags_a |= FA_NO_AUTO_DISPLAY;
    report_unhandled_message(self, m);
  }
  return mv_int(0);
}

MsgValue display_visible(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  return mv_int(image_ops.set_display_visible(self, mv_long(a1) != 0));
}

MsgValue raise(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  KeepTextWindow keep;
  image_ops.display_stack_raise(self->id, mv_long(a1));
  return mv_int(0);
}

// There is no KeepTextWindow here because the selection is meant to last after the return. Without
// a window both the current text window and async_window stay as they were.
MsgValue async_base(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (self->window) {
    select_text_window(self->window);
    ui_event.async_window = self->window;
  }
  return mv_int(0);
}

MsgValue change_image(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  int id = self->id;
  // Noted before 221 is sent, since remove_image sets the window to null and the test would then
  // fail for an object that was on view.
  bool shown = self->window != nullptr;
  if (shown) send0(self, 221);
  if (!alive(self, id)) return mv_int(0);
  self->image = int16_t(mv_long(a1));
  const CLASS_T* c = class_record(self->cls);
  // Menus and lists lay their items out on the image, so the grid is set from the new number
  // before the image is shown again.
  if (c && (class_kind(*c) == KIND_MENU || class_kind(*c) == KIND_LIST))
    image_ops.set_item_grid(self);
  if (shown) {
    // 220 with SHOW opens the new image's window; 49 then paints the object into it, provided the
    // object survived the first message.
    send1(self, 220, SHOW);
    if (alive(self, id)) send1(self, 49, REPAINT);
  }
  return mv_int(0);
}

MsgValue position(OBJECT_T* self, int, MsgValue, MsgValue) {
  int row = 0, col = 0;
  image_ops.window_position(self, &row, &col);
  return mv_int(pack(row, col));
}

// 6: a1.lo row, a1.hi mode, a2.lo column.
MsgValue move(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int row = mv_lo(a1), col = mv_lo(a2), mode = mv_hi(a1);
  // A negative image number forces bit 0 on: mode 0 becomes 1, and mode 2 becomes 3, which drops
  // the offset of the parent's current item.
  if (self->image < 0) mode |= 1;
  mode &= 3;
  // The mode is kept in flags A from bit 3 upwards, where message 336 reads it back.
  self->flags_a = uint8_t((self->flags_a & ~FA_POSITION) | (mode << 3));
  OBJECT_T* parent = self->parent;
  int prow = 0, pcol = 0;
  // Mode 2 counts from the parent's current item and then, like 1 and 3, from the parent's window.
  // Row 1, column 2 with the item at 3, 4 and the parent at 5, 10 gives 9, 16.
  if (parent && mode == 2) {
    int r = 0, c = 0;
    image_ops.current_item_position(parent, &r, &c);
    row += r, col += c;
  }
  if (parent && mode != 0) {
    image_ops.window_position(parent, &prow, &pcol);
    row += prow, col += pcol;
  }
  int now_row = 0, now_col = 0;
  image_ops.window_position(self, &now_row, &now_col);
  // The operation takes a distance, not a target: an object now at 7, 16 that should be at 9, 16
  // moves by 2, 0. prow and pcol stay 0 in mode 0 or without a parent.
  image_ops.move_object_by(self, row - now_row, col - now_col, prow, pcol);
  return mv_int(0);
}

// a1 and a2 are places to store into, not values; an object without a parent gets 0 in both.
MsgValue parent_position(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int row = 0, col = 0;
  if (self->parent) image_ops.window_position(self->parent, &row, &col);
  mv_store_word(a1, row);
  mv_store_word(a2, col);
  return mv_int(0);
}

MsgValue resize(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int rows = mv_long(a1), cols = mv_long(a2);
  // A window keeps at least one row and one column, so a request for 0 or a negative size becomes
  // 1.
  if (self->window) resize_text_window(self->window, rows < 1 ? 1 : rows, cols < 1 ? 1 : cols);
  send1(self, 220, REPAINT);
  return mv_int(0);
}

// The window's real size comes first, then the whole screen for the DESKTOP, then the size of the
// image that would be shown. The screen holds last positions, hence the + 1: 24 and 79 answer 25
// rows and 80 columns.
MsgValue size(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (self->window) return mv_int(pack(self->window->height, self->window->width));
  if (is_desktop(self)) return mv_int(pack(screen.last_row + 1, screen.last_col + 1));
  int rows = 0, cols = 0;
  image_ops.image_size(self->image, &rows, &cols);
  return mv_int(pack(rows, cols));
}

MsgValue cursor(OBJECT_T* self, int, MsgValue, MsgValue) {
  if (!self->window) return mv_int(0);
  return mv_int(pack(self->window->cursor_row, self->window->cursor_col));
}

// The attribute a terminal code string sends: its last code, or with decimal coordinates
// the number that starts at its first digit.
int code_colour(const uint8_t* counted) {
  int n = counted[0];
  if (n == 0) return 0;
  if (!(terminal.cursor_flags & CF_DECIMAL)) return counted[n];
  int i = 1;
  while (i <= n && (counted[i] < '0' || counted[i] > '9')) ++i;
  int v = 0;
  // "31" runs 3, then 3 * 10 + 1 = 31. The mask keeps a long run of digits from overflowing, and
  // the answer is its low byte, so "300" gives 44; a string without digits gives 0.
  for (; i <= n && counted[i] >= '0' && counted[i] <= '9'; ++i) v = (v * 10 + counted[i] - '0') & 0xFFFF;
  return v & 0xFF;
}

MsgValue colours(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int c1 = 0, c2 = 0;
  // An object without an image answers with the colours of the terminal's highlight and normal
  // codes.
  if (self->image) {
    image_ops.get_image_colours(self->image, &c1, &c2);
  } else {
    c1 = code_colour(terminal.highlight_codes);
    c2 = code_colour(terminal.normal_codes);
  }
  mv_store_byte(a1, c1);
  mv_store_byte(a2, c2);
  return mv_int(0);
}

MsgValue colours_packed(OBJECT_T* self, int, MsgValue, MsgValue) {
  uint8_t c1 = 0, c2 = 0;
  // Asked by message rather than by calling colours, so a class that answers 222 itself is
  // respected here too. Colours 7 and 2 are packed as 0x00070002.
  send_message(self, 222, mv_out_byte(&c1), mv_out_byte(&c2));
  return mv_int(int32_t(c1) << 16 | c2);
}

// 207: a zero colour takes the class's, then the parent's (asked by 222).
MsgValue recolour(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int id = self->id;
  int given1 = mv_long(a1) & 0xFF, given2 = mv_long(a2) & 0xFF;
  const CLASS_T* c = class_record(self->cls);
  uint8_t p1 = 0, p2 = 0;
  bool asked = false;
  // Sends 222 at most once and serves both colours from that one answer. An object without a
  // parent asks itself.
  auto parents = [&](uint8_t* which) {
    if (!asked) {
      asked = true;
      send_message(self->parent ? self->parent : self, 222, mv_out_byte(&p1), mv_out_byte(&p2));
    }
    return int(*which);
  };
  if (!given1 && !given2) parents(&p1);
  // Each colour is settled on its own. With nothing given, class colours 0 and 4 and parent
  // colours 7 and 2, the result is 7 and 4.
  int colour1 = given1 ? given1 : c && c->colour1 ? c->colour1 : parents(&p1);
  int colour2 = given2 ? given2 : c && c->colour2 ? c->colour2 : parents(&p2);
  if (!alive(self, id)) return mv_int(0);
  // Without an image there is nowhere to store the colours, so they are handed on as 273, which
  // the default rows answer with 0 and no other effect.
  if (self->image == 0) send_message(self, 273, mv_int(colour1), mv_int(colour2));
  else image_ops.set_image_colours(self->image, colour1, colour2);
  // Inherited colours alone cause no repaint, which keeps construct from painting.
  if ((given1 || given2) && alive(self, id)) send1(self, 220, REPAINT);
  return mv_int(0);
}

// 41 sets, 42 reads the centring option of a window of the object's image.
MsgValue centring(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  int n = mv_long(a1);
  // Windows of an image are numbered from 1 to its window count; a number outside that range, or
  // an object without an image, answers 0.
  if (!self->image || n < 1 || n > image_ops.image_window_count(self->image)) return mv_int(0);
  return mv_int(image_ops.window_centring(self->image, n, m == 41, mv_long(a2)));
}

MsgValue window_flags(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  TEXT_WINDOW_T* w = self->window;
  if (!w) return mv_int(0);
  int flags = textwin_flags(w);
  // 311 answers the flags that are both asked for and set, so a non-zero answer means at least one
  // of them is on.
  if (m == 311) return mv_int(flags & mv_long(a1));
  int bits = mv_long(a1) & TW_ALL_FLAGS;
  // A non-zero a2 sets the named bits and zero clears them, with the others left alone: flags 5
  // with a1 = 4 and a2 = 0 become 1.
  textwin_set_flags(w, mv_long(a2) ? flags | bits : flags & ~bits);
  return mv_int(0);
}

// 312: a1.hi row, a1.lo column, a2.hi rows, a2.lo columns, in the current attribute.
MsgValue fill_rectangle(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  if (TEXT_WINDOW_T* w = self->window)
    textwin_fill_attribute(w, textwin_attribute(w), mv_hi(a1), mv_lo(a1), mv_hi(a2), mv_lo(a2));
  return mv_int(0);
}

MsgValue forced_repaint(OBJECT_T* self, int, MsgValue, MsgValue) {
  int id = self->id;
  uint8_t kept = self->flags_b & FB_SHOWN;
  // The object counts as shown while 49 runs and the window is flushed, whatever its own setting
  // is.
  self->flags_b |= FB_SHOWN;
  send1(self, 49, REPAINT);
  if (!alive(self, id)) return mv_int(0);
  if (self->window) textwin_flush(self->window);
  // Puts back just the shown bit, so other changes that 49 made to flags B survive.
  self->flags_b = uint8_t((self->flags_b & ~FB_SHOWN) | kept);
  return mv_int(0);
}

// 142 sets, 143 reads: a list's or edit window's scroll bar, the DESKTOP's the settings'.
MsgValue scroll_setting(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  const CLASS_T* c = class_record(self->cls);
  // A class number without a record counts as plain, which leaves the DESKTOP test to decide.
  int kind = c ? class_kind(*c) : KIND_PLAIN;
  if (kind == KIND_LIST || kind == KIND_EDIT) return scroll_ops.to_scroll_bar(self, m, a1);
  if (!is_desktop(self)) return mv_int(0);
  if (m == 142) ui_settings.menu_extra_width = int16_t(mv_long(a1));
  return mv_int(m == 143 ? ui_settings.menu_extra_width : 0);
}

}  // namespace

// Routines listed under several messages tell them apart by the number they are passed, so a new
// row for a shared routine needs a matching case inside it. The -1 row ends the table.
const DEF_ROW_T display_rows[] = {
    {219, construct}, {49, paint}, {220, paint}, {221, remove_image}, {225, report_once},
    {29, display_visible}, {214, raise}, {270, async_base}, {396, change_image},
    {5, position}, {6, move}, {224, parent_position}, {11, resize}, {12, size},
    {133, cursor}, {207, recolour}, {222, colours}, {330, colours_packed},
    {41, centring}, {42, centring}, {310, window_flags}, {311, window_flags},
    {312, fill_rectangle}, {327, forced_repaint}, {142, scroll_setting}, {143, scroll_setting},
    {-1, nullptr},
};

}  // namespace qx
