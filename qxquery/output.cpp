// The output screens: the screen output window with its scroll buttons, the output file name
// prompt, and the title and line width screen.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "lib/errstat.h"
#include "lib/fname.h"
#include "qxquery/qctrl.h"
#include "qxquery/qscreens.h"
#include "qxquery/qui.h"
#include "ui/util.h"
#include "ui/focus.h"
#include "ui/object.h"
#include "ui/objgeom.h"
#include "ui/uiops.h"

namespace qx {

namespace {

// The width that was valid when the title and width screen was last left or entered.
int32_t last_valid_width = 80;

// Empty text, or text that does not start with a number, gives 0.
int32_t width_text() {
  const std::string t = item_text(QO_WIDTH, 0);
  // Read as 32 bits and kept in range, so that 70000 is refused, not taken as 4464.
  const long long v = std::strtoll(t.c_str(), nullptr, 10);
  return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Takes the longest line from the value of the width item, which is separate from its text, the
// width typed in. output_scroll_column turns the present left column and the step d into the new
// one; a negative d moves left.
void scroll_by(OBJECT_T* window, int32_t d) {
  const int32_t left = qsend_obj(window, 132);
  const int32_t longest = item_value(QO_WIDTH, 0);
  qsend_obj(window, 131, 0, output_scroll_column(left, d, longest));
}

}  // namespace

MsgValue OUTPUT_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 117: case 119: {
      qsend_int(QO_SCREEN_COUNTS, 59);
      MsgValue r = query_parent_class(object, message, a1, a2);
      qsend_int(QO_OUTPUT_BUTTONS, 14, 2);
      // A width of exactly OUTPUT_COLUMNS still counts as narrow; from one column more, these four
      // buttons are enabled. Buttons 2 and 3 are left as they are.
      const bool narrow = width_text() < OUTPUT_COLUMNS + 1;
      for (int i : {0, 1, 4, 5}) qsend_int(QO_OUTPUT_BUTTONS, 35, i, narrow);
      // Done on closing and not on opening, and after the parent class has dealt with 119; an
      // owner of 0 means there is nobody to tell.
      if (message == 119)
        if (const int owner = focus_ops.recent_ring_owner(0)) qsend_int(owner, 214);
      return r;
    }
    case 1080: scroll_by(object, mv_long(a1)); return mv_int(0);
    case 1075: scroll_by(object, -OUTPUT_PAGE_STEP); return mv_int(0);
    case 1076: scroll_by(object, OUTPUT_PAGE_STEP); return mv_int(0);
    case 1077: scroll_by(object, -1); return mv_int(0);
    case 1078: scroll_by(object, 1); return mv_int(0);
    case 1079:
      if (OBJECT_T* buttons = live_object(QO_OUTPUT_BUTTONS)) move_object_by(buttons, 22, 0, 0, 0);
      return mv_int(0);
    case 206: return mv_int(-1);
    case 1073: return mv_int(152);
    case 1074: return mv_int(153);
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue FILE_NAME_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    case 1072:
      // The layout is stored with the entry while the prompt is open, and 1028 reads it back with
      // 25.
      qsend_int(QO_NAME_ENTRY, 26, mv_long(a1));
      qsend_obj(object, 117);
      return mv_int(0);
    case 157:
      qsend_int(QO_NAME_ENTRY, 59);
      return query_parent_class(object, message, a1, a2);
    case 1027: qsend_obj(object, 119); return mv_int(0);
    case 1028: {
      const std::string name = item_text(QO_NAME_ENTRY, 0);
      const int layout = qsend_int(QO_NAME_ENTRY, 25);
      // The name and layout are copied out before the prompt closes, and the run starts after it
      // has closed. The name con: starts a screen run, which needs the layout alone; another name
      // is passed on as the output file.
      qsend_obj(object, 1027);
      if (name == "con:")
        qsend_int(QO_CONTROLLER, QM_SCREEN_RUN, layout);
      else
        qsend(QO_CONTROLLER, QM_OUTPUT_RUN, mv_int(layout), mv_text(name.c_str()));
      ShowQueryStatus();
      return mv_int(0);
    }
    case 1235: {
      const std::string name = item_text(QO_NAME_ENTRY, 0);
      qsend_int(QO_NAME_OK, 35, 0, name.empty() || !valid_file_name(name.c_str()));
      return mv_int(0);
    }
    default: return query_parent_class(object, message, a1, a2);
  }
}

MsgValue PARAM_HANDLER(OBJECT_T* object, int message, MsgValue a1, MsgValue a2) {
  switch (message) {
    // Returns 1 for a width out of range, after showing the error, and 0 for a valid one. It
    // leaves the text alone; putting back a good width is up to the caller.
    case 1237:
      if (!line_width_valid(width_text())) {
        set_error(17);
        show_error();
        clear_error();
        return mv_int(1);
      }
      clear_error_line();
      return mv_int(0);
    case 284: case 285: {
      // Leaving with a bad width restores the last good one: if 80 was valid and 70000 is typed,
      // the error is shown and the text becomes 80 again. Entering makes no such check.
      if (message == 285 && qsend_obj(object, 1237))
        set_item_text(QO_WIDTH, 0, std::to_string(last_valid_width));
      const bool off = message == 285;
      qsend_int(QO_PARAM_BUTTONS1, 35, 0, off);
      qsend_int(QO_PARAM_BUTTONS2, 35, 0, off);
      qsend_int(QO_PARAM_BUTTONS2, 35, 1, off);
      // The text is read again here, after a possible restore, so last_valid_width never takes a
      // refused value.
      if (line_width_valid(width_text())) last_valid_width = width_text();
      return query_parent_class(object, message, a1, a2);
    }
    case 59: {
      set_item_text(QO_TITLE, 0, "");
      const char* width = UiText(1);
      // Emptying the screen puts the standard width text back, or none if there is no such text.
      // last_valid_width does not change until the screen is next entered or left.
      set_item_text(QO_WIDTH, 0, width ? width : "");
      ShowQueryStatus();
      return mv_int(0);
    }
    case 1027: qsend_int(QO_CONTROLLER, QM_CLOSE_SCREEN); return mv_int(0);
    case 1028: qsend_obj(object, 1027); return mv_int(0);
    case 1232:
      if (query_controller.field_list_count) qsend_obj(object, 117);
      return mv_int(0);
    default: return query_parent_class(object, message, a1, a2);
  }
}

}  // namespace qx
