// QXQUERY's bottom line for errors: its status line covers the screen's last row, so an error
// is written into a one-row window in front of the screens; clearing the error line closes
// that window and the status line shows again.
#include "qxquery/qmain.h"

#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/textwin.h"

namespace qx {

namespace {

TEXT_WINDOW_T* error_row = nullptr;  // the open error line, null when none is shown
TEXT_WINDOW_T* saved_window = nullptr;
int saved_attribute = ATTR_NORMAL;
int saved_holds = 0;

void begin() {
  saved_attribute = screen.attribute;
  saved_window = current_text_window();
  // The line is shown at once, however the screens hold their painting.
  release_screen_updates(&saved_holds);
  if (!error_row) {
    const int attribute = textwin.base ? textwin_attribute(textwin.base) : 0x07;
    error_row = open_text_window(screen.last_row, 0, 1, screen.last_col + 1, attribute, 0);
  } else {
    front_text_window(error_row);
  }
  screen_set_attribute(ATTR_NORMAL);
}

void end() {
  select_text_window(saved_window);
  screen_set_attribute(saved_attribute);
  screen_flush();
  restore_screen_updates(saved_holds);
}

void goto_line() {
  if (error_row) screen_goto(0, 0);
}
void write(const char* text) {
  if (error_row) screen_write_string(text);
}
void clear_line() {
  if (!error_row) return;
  if (saved_window == error_row) saved_window = nullptr;
  close_text_window(error_row);
  error_row = nullptr;
}
void new_line() {
  if (error_row) screen_new_line();
}
int width() { return screen.last_col + 1; }

const ERROR_DISPLAY_T query_error_line = {begin, end, goto_line, write, clear_line, new_line, width};

}  // namespace

void use_query_error_line(bool on) {
  if (on) {
    set_error_display(&query_error_line);
    return;
  }
  clear_error_line();
  if (error_row) clear_line();
  use_screen_for_errors();
}

}  // namespace qx
