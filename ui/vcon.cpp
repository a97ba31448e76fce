// VCON_HANDLER: console windows (class 26), plain objects that own a text window of the
// window manager and write into it directly, with a cursor, line feed and scrolling. The
// cursor is kept inside the window: a move past an edge stops at it.
#include <algorithm>
#include <cstring>

#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/textwin.h"
#include "ui/handlers.h"
#include "ui/keepwin.h"
#include "ui/msgutil.h"
#include "ui/ui_class.h"
#include "ui/uievent.h"

namespace qx {

namespace {

constexpr int SHOW = 1;
// A new window starts hidden; show() later clears that bit and keeps the wrap bit.
constexpr int VCON_FLAGS = TW_WRAP | TW_HIDDEN;

// The inner max keeps the upper bound from falling below 0, since std::clamp needs low <= high. In
// a window 5 rows high, row 7 becomes 4 and row -1 becomes 0.
void to(TEXT_WINDOW_T* w, int row, int col) {
  textwin_set_cursor(w, std::clamp(row, 0, std::max(w->height - 1, 0)),
                     std::clamp(col, 0, std::max(w->width - 1, 0)));
}

void write_text(TEXT_WINDOW_T* w, const char* t) {
  textwin_write(w, reinterpret_cast<const uint8_t*>(t), int(std::strlen(t)));
}

// The cursor messages; a missing window is the window manager's fatal error.
MsgValue cursor(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  TEXT_WINDOW_T* w = o->window;
  if (!w) window_fatal();
  // The position is read before any move, so the relative messages (72 to 75) and 80 start from
  // it.
  int row = w->cursor_row, col = w->cursor_col;
  switch (m) {
    case 18:
      to(w, mv_long(a1), 0);
      write_text(w, mv_string(a2));
      break;
    case 68:
      // A count of zero or less still scrolls one line.
      for (int n = std::max(1, mv_long(a2)); n > 0; --n) textwin_scroll_up(w);
      break;
    case 72: to(w, row - 1, col); break;
    case 73:
      // Line feed that keeps the column. With height 25, row 23 moves to 24, while on row 24 the
      // contents scroll and the row stays.
      if (row >= w->height - 1) textwin_scroll_up(w);
      else ++row;
      to(w, row, col);
      break;
    case 74: to(w, row, col + 1); break;
    case 75: to(w, row, col - 1); break;
    case 80: to(w, row, 0); break;
    case 85: to(w, mv_long(a1), 0); break;
    case 86: to(w, mv_long(a1), mv_long(a2)); break;
    case 92: write_text(w, mv_string(a1)); break;
    default: to(w, 0, 0); break;  // 76, 78
  }
  return mv_int(0);
}

MsgValue show(OBJECT_T* o) {
  TEXT_WINDOW_T* w = o->window;
  // The shown bit comes from hold(), so an object whose bit is off stays undisplayed whatever
  // message asks for it.
  if (!w || (o->flags_a & FA_NO_AUTO_DISPLAY) || !(o->flags_b & FB_SHOWN)) return mv_int(0);
  KEEP_TEXT_WINDOW_T keep;
  // Masking with the wrap bit drops the hidden and held bits together, before the repaint.
  textwin_set_flags(w, textwin_flags(w) & TW_WRAP);
  textwin_repaint(w);
  textwin_to_front(w);
  return mv_int(0);
}

// Bit 0 of a1 sets the shown flag, but any nonzero a1 releases the window and repaints it: a1 = 2
// turns the flag off and still releases. The flag changes even without a window.
MsgValue hold(OBJECT_T* o, MsgValue a1) {
  TEXT_WINDOW_T* w = o->window;
  int on = mv_long(a1);
  o->flags_b = uint8_t((o->flags_b & ~FB_SHOWN) | ((on & 1) ? FB_SHOWN : 0));
  if (!w) return mv_int(0);
  textwin_set_flags(w, on ? textwin_flags(w) & ~TW_HELD : textwin_flags(w) | TW_HELD);
  if (on) textwin_repaint(w);
  return mv_int(0);
}

// For a window at row 5, column 10 and the mouse at row 7, column 14, it stores column 4 (from 0)
// and answers row 3 (from 1). Activation mode 1 answers -1 instead of the row.
MsgValue hit(OBJECT_T* o, MsgValue a1) {
  TEXT_WINDOW_T* w = o->window;
  int col = 0, row = 0;
  mouse_cell(&col, &row);
  if (w && row >= w->row && row < w->row + w->height && col >= w->col && col < w->col + w->width) {
    mv_store_word(a1, col - w->col);
    return mv_int(activation_mode(o) == 1 ? -1 : row - w->row + 1);
  }
  // A modal object answers -1 for a hit outside too, so 0 means a miss on a non-modal one.
  return mv_int((o->flags_b & FB_MODAL) ? -1 : 0);
}

// The window is made before the default handling runs, as a 1 by 1 placeholder in the class's
// second colour.
MsgValue construct(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  const CLASS_T* c = class_record(o->cls);
  o->window = textwin_create(0, 0, 1, 1, c ? c->colour2 : 0, ' ', VCON_FLAGS);
  o->image = 0;
  o->flags_b |= FB_NO_IMAGE;
  return default_message_handler(o, m, a1, a2);
}

}  // namespace

MsgValue VCON_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  TEXT_WINDOW_T* w = o ? o->window : nullptr;
  switch (m) {
    case 18: case 68: case 72: case 73: case 74: case 75: case 76: case 78: case 80: case 85:
    case 86: case 92:
      return cursor(o, m, a1, a2);
    case 49: case 220: return mv_long(a1) == SHOW ? show(o) : mv_int(0);
    case 55:
      if (mv_long(a1) != KN_ENTER) return mv_int(0);
      send_ints(focus_object(), 119);
      return mv_int(1);
    case 59:
      textwin_clear(w);
      return mv_int(0);
    case 112: return hold(o, a1);
    case 204:
      // Deselected first, so the current text window no longer points at this one when the default
      // handling runs.
      if (w && w == current_text_window()) select_text_window(nullptr);
      return default_message_handler(o, m, a1, a2);
    case 206: return hit(o, a1);
    case 219: return construct(o, m, a1, a2);
    case 221:
      if (w) textwin_set_flags(w, TW_HIDDEN);
      return mv_int(0);
    case 222:
      mv_store_byte(a1, w ? textwin_attribute(w) : 0);
      mv_store_byte(a2, w ? textwin_clear_attribute(w) : 0);
      return mv_int(0);
    case 224:
      mv_store_word(a1, w ? w->row : 0);
      mv_store_word(a2, w ? w->col : 0);
      return mv_int(0);
    case 225: return mv_int(0);
    case 273:
      if (w) {
        textwin_set_attribute(w, mv_long(a1) & 0xFF);
        textwin_set_clear_attribute(w, mv_long(a2) & 0xFF);
        // The cells already on screen take a2, the clear attribute, not a1.
        textwin_fill_attribute(w, mv_long(a2) & 0xFF, 0, 0, w->height, w->width);
      }
      return mv_int(0);
    default: return default_message_handler(o, m, a1, a2);
  }
}

}  // namespace qx
