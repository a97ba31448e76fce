// The fake program's pages and windows and the page hooks over them.
#include "tests/ui/fakepages.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "ui/image.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/uihooks.h"

namespace qx::test {

// Keeps a small in-memory program, built up by page() and window(), and serves it to the object
// system through hooks that all reach it via fake_program. Window output takes the accumulator
// text, stores it in the selected window's slot, logs it, and paints it only while that window's
// page is current. Drawing a page makes it current and repaints its background and then its slots,
// so text put earlier on a hidden page appears then. The fixture sets up console, screen and base
// window before installing the hooks and starting the object system.
FakePages* fake_program = nullptr;

namespace {

// Set by the select_window hook and used by both put and get; 0 means no window.
int selected = 0;

// A colour byte of 255 means none of its own: the window falls back to its page's window colour,
// and that to 1. The window number must be valid, as the record is read unchecked.
int colour_of(int w) {
  const uint8_t* r = fake_program->window_record(w);
  if (r[winrec::COLOUR] != 255) return r[winrec::COLOUR];
  const uint8_t* pg = fake_program->page_record(r[winrec::PAGE]);
  return pg[pagerec::WINDOW_COLOUR] != 255 ? pg[pagerec::WINDOW_COLOUR] : 1;
}

// Writes text at (row, col) of the current text window in `colour`.
void write_at(int row, int col, const std::string& text, int colour) {
  TEXT_WINDOW_T* w = current_text_window();
  if (!w || text.empty()) return;
  int16_t kept = w->current_attr;
  w->current_attr = int16_t(colour);
  textwin_set_cursor(w, row, col);
  textwin_write(w, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()));
  w->current_attr = kept;
}

// Colour 0 asks for the window's own colour. The text ends at the first NUL, whatever the
// accumulator's length says, and is padded or cut to the window: "abc" in a window of 5 is stored
// as "abc" and two blanks.
void put(int colour) {
  if (selected <= 0) return;
  const uint8_t* r = fake_program->window_record(selected);
  int length = r[winrec::LENGTH];
  std::string text(ui_hooks.acc.valstr, std::strlen(ui_hooks.acc.valstr));
  text.resize(size_t(length), ' ');
  fake_program->slots[size_t(selected)] = text;
  int c = colour ? colour : colour_of(selected);
  fake_program->puts.push_back({selected, text, c});
  if (r[winrec::PAGE] == fake_program->current_page) write_at(r[winrec::ROW], r[winrec::COLUMN], text, c);
}

void get() {
  std::string text = selected > 0 ? fake_program->slots[size_t(selected)] : "";
  // Only trailing blanks and fill characters go, so with '_' as the fill "a_b_ " reads back as
  // "a_b" with length 3.
  while (!text.empty() && (text.back() == ' ' || uint8_t(text.back()) == terminal.fill_char))
    text.pop_back();
  std::strcpy(ui_hooks.acc.valstr, text.c_str());
  *ui_hooks.acc.valstr_length = uint16_t(text.size());
}

void draw(int p) {
  fake_program->current_page = p;
  fake_program->draws++;
  const std::string& background = fake_program->page_texts[size_t(p - 1)];
  int row = 0;
  size_t start = 0;
  // An empty background has no rows. After a final newline, start equals the size, which still
  // gives one last empty line before the break.
  while (start <= background.size() && !background.empty()) {
    size_t end = background.find('\n', start);
    std::string line = background.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const uint8_t* pg = fake_program->page_record(p);
    write_at(row++, 0, line, pg[pagerec::COLOUR] == 255 ? 2 : pg[pagerec::COLOUR]);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const uint8_t* pg = fake_program->page_record(p);
  // Windows come after the background because their slots overwrite the field marks in the page
  // text.
  for (int w = get_le16(pg + pagerec::FIRST_WINDOW); w <= get_le16(pg + pagerec::LAST_WINDOW); ++w) {
    const uint8_t* r = fake_program->window_record(w);
    write_at(r[winrec::ROW], r[winrec::COLUMN], fake_program->slots[size_t(w)], colour_of(w));
  }
}

}  // namespace

// Entry 0 of both vectors is a placeholder, so window numbers index them directly.
FakePages::FakePages() : windows(1, std::vector<uint8_t>(16, 0)), slots(1) {}

int FakePages::page(int row, int col, int lines, int width, const std::string& text) {
  std::vector<uint8_t> r(16, 0);
  put_le16(&r[pagerec::LINES], uint16_t(lines));
  int next = int(windows.size());
  put_le16(&r[pagerec::FIRST_WINDOW], uint16_t(next));
  // Last is one below first, which makes the range empty until window() adds to it.
  put_le16(&r[pagerec::LAST_WINDOW], uint16_t(next - 1));
  r[pagerec::COLUMN] = uint8_t(col);
  r[pagerec::ROW] = uint8_t(row);
  r[pagerec::WINDOW_COLOUR] = 255;
  r[pagerec::COLOUR] = 255;
  r[pagerec::WIDTH] = uint8_t(width);
  pages.push_back(r);
  page_texts.push_back(text);
  return int(pages.size());
}

int FakePages::window(int row, int col, int length, int type, int colour) {
  std::vector<uint8_t> r(16, 0);
  r[winrec::COLOUR] = uint8_t(colour);
  r[winrec::PAGE] = uint8_t(pages.size());
  r[winrec::ROW] = uint8_t(row);
  r[winrec::COLUMN] = uint8_t(col);
  r[winrec::LENGTH] = uint8_t(length);
  r[winrec::TYPE] = uint8_t(type);
  windows.push_back(r);
  slots.push_back(std::string(size_t(length), ' '));
  int w = int(windows.size()) - 1;
  // The page's windows must stay one consecutive range, so they are all added before the next page
  // is made; at least one page must exist.
  put_le16(&pages.back()[pagerec::LAST_WINDOW], uint16_t(w));
  return w;
}

int FakePages::grid(int row, int col, int rows, int per_row, int length, int gap) {
  int first = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < per_row; ++c) {
      // With col 2, length 5 and gap 1 the windows of a row start at columns 2, 8 and 14.
      int w = window(row + r, col + c * (length + gap), length);
      if (!first) first = w;
    }
  return first;
}

uint8_t* FakePages::page_record(int p) {
  return p >= 1 && p <= int(pages.size()) ? pages[size_t(p - 1)].data() : nullptr;
}

uint8_t* FakePages::window_record(int w) {
  return w >= 1 && w < int(windows.size()) ? windows[size_t(w)].data() : nullptr;
}

void FakePages::install() {
  fake_program = this;
  UI_PAGE_HOOKS_T& h = ui_pages;
  h.page_count = [] { return int(fake_program->pages.size()); };
  h.window_count = [] { return int(fake_program->windows.size()) - 1; };
  h.page_record = [](int p) { return fake_program->page_record(p); };
  h.window_record = [](int w) { return fake_program->window_record(w); };
  h.select_window = [](int w) { selected = w; };
  h.get_window_text = get;
  h.put_window_text = put;
  h.draw_page = draw;
  h.select_page = [](int p) { fake_program->current_page = p; };
  h.default_window_colour = [] { return 1; };
  h.display_registers_size = sizeof(int);
  h.save_display_registers = [](void* copy) { std::memcpy(copy, &fake_program->current_page, sizeof(int)); };
  h.restore_display_registers = [](const void* copy) {
    std::memcpy(&fake_program->current_page, copy, sizeof(int));
  };
  h.clear_display_registers = [] { fake_program->current_page = 0; };
  // The hook points into this object, which must therefore outlive its use.
  h.edit_column = &edit_column;
}

void ImageTest::SetUp() {
  con.install();
  screen_reset();
  textwin_reset();
  terminal = TERMINAL_T{};
  terminal.normal_codes[0] = 2, terminal.normal_codes[1] = 27, terminal.normal_codes[2] = 0x07;
  terminal.highlight_codes[0] = 2, terminal.highlight_codes[1] = 27, terminal.highlight_codes[2] = 0x70;
  terminal.last_row = 24;
  terminal.last_column = 79;
  terminal.fill_char = '_';
  set_screen_size(24, 79);
  select_screen_driver(DRV_VIDEO);
  open_base_window();
  fake_pages.install();
  UiTest::SetUp();
  // This is file-wide state, so a selection left by an earlier test would otherwise carry over.
  selected = 0;
}

void ImageTest::TearDown() {
  UiTest::TearDown();
  textwin_reset();
  screen_reset();
  // The hooks dereference fake_program, so they are replaced before it becomes null.
  ui_page_hooks_defaults();
  fake_program = nullptr;
}

std::string ImageTest::row(int r) const { return cells(r, 0, 80); }

std::string ImageTest::cells(int r, int col, int n) const {
  const uint8_t* v = plat::console_video_peek();
  std::string s;
  // A cell is two bytes, character then attribute: row 1, column 2 has its character at byte 164
  // and its attribute at 165. Columns past 79 are left out, so the result can be shorter than n.
  for (int c = col; c < col + n && c < 80; ++c) s.push_back(char(v[(r * 80 + c) * 2]));
  return s;
}

int ImageTest::attribute(int r, int col) const {
  return plat::console_video_peek()[(r * 80 + col) * 2 + 1];
}

OBJECT_T* ImageTest::make_image_object(const char* name, int cls, int image) {
  return create_object(desktop_object(), 40, cls, name, image, 0, 0);
}

}  // namespace qx::test
