// The status line of show_error on the screen: the base window's last row (the screen's
// last row without one), written through the screen driver with the normal attribute; and
// the last message shown, kept by the console to be written again after a fatal end.
#include <cstring>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "platform/console.h"

namespace qx {

namespace {

int saved_attribute = ATTR_NORMAL;
TEXT_WINDOW_T* saved_window = nullptr;
bool window_saved = false;

int last_row() {
  const TEXT_WINDOW_T* b = textwin.base;
  return b && b->height > 0 ? b->row + b->height - 1 : screen.last_row;
}

int first_column() { return textwin.base ? textwin.base->col : 0; }

void begin() {
  saved_attribute = screen.attribute;
  window_saved = textwin.base != nullptr;
  if (window_saved) {
    saved_window = current_text_window();
    select_text_window(textwin.base);
  }
  screen_set_attribute(ATTR_NORMAL);
}

void end() {
  if (window_saved) select_text_window(saved_window);
  window_saved = false;
  screen_set_attribute(saved_attribute);
}

void goto_last_row() { screen_goto(last_row(), first_column()); }
void write(const char* text) { screen_write_string(text); }
void clear_last_row() { screen_clear_to_end(last_row(), first_column()); }
void new_line() { screen_new_line(); }
int width() {
  const TEXT_WINDOW_T* b = textwin.base;
  return b && b->width > 0 ? b->width : screen.last_col + 1;
}

const ERROR_DISPLAY_T screen_display = {begin, end, goto_last_row, write,
                                        clear_last_row, new_line, width};

}  // namespace

void use_screen_for_errors() { set_error_display(&screen_display); }

void remember_shown_message(const char* text) {
  if (text) plat::console_remember_message(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void keep_last_message_at_end() { plat::console_repeat_message_at_end(); }

}  // namespace qx
