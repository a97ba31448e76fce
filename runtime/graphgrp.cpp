// The graphics command group: one handler per command word 896 to 936, each a short call of
// the graphics kernel; graphics on and off (graphsw), the chart points (graphpts), pictures
// (graphimg) and the print helpers (graphprn) live beside it.
#include "runtime/graphgrp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "platform/envtab.h"
#include "platform/speaker.h"
#include "lib/termlist.h"
#include "runtime/dosfiles.h"
#include "runtime/graphimg.h"
#include "runtime/graphkrn.h"
#include "runtime/graphprn.h"
#include "runtime/graphtxt.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/sysgrp.h"

namespace qx {

void load_real_operand(const uint8_t* descriptor, float* place) {
  load_operand_as(descriptor, VT_REAL);
  double v = acc.real;
  if (std::isfinite(v)) v = std::clamp(v, double(-FLT_MAX), double(FLT_MAX));
  *place = float(v);
}

namespace {

constexpr int NEEDS_GRAPHICS = 46;
constexpr int GRAPHICS_FILE_MISSING = 47;
constexpr int DAMAGED_PICTURE = 30;
constexpr int WRITE_FAILED = 4127;

GRAPHICS_STATE_T& g = graphics_state;

bool given(const uint8_t* descriptor) { return (descriptor[2] & 0x0F) != SC_NONE; }

float real_a() {
  float a;
  load_real_operand(cmdregs.op1, &a);
  return a;
}
float real_b() {
  float b;
  load_real_operand(cmdregs.op2, &b);
  return b;
}
int int_m() { return load_operand_int(cmdregs.op1); }
int int_n() { return load_operand_int(cmdregs.op2); }

void store_real(const uint8_t* descriptor, double value) {
  acc.real = value;
  store_operand(descriptor, VT_REAL);
}
void store_integer(const uint8_t* descriptor, int32_t value) {
  acc.integer = value;
  store_operand(descriptor, VT_INTEGER);
}

// A kernel failure that the program must see: the error with the name it concerned.
void kernel_failed(int error, const std::string& name) {
  set_error(error);
  set_error_detail(name.c_str(), 80);
}

// The reference point in device coordinates.
void reference_on_device(int* x, int* y) {
  int16_t dx, dy;
  graphics_kernel_fn121(g.reference_x, g.reference_y, &dx, &dy);
  *x = dx;
  *y = dy;
}

void cmd_nothing() {}
void cmd_graphics_on() { graphics_on(); }
void cmd_graphics_off() { graphics_off(); }

void cmd_reference_point() {
  float a = real_a(), b = real_b();
  g.reference_x = a;
  g.reference_y = b;
}

void cmd_move() {
  float a = real_a(), b = real_b();
  screen.current = DRV_GRAPHICS;
  graphics_kernel_fn31(a, b);
  graphics_kernel_fn35(a, b);
}

void cmd_line_to() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn27(a, b);
}

void cmd_point() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn42(a, b);
}

void cmd_rectangle() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn2(g.reference_x, g.reference_y, a, b);
}

void cmd_keep_904() { graphics_kernel_fn155(real_a()); }

// 905: the filled circle takes its fill style from the high byte of operand 2 through the
// attribute, set for the call only.
void cmd_filled_circle() {
  float a = real_a();
  int n = int_n() & 0xFFFF;
  int kept = screen.attribute;
  screen_set_attribute((n & 0x7F00) + (kept & 0xFF));
  graphics_kernel_fn39(g.reference_x, g.reference_y, a, n & 0xFF);
  screen_set_attribute(kept);
}

void cmd_circle() { graphics_kernel_fn0(g.reference_x, g.reference_y, real_a()); }

void cmd_line_by() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn9(a, b);
}

void cmd_position() {
  float x, y;
  int16_t w;
  graphics_kernel_fn21(&x, &y, &w);
  store_real(cmdregs.op1, x);
  store_real(cmdregs.op2, y);
}

void cmd_keep_910() {
  int m = int_m();
  load_operand_as(cmdregs.op2, VT_INTEGER);
  graphics_kernel_fn149(m, acc.integer);
}

void cmd_keep_912() { graphics_kernel_fn3(real_a()); }

void cmd_ellipse() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn1(g.reference_x, g.reference_y, a, b);
}

// 914: the picture printed through the printer driver of operand 1, QXGRAPH_PRN or the
// terminal record, with the options of operand 2 or QXGRAPH_ATTR, at the size that keeps the
// screen's proportions.
void cmd_print() {
  graphics_kernel_fn204("");
  std::string driver = load_trimmed_text(cmdregs.op1);
  if (driver.empty()) {
    const char* v = plat::get_env("QXGRAPH_PRN");
    driver = v ? v : "";
  }
  if (driver.empty())
    driver.assign(terminal.graph_printer_driver,
                  strnlen(terminal.graph_printer_driver, sizeof terminal.graph_printer_driver));
  if (!graphics_file_exists(&driver)) return kernel_failed(GRAPHICS_FILE_MISSING, driver);
  graphics_kernel_fn204(driver.c_str());
  if (given(cmdregs.op2)) {
    apply_graphics_print_options(load_trimmed_text(cmdregs.op2).c_str());
  } else if (const char* v = plat::get_env("QXGRAPH_ATTR")) {
    apply_graphics_print_options(v);
  }
  set_graphics_aspect(g.largest_x, g.largest_y);
  if (graphics_kernel_fn202() != 0) kernel_failed(WRITE_FAILED, driver);
}

// 916: the text size; the position moves down when a taller cell would stand above the top.
void cmd_text_size() {
  int m = int_m(), n = int_n();
  float x, y;
  int16_t w;
  graphics_kernel_fn25(&x, &y, &w);
  graphics_kernel_fn51(m, m, n, w);
  int16_t cell[6];
  graphics_kernel_fn26(cell);
  float p, q;
  graphics_kernel_fn122(cell[0], cell[0], &p, &q);
  if (y < q) graphics_kernel_fn35(x, q);
}

// 917: the speaker at 1193182 / m hertz, or off for 0.
void cmd_speaker() {
  uint16_t m = uint16_t(int_m());
  if (m != 0)
    plat::speaker_ops().tone(m);
  else
    plat::speaker_ops().silence();
}

// 918: the screen as a PNG file; a name not found is a new file in the data path.
void cmd_write_png() {
  std::string name = load_trimmed_text(cmdregs.op1);
  if (!graphics_file_exists(&name)) name = prefix_data_path(name);
  if (graphics_kernel_fn103(name.c_str()) != 0) kernel_failed(WRITE_FAILED, name);
}

// 919: a PNG file read onto the screen; a name not found does nothing.
void cmd_read_png() {
  std::string name = load_trimmed_text(cmdregs.op1);
  if (!graphics_file_exists(&name)) return;
  if (graphics_kernel_fn104(name.c_str()) != 0) kernel_failed(DAMAGED_PICTURE, name);
}

void cmd_world_window() {
  float a = real_a(), b = real_b();
  graphics_kernel_fn67(g.reference_x, g.reference_y, a, b);
}

void cmd_device_size() {
  store_integer(cmdregs.op1, g.largest_x);
  store_integer(cmdregs.op2, g.largest_y);
  intvar[12] = g.colours;
}

void cmd_chart_reset() { chart_reset(); }
void cmd_chart_add() { chart_add(); }
void cmd_chart_sum() { chart_sum_and_count(); }
void cmd_chart_range() { chart_smallest_and_largest(); }
void cmd_chart_first() { chart_first(); }
void cmd_chart_next() { chart_next(); }

void cmd_line_style() { graphics_kernel_fn11(int_m()); }

void cmd_write_mode() {
  int m = int_m() & 3, n = int_n();
  if (m != 0) graphics_kernel_fn49(m);
  if (n != 0) graphics_kernel_fn129(n | 1);
}

// 930: a picture file put at the reference point in mode 1..8.
void cmd_load_picture() {
  load_operand_as(cmdregs.op2, VT_INTEGER);
  int mode = int(std::clamp<int32_t>(acc.integer, 1, 8));
  std::string name = load_trimmed_text(cmdregs.op1);
  int x, y;
  reference_on_device(&x, &y);
  load_graphics_image(name.c_str(), x, y, mode);
}

// 931: the rectangle from the current position to the reference point saved as a picture;
// the current position becomes the reference point.
void cmd_save_picture() {
  int x1, y1, x2, y2;
  reference_on_device(&x2, &y2);
  int16_t w;
  graphics_kernel_fn21(&g.reference_x, &g.reference_y, &w);
  reference_on_device(&x1, &y1);
  std::string name = load_trimmed_text(cmdregs.op1);
  save_graphics_image(name.c_str(), x1, y1, x2, y2);
}

void cmd_font() {
  std::string name = load_trimmed_text(cmdregs.op1);
  if (graphics_kernel_fn47(name.c_str()) != 0) kernel_failed(GRAPHICS_FILE_MISSING, name);
}

void cmd_aspect() {
  float r;
  graphics_kernel_fn73(&r);
  store_real(cmdregs.op1, r);
  if (given(cmdregs.op2)) graphics_kernel_fn45(real_b());
}

void cmd_keep_934() {
  int m = int_m(), n = int_n();
  graphics_kernel_fn131(m, n);
}

void cmd_kept_935() {
  float x, y;
  int16_t w;
  graphics_kernel_fn132(&x, &y, &w);
  store_real(cmdregs.op1, x);
  store_real(cmdregs.op2, y);
  intvar[12] = w;
}

void cmd_print_option() {
  int m = int_m(), n = int_n();
  graphics_kernel_fn115(m, n);
}

struct GRAPHICS_COMMAND_T {
  void (*run)();
  bool needs_graphics;
};

const GRAPHICS_COMMAND_T graphics_commands[] = {
    {cmd_nothing, true},                 // 896
    {cmd_reference_point, true},         // 897 reference point (x, y)
    {cmd_graphics_on, false},            // 898 graphics on (mode, display driver)
    {cmd_graphics_off, false},           // 899 graphics off
    {cmd_move, true},                    // 900 move to (x, y); driver 4 current
    {cmd_line_to, true},                 // 901 line to (x, y)
    {cmd_point, true},                   // 902 point at (x, y)
    {cmd_rectangle, true},               // 903 rectangle from the reference point to (x, y)
    {cmd_keep_904, true},                // 904 (a)
    {cmd_filled_circle, true},           // 905 filled circle (radius, fill word)
    {cmd_circle, true},                  // 906 circle at the reference point (radius)
    {cmd_line_by, true},                 // 907 line by (dx, dy)
    {cmd_position, true},                // 908 the current position into (x, y)
    {cmd_nothing, true},                 // 909
    {cmd_keep_910, true},                // 910 (n, 32-bit value)
    {cmd_nothing, true},                 // 911
    {cmd_keep_912, true},                // 912 (a)
    {cmd_ellipse, true},                 // 913 ellipse at the reference point (a, b)
    {cmd_print, true},                   // 914 print (printer driver, options)
    {cmd_nothing, true},                 // 915
    {cmd_text_size, true},               // 916 text size (size, value)
    {cmd_speaker, false},                // 917 speaker (divisor; 0 off)
    {cmd_write_png, true},               // 918 the screen into a PNG file (name)
    {cmd_read_png, true},                // 919 a PNG file onto the screen (name)
    {cmd_world_window, true},            // 920 world window (reference point, x, y)
    {cmd_device_size, true},             // 921 largest x and y into (x, y); 12 colours
    {cmd_chart_reset, false},            // 922 chart points reset
    {cmd_chart_add, false},              // 923 add a point (label, value)
    {cmd_chart_sum, false},              // 924 sum and count into (sum, count)
    {cmd_chart_range, false},            // 925 smallest and largest into (low, high)
    {cmd_chart_first, false},            // 926 first point into (label, value)
    {cmd_chart_next, false},             // 927 next point into (label, value)
    {cmd_line_style, true},              // 928 line style (n)
    {cmd_write_mode, true},              // 929 write mode and line width (mode, width)
    {cmd_load_picture, true},            // 930 load a picture (name, mode)
    {cmd_save_picture, true},            // 931 save a picture (name)
    {cmd_font, true},                    // 932 font (name)
    {cmd_aspect, true},                  // 933 aspect ratio into (r); set from (a)
    {cmd_keep_934, false},               // 934 (m, n)
    {cmd_kept_935, false},               // 935 (x, y) and variable 12
    {cmd_print_option, true},            // 936 printer option (option, value)
};

constexpr int FIRST_GRAPHICS_COMMAND = 896;

}  // namespace

void exec_graphics_command() {
  size_t i = size_t(cmdregs.command - FIRST_GRAPHICS_COMMAND);
  const bool known = i < std::size(graphics_commands);
  if (!known || graphics_commands[i].needs_graphics) {
    if (screen.current != DRV_GRAPHICS && screen.base != DRV_GRAPHICS) {
      set_error(NEEDS_GRAPHICS);
      return;
    }
    set_graphics_text_colour(screen.attribute);
  }
  if (known) graphics_commands[i].run();
}

}  // namespace qx
