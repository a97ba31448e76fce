// What a query run needs from the screens, filled from the UI program's objects: texts,
// the screen output window's lines and page ends, the run counters, the overwrite and printer
// prompts and the key that stops a run.
#include <cstring>
#include <string>

#include "lib/fieldedt.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "qxquery/qctrl.h"
#include "qxquery/qrun.h"
#include "qxquery/qui.h"
#include "ui/util.h"
#include "ui/evloop.h"

namespace qx {

namespace {

void screen_clear_output() { qsend_int(QO_OUTPUT, 59); }

// The line becomes line n of the output window's text; the window shows it when painted.
void screen_line_output(const char* text, size_t n) {
  const std::string line(text, n);
  qsend(QO_OUTPUT, 18, mv_int(query.next_line), mv_text(line.c_str()));
}

int screen_page_end_output() {
  qsend_int(QO_OUTPUT, 117);
  return ui_event_loop();
}

void show_run_counts(int target, int32_t read, int32_t selected) {
  const int id = target == QT_SCREEN ? QO_SCREEN_COUNTS : QO_RUN_COUNTS;
  // The screen's counters are emptied when the output window comes and goes: their two
  // items are made again.
  for (int guard = 0; guard < 2 && item_count(id) < 2; ++guard)
    qsend(id, 57, mv_int(0), mv_text(""));
  set_item_text(id, 0, std::to_string(read));
  set_item_text(id, 1, std::to_string(selected));
}

int ask_overwrite(const char* name) {
  return mv_long(qsend(QO_OVERWRITE, 1236, mv_text(name), mv_int(0)));
}

// Text 9 centred for 80 columns on the last row, a key, the row cleared. The prompt is a
// window of its own in front of the screens (the status line lies on that row), shown at
// once however their painting is held; closing it clears the row.
int ask_printer() {
  const char* t = UiText(9);
  const std::string prompt = t ? t : "";
  const int column = prompt.size() < 80 ? int(80 - prompt.size()) / 2 : 0;
  int holds = 0;
  release_screen_updates(&holds);
  TEXT_WINDOW_T* current = current_text_window();
  const int attribute = textwin.base ? textwin_attribute(textwin.base) : 0x07;
  TEXT_WINDOW_T* row = open_text_window(screen.last_row, 0, 1, screen.last_col + 1, attribute, 0);
  if (row) {
    screen_goto(0, column);
    screen_write_string(prompt.c_str());
  }
  screen_flush();
  const int key = read_key_number_direct();
  if (row) close_text_window(row);
  select_text_window(current);
  screen_flush();
  restore_screen_updates(holds);
  return key;
}

int key_waiting() { return console_key_waiting() ? read_key_number_direct() : 0; }

}  // namespace

void install_query_ui() {
  query_ui.ui_text = UiText;
  query_ui.screen_clear = screen_clear_output;
  query_ui.screen_line = screen_line_output;
  query_ui.screen_page_end = screen_page_end_output;
  query_ui.show_counts = show_run_counts;
  query_ui.overwrite_prompt = ask_overwrite;
  query_ui.printer_prompt = ask_printer;
  query_ui.poll_key = key_waiting;
}

}  // namespace qx
