// Screen driver 4: text cells on the graphics screen through the graphics kernel, the
// graphics text cursor, leaving graphics.
#include "runtime/graphtxt.h"

#include <algorithm>

#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "platform/biosdata.h"
#include "platform/console.h"
#include "runtime/graphkrn.h"

namespace qx {

namespace {

const SCREEN_DRIVER_T graphics_text_driver = {
    graphics_text_clear,     graphics_text_goto,   graphics_text_clear_to_end,
    graphics_text_wait_key,  graphics_text_new_line, graphics_text_put_char,
    graphics_text_write,     graphics_text_write,  graphics_text_init,
    set_graphics_text_colour};

// The text screen's size while graphics are on.
int text_last_row = 24, text_last_col = 79;

int device(long v) { return int(std::clamp<long>(v, -32768, 32767)); }

// The kernel's text cell: height and width, 0 counted as 1.
void cell_size(int* h, int* w) {
  int16_t cell[6];
  graphics_kernel_fn26(cell);
  *h = cell[0] > 0 ? cell[0] : 1;
  *w = cell[1] > 0 ? cell[1] : 1;
}

// One cell's world width and height.
void cell_world_size(float* dx, float* dy) {
  int h, w;
  cell_size(&h, &w);
  graphics_kernel_fn122(w, h, dx, dy);
}

void set_grid(int last_row, int last_col) {
  screen.last_row = last_row;
  screen.last_col = last_col;
  screen.last_row_start = last_row * (last_col + 1);
  screen.cells = (last_row + 1) * (last_col + 1);
  if (screen.cursor >= screen.cells) screen.cursor = 0;
}

}  // namespace

void graphics_text_init() { screen.sent_attribute = screen.attribute; }

void graphics_text_clear() {
  graphics_kernel_fn4();
  graphics_text_goto(0, 0);
}

void graphics_text_goto(int row, int col) {
  int h, w;
  cell_size(&h, &w);
  float x, y;
  graphics_kernel_fn122(device(long(col) * w), device(long(row + 1) * h), &x, &y);
  graphics_kernel_fn35(x, y);
}

void graphics_text_new_line() {
  float dx, dy, x, y;
  int16_t w;
  cell_world_size(&dx, &dy);
  graphics_kernel_fn25(&x, &y, &w);
  graphics_kernel_fn35(0, y + dy);
}

void graphics_text_put_char(int c) {
  uint8_t ch = uint8_t(c);
  if (ch == 10) {
    graphics_text_new_line();
  } else if (ch == 0 || ch == 8) {
    float dx, dy, x, y;
    int16_t w;
    cell_world_size(&dx, &dy);
    graphics_kernel_fn25(&x, &y, &w);
    graphics_kernel_fn35(ch == 0 ? x + dx : x - dx, y);
  } else if (ch == 7) {
    term_put_char(7);  // the bell
  } else {
    graphics_kernel_fn185(ch);  // also 13: the kernel's glyph, no carriage return
  }
}

void graphics_text_write(const uint8_t* buffer, int n) {
  for (int i = 0; i < n; ++i) graphics_text_put_char(buffer[i]);
}

void graphics_text_clear_to_end(int row, int col) {
  graphics_text_goto(row, col);
  // The last column of a row is not written: a character there would move past the edge.
  for (int r = row; r <= screen.last_row; ++r) {
    int blanks = r == row ? screen.last_col - col : screen.last_col;
    for (int i = 0; i < blanks; ++i) graphics_text_put_char(' ');
    if (r < screen.last_row) graphics_text_new_line();
  }
  graphics_text_goto(row, col);
}

int graphics_text_wait_key() { return console_wait_key(); }

void set_graphics_text_colour(int a) {
  a &= 0xFFFF;
  if (a & 0x8000) {  // the enter and leave codes
    if (a == ATTR_LEAVE) {
      leave_graphics_mode();
      // The base window had the graphics grid's size: it takes the text screen's again, so
      // that the error line and what is written after a child run stay inside the screen.
      if (textwin.base) reset_base_window();
    }
    return;
  }
  screen.sent_attribute = a;
  graphics_kernel_fn46(a & 15);
  graphics_kernel_fn52(a & 15, (a >> 4) & 15);
  graphics_kernel_fn48((a >> 8) + 1);
}

void set_graphics_cursor(int flag) { graphics_kernel_fn16(flag, 8, 15); }

void hide_graphics_cursor() { set_graphics_cursor(0); }

void show_graphics_cursor() {
  float x, y;
  int16_t w;
  graphics_kernel_fn25(&x, &y, &w);
  set_graphics_cursor(1);
  graphics_kernel_fn35(x, y);
}

void graphics_text_begin() {
  screen_drivers[DRV_GRAPHICS] = graphics_text_driver;
  graphics_cursor_hooks = {hide_graphics_cursor, show_graphics_cursor};
  text_last_row = screen.last_row;
  text_last_col = screen.last_col;
  plat::console_graphics_begin(graphics_kernel_picture);
}

void graphics_text_grid(int largest_x, int largest_y) {
  int h, w;
  cell_size(&h, &w);
  set_grid(std::clamp(largest_y / h, 0, 255), std::clamp(largest_x / w, 0, 255));
}

void leave_graphics_mode() {
  graphics_kernel_fn58();
  graphics_kernel_fn204("");
  int16_t w;
  graphics_kernel_fn93(&w);
  graphics_kernel_fn134(w);
  load_graphics_kernel_file("");
  // Whatever comes next (a child program, the shell) writes into the text screen.
  set_grid(text_last_row, text_last_col);
  mouse_set_x_range(0, (text_last_col + 1) * 8 - 1);
  mouse_set_y_range(0, (text_last_row + 1) * 8 - 1);
  plat::console_graphics_end();
  select_screen_driver(DRV_VIDEO);
}

int set_bios_video_mode_byte(int value) { return plat::set_bios_video_mode(uint8_t(value)); }

}  // namespace qx
