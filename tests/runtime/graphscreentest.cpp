// A test program for the graphics screen end to end (not a product): loads the installed
// terminal and the kernel and display driver named by its arguments, writes "HELLO" and a
// rectangle on the graphics screen and waits for a key; then draws a circle and waits twice
// (the second wait with nothing new); then leaves graphics and gives the terminal back.
#include "lib/fieldedt.h"
#include "lib/screen.h"
#include "platform/exits.h"
#include "runtime/graphkrn.h"
#include "runtime/graphtxt.h"

using namespace qx;

int main(int argc, char** argv) {
  plat::install_signal_handling();
  if (argc < 3) return 2;
  if (load_terminal(nullptr, 0) != 0) return 223;
  init_screen_input();
  if (load_graphics_kernel_file(argv[1]) != 0) return 3;
  graphics_kernel_fn133(argv[2]);
  graphics_kernel_fn13(0);
  int16_t first, second, x, y;
  graphics_kernel_status(&first, &second);
  if (second != 0) return 4;
  graphics_text_begin();
  select_screen_driver(DRV_GRAPHICS);
  graphics_kernel_fn51(1, 1, 0, 1);
  graphics_kernel_fn67(0, 1002, 1002, 0);
  graphics_kernel_fn144(&x, &y);
  graphics_text_grid(x, y);
  hide_hardware_cursor();
  screen_set_attribute(0x1E);
  screen_goto(1, 2);
  screen_write_string("HELLO");
  graphics_kernel_fn2(100, 200, 600, 600);
  screen_read_key();
  graphics_kernel_fn0(500, 500, 200);
  screen_read_key();
  screen_read_key();
  leave_graphics_mode();
  screen_set_attribute(ATTR_LEAVE);
  return 0;
}
