// Fuzz target of screen images over a compiled program's page and window records: the input
// gives the page table (its first byte the page count), the window table (the next byte the
// window count) as raw 16-byte records, and then the values of argument lists and keys. Over
// them a menu and a list are made on each page, shown, painted, moved through with keys and
// the mouse's codes, virtual images are defined from the argument values, and a text is
// shown in every window of every image. Any records must end in the system's errors, never
// in a crash, an overrun or an endless loop.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/virtimg.h"
#include "ui/wintext.h"

namespace {

using namespace qx;

constexpr size_t RECORD = 16;
constexpr int MAX_PAGES = 6, MAX_WINDOWS = 40, MAX_ARGS = 12;

std::vector<uint8_t> page_bytes, window_bytes;
std::vector<int32_t> args;
int pages = 0, windows = 0;

uint8_t* page_at(int p) { return p >= 1 && p <= pages ? &page_bytes[size_t(p - 1) * RECORD] : nullptr; }
uint8_t* window_at(int w) { return w >= 1 && w <= windows ? &window_bytes[size_t(w - 1) * RECORD] : nullptr; }

// Window output into the current text window, at the window's place, as the page display does.
int selected = 0;
void put(int colour) {
  const uint8_t* r = window_at(selected);
  TEXT_WINDOW_T* w = current_text_window();
  if (!r || !w) return;
  int16_t kept = w->current_attr;
  w->current_attr = int16_t(colour ? colour : 7);
  textwin_set_cursor(w, r[winrec::ROW], r[winrec::COLUMN]);
  size_t n = std::strlen(ui_hooks.acc.valstr);
  textwin_write(w, reinterpret_cast<const uint8_t*>(ui_hooks.acc.valstr), int(n < r[winrec::LENGTH] ? n : r[winrec::LENGTH]));
  w->current_attr = kept;
}

int list_count(int) { return int(args.size()); }
int list_type(int, int) { return 8 | 3 << 4; }
void list_load(int, int b, int) {
  *ui_hooks.acc.integer = b >= 0 && b < int(args.size()) ? args[size_t(b)] : 0;
  *ui_hooks.acc.value_type = 3;
}

void install_pages() {
  UI_PAGE_HOOKS_T& h = ui_pages;
  h.page_count = [] { return pages; };
  h.window_count = [] { return windows; };
  h.page_record = page_at;
  h.window_record = window_at;
  h.select_window = [](int w) { selected = w; };
  h.get_window_text = [] { ui_hooks.acc.valstr[0] = 0; };
  h.put_window_text = put;
  h.draw_page = [](int) {};
  h.select_page = [](int) {};
  ui_hooks.arg_list_count = list_count;
  ui_hooks.arg_list_type = list_type;
  ui_hooks.arg_list_load = list_load;
}

bool set_up() {
  static plat::FakeConsole* console = new plat::FakeConsole(25, 80);  // lives to the end
  console->install();
  heap_init();
  screen_reset();
  textwin_reset();
  terminal = TERMINAL_T{};
  terminal.last_row = 24;
  terminal.last_column = 79;
  set_screen_size(24, 79);
  select_screen_driver(DRV_VIDEO);
  open_base_window();
  ui_hooks_defaults();
  install_pages();
  return ui_startup() == 1;
}

int32_t word(const uint8_t*& p, const uint8_t* end) {
  if (end - p < 2) return 0;
  int32_t v = int16_t(p[0] | p[1] << 8);
  p += 2;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = set_up();
  if (!ready || size < 2) return 0;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  int asked = *p++ % (MAX_PAGES + 1);
  pages = std::min<int>(asked, int(size_t(end - p) / RECORD));
  page_bytes.assign(p, p + size_t(pages) * RECORD);
  p += size_t(pages) * RECORD;
  asked = p < end ? *p++ % (MAX_WINDOWS + 1) : 0;
  windows = std::min<int>(asked, int(size_t(end - p) / RECORD));
  window_bytes.assign(p, p + size_t(windows) * RECORD);
  p += size_t(windows) * RECORD;
  args.clear();
  int n = p < end ? *p++ % (MAX_ARGS + 1) : 0;
  for (int i = 0; i < n; ++i) args.push_back(word(p, end));

  clear_error();
  if (!create_desktop()) return 0;
  for (int page = 1; page <= pages; ++page) {
    for (int cls : {3, 6, 24, 9, 2}) {
      OBJECT_T* o = create_object(desktop_object(), 76, cls, "O", page, 0, 0);
      if (MENU_OBJECT_T* m = menu_of(o))
        for (int i = 0; i < 12; ++i) insert_item(m, m->item_count, 0, i % 3 ? "Text" : "*~?");
      put_on_screen(o);
      for (const uint8_t* k = p; k < end && k < p + 24; ++k) {
        int key = *k < 128 ? *k : 257 + (*k % 48);
        send_message(o, 55, mv_int(key), mv_int(0));
        if (live_object(o->id) != o) break;
      }
      if (live_object(o->id) == o) send_message(o, 259, mv_int(p < end ? *p % 12 : 1), mv_int(0));
      clear_error();
    }
    for (int w = -1; w <= image_window_count(page) + 1; ++w)
      show_text_in_window(page, w, w % 2 ? "12.5" : "", 0, w & 1, nullptr);
  }
  int image = define_virtual_image(0, 0);
  if (image) {
    define_virtual_image(0, image);
    OBJECT_T* o = create_object(desktop_object(), 76, 3, "V", image, 0, 0);
    put_on_screen(o);
    for (int w = 1; w <= image_window_count(image); ++w) show_text_in_window(image, w, "x", 0, 0, nullptr);
  }
  ui_shutdown();
  clear_error();
  return 0;
}
