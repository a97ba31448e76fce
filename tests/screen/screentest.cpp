// A test program for the screen end to end (not a product): loads the installed terminal,
// draws two overlapping windows, edits a field in the front one, shows what was typed and
// waits for a key before it gives the terminal back. "wait" as argument: after drawing it
// waits for keys until it is stopped (the test ends it with SIGTERM).
#include <cstring>

#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/exits.h"

using namespace qx;

static void text(const char* s) { screen_write_string(s); }

int main(int argc, char** argv) {
  plat::install_signal_handling();
  if (load_terminal(nullptr, 0) != 0) return 223;
  init_screen_input();  // takes the console
  open_base_window();
  screen_clear();

  TEXT_WINDOW_T* back = open_text_window(2, 4, 8, 40, ATTR_NORMAL, TW_WRAP);
  screen_goto(0, 1);
  text("Back window");
  screen_goto(6, 1);
  text("covered text in the back");

  TEXT_WINDOW_T* front = open_text_window(6, 20, 6, 36, ATTR_HIGHLIGHT, TW_WRAP);
  screen_goto(0, 1);
  text("Front window");
  screen_goto(2, 1);
  text("Name: ");

  if (argc > 1 && std::strcmp(argv[1], "wait") == 0)
    for (;;) screen_read_key();

  char name[21] = "";
  int key = 0;
  edit_field(2, 7, name, 20, &key);

  select_text_window(back);
  screen_goto(1, 1);
  text("You typed: ");
  text(name);
  screen_goto(2, 1);
  text(key == KN_ENTER ? "ended by Enter" : "ended by another key");
  select_text_window(front);
  screen_read_key();

  close_text_window(front);
  close_text_window(back);
  screen_set_attribute(ATTR_LEAVE);
  return 0;
}
