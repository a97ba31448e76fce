// MESSAGE_HANDLER: message objects (classes 2, 12, 13, 15-18 and 23) show texts in the
// windows of their image: the text of a window, a new text, window colours, clearing, the
// scroll markers of a two-window scroll indicator, and Enter to end a modal message.
#include "lib/uicolor.h"
#include "ui/defmsg.h"
#include "ui/ui_class.h"
#include "ui/handlers.h"
#include "ui/image.h"
#include "ui/keepwin.h"
#include "ui/msgutil.h"
#include "ui/pagehook.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"
#include "ui/wintext.h"

namespace qx {

namespace {

constexpr int CURRENT = -99;
constexpr int MESSAGE_RECORD_SIZE = 40;

// Window number n + 1 of the message (-99 counts as 0).
int window_of(MsgValue a1) {
  int n = mv_long(a1);
  return (n == CURRENT ? 0 : n) + 1;
}

// Shows a text in a window of the object's image: on the screen when the object's window can
// be selected, else only into the window's slot.
void show(OBJECT_T* o, int n, const char* text, int colour) {
  KEEP_TEXT_WINDOW_T keep;
  if (!select_object_window(o, 1)) select_image(0);
  show_text_in_window(o->image, n, text, colour, 0, nullptr);
}

int page_window_colour(const OBJECT_T* o) {
  const uint8_t* pg = ui_pages.page_record(image_index(o->image));
  return pg ? pg[pagerec::WINDOW_COLOUR] : 0;
}

void construct(OBJECT_T* o) {
  int base = class_record(o->cls) ? class_record(o->cls)->base : 0;
  if (base == 12) {
    o->flags_c |= FC_WRAP_NOTICE;
    o->flags_b |= FB_FOCUS_GROUP;
  } else if (base == 13) {
    set_activation_mode(o, 1);
  }
}

}  // namespace

MsgValue MESSAGE_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  switch (m) {
    case 17:
      window_text(o->image, window_of(a1), ui_hooks.acc.valstr, size_t(ui_hooks.max_string_length()) + 1);
      return mv_text(ui_hooks.acc.valstr);
    case 18:
      show(o, window_of(a1), mv_string(a2), 0);
      return mv_int(0);
    case 35:
      set_window_colour(o->image, window_of(a1), mv_long(a2) ? page_window_colour(o) : 255);
      return mv_int(0);
    case 55:
      if (mv_long(a1) != 257) return mv_int(0);
      send_ints(focus_object(), 119);
      return mv_int(1);
    case 59:
      for (int n = 1; n <= image_window_count(o->image); ++n) show(o, n, "", 0);
      return mv_int(0);
    case 208: {
      char before[2] = {char(mv_long(a1) ? ui_settings.scroll_up_char : ' '), 0};
      char after[2] = {char(mv_long(a2) ? ui_settings.scroll_down_char : ' '), 0};
      int colour = page_window_colour(o);
      show(o, 1, before, colour);
      show(o, 2, after, colour);
      return mv_int(0);
    }
    case 219:
      construct(o);
      return default_message_handler(o, m, a1, a2);
    case 253:
      if (o->parent && class_record(o->cls) && class_record(o->cls)->base == 5)
        send_ints(o->parent, 68, mv_long(a1) - 1);
      return mv_int(0);
    case 259:
      send_ints(desktop_object(), 251, o->id);
      return mv_int(0);
    case 320:
      set_window_colour(o->image, mv_long(a1) + 1, mv_long(a2));
      return mv_int(0);
    case 321:
      return mv_int(get_window_colour(o->image, mv_long(a1) + 1));
    case 337:
      return mv_int(MESSAGE_RECORD_SIZE);
    default:
      return default_message_handler(o, m, a1, a2);
  }
}

}  // namespace qx
