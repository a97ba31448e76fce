// Fuzz target of the edit windows' reading of text files: the input's first bytes pick the
// window's width, a second width, the mode and the line cap; the rest is the file that message
// 140 reads. The text is then re-flowed to the second width, searched and replaced, and
// written by 141. Every stored line must stay within the width's bounds, the cursor inside
// the text, and every step must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "platform/files.h"
#include "ui/editwin.h"
#include "ui/object.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace {

using namespace qx;

plat::FakeFiles* files = nullptr;

bool set_up() {
  static plat::FakeConsole* console = new plat::FakeConsole(25, 80);  // lives to the end
  console->install();
  files = new plat::FakeFiles;
  files->install();
  heap_init();
  screen_reset();
  textwin_reset();
  terminal = TERMINAL_T{};
  terminal.last_row = 24;
  terminal.last_column = 79;
  set_screen_size(24, 79);
  select_screen_driver(DRV_VIDEO);
  open_base_window();
  clear_devices();
  register_standard_devices();
  file_pool_init();
  ui_hooks_defaults();
  return ui_startup() == 1;
}

int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, m, mv_int(a1), mv_int(a2)));
}

// The bounds every stored line keeps: at most line_limit + 1 characters (and its CR), the
// CR only at the end, the cursor within the line width and the line cap.
void check(OBJECT_T* o) {
  EDITOR_T* e = editor_of(o);
  if (!e) return;
  ask(o, 103);
  for (int n = 0; n <= e->last_line; ++n) {
    int len = 0, hard = 0;
    const char* t = stored_text(e, n, &len, &hard);
    if (len > e->line_limit + 1 || std::memchr(t, '\r', size_t(len))) __builtin_trap();
  }
  if (e->cur_col < 0 || e->cur_col > e->line_limit || e->cur_line < 0 || e->cur_line > e->max_line)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  if (!ready || size < 4) return 0;
  int width = 1 + data[0] % 100, second = 1 + data[1] % 120;
  int mode = data[2], cap = data[3];
  files->put("IN.TXT", std::string(reinterpret_cast<const char*>(data + 4), size - 4));
  clear_error();
  OBJECT_T* o = create_object(desktop_object(), EDIT_RECORD_SIZE, 4, "IN.TXT", 0, 0, 0);
  ask(o, 11, 4, width);
  ask(o, 84, mode & 1);
  ask(o, 245, mode & 2);
  ask(o, 247, (mode >> 2) & 3);
  if (mode & 0x10) ask(o, 268, 1 + cap % 40);
  send_message(o, 140, mv_text(""), mv_int(0));
  check(o);
  clear_error();
  ask(o, 102, second);
  check(o);
  ask(o, 76);
  const char* pattern = mode & 0x40 ? "a*b" : mode & 0x20 ? "?~*" : "e";
  send_message(o, 96, mv_text(pattern), mv_int(0));
  for (int i = 0; i < 8 && mv_long(send_message(o, 97, mv_text(pattern), mv_text("xy z"))); ++i)
    check(o);
  check(o);
  clear_error();
  send_message(o, 141, mv_text("OUT.TXT"), mv_int(0));
  clear_error();
  ask(o, 204, 1);
  file_pool_close_all(1);
  clear_error();
  return 0;
}
