// QXINDEX's plain text screens: centred and indented lines, the heading, the key and yes/no
// prompts, answers edited in the field editor, and the keyboard and screen set-up of a program
// that has neither graphics text nor text windows.
#include <cstring>
#include <string>

#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/strutil.h"
#include "platform/keydec.h"
#include "qxsort/iload.h"
#include "qxsort/qxindex.h"

namespace qx {

namespace {

void no_op() {}
void no_place(int, int) {}
int no_key() { return 0; }
void no_char(int) {}
void no_write(const uint8_t*, int) {}

// The end of terminal input ends the program wherever it waits, as Esc does.
void input_ended() { end_reindex(); }

// The next key number; the end of input never returns.
int next_key() { return wait_key_with_cursor(); }

}  // namespace

void show_centred(const char* text) {
  int blanks = (79 - int(std::strlen(text))) / 2;
  for (int i = 0; i < blanks; ++i) screen_put_char(' ');
  screen_write_line(text);
}

void show_indented(int n, const char* text) {
  for (int i = 0; i < n; ++i) screen_put_char(' ');
  screen_write_line(text);
}

void show_reindex_heading() {
  screen_clear();
  screen_goto(0, 0);
  show_centred("TESSARIN 3.01b            RE-INDEX UTILITY");
}

void press_any_key() {
  screen_new_line();
  screen_write_string("PLEASE PRESS ANY KEY TO CONTINUE: ");
  next_key();
  screen_new_line();
}

int ask_yes_no(int default_yes) {
  screen_write_string(default_yes ? "<Y>" : "<N>");
  for (;;) {
    int key = next_key();
    int answer = -1;
    if (key == 'Y' || key == 'y') answer = 1;
    if (key == 'N' || key == 'n') answer = 0;
    if (key == KN_ENTER) answer = default_yes ? 1 : 0;
    if (answer < 0) continue;
    screen_put_char(answer ? 'Y' : 'N');
    return answer;
  }
}

int ask_answer(int row, int col, char* answer, int length) {
  answer[0] = '\0';
  int key = edit_field(row, col, answer, length, nullptr);
  if (key == KN_ESC) end_reindex();
  answer[length] = '\0';
  trim_right(answer);
  return key;
}

void install_reindex_screen() {
  // No graphics text and no text windows: their driver columns and hooks do nothing.
  for (int d : {DRV_GRAPHICS, DRV_WINDOW})
    screen_drivers[d] = SCREEN_DRIVER_T{no_op, no_place, no_place, no_key, no_op,
                                        no_char, no_write, no_write, no_op, no_char};
  graphics_cursor_hooks = GRAPHICS_CURSOR_HOOKS_T{no_op, no_op};
}

void install_reindex_input() {
  install_sort_key_reader();
  plat::set_input_end_action(input_ended);
  editor_set_terminating_key(KN_ENTER, 1);
  editor_set_terminating_key(KN_ESC, 1);
  editor_set_terminating_key(KN_FIRST_PAGE, 1);
  editor_set_terminating_key(KN_NEXT_PAGE, 1);
}

}  // namespace qx
