// Switching graphics on and off: the kernel and the display driver found and loaded, the text
// state of the text screen kept and screen driver 4 made current; and back. The display and
// printer driver files are found as data files are; kernels only beside the run time or by an
// absolute name, never in the current directory or along the search path.
#include <algorithm>
#include <cstring>
#include <string>

#include "lib/chartab.h"
#include "lib/errstat.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "lib/strutil.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "platform/biosdata.h"
#include "platform/envtab.h"
#include "platform/files.h"
#include "platform/krnload.h"
#include "runtime/graphgrp.h"
#include "runtime/graphkrn.h"
#include "runtime/graphtxt.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "runtime/start.h"
#include "runtime/sysgrp.h"

namespace qx {

GRAPHICS_STATE_T graphics_state;

namespace {

constexpr int GRAPHICS_FILE_MISSING = 47;
constexpr uint16_t HERCULES_CONFIG_PORT = 0x3BF;
constexpr int HERCULES_ADAPTER = 7;
constexpr int HERCULES_VIDEO_MODE = 6;

// A name of the terminal record: its field up to the first NUL.
std::string record_text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

// The value of an environment variable, or the empty text.
std::string environment_text(const char* name) {
  const char* v = plat::get_env(name);
  return v ? v : "";
}

// Error 47 with the name that is missing or refused.
void file_missing(const std::string& name) {
  set_error(GRAPHICS_FILE_MISSING);
  set_error_detail(name.c_str(), 80);
}

// The kernel's file by the kernel rule: beside the run time, or absolute; opened to see that
// it can be read.
bool kernel_file_exists(const std::string& name) {
  std::string path;
  if (name.empty() || plat::kernel_file_path(name.c_str(), &path) < 0) return false;
  int h = plat::file_ops().open(path.c_str(), plat::OPEN_READ, nullptr);
  if (h < 0) return false;
  plat::file_ops().close(h);
  return true;
}

// The default kernel: the run time's own path with its file name replaced.
std::string default_kernel_name() {
  size_t cut = run_time_path.find_last_of(":\\/");
  std::string dir = cut == std::string::npos ? std::string() : run_time_path.substr(0, cut + 1);
  return dir + "graphics.krn";
}

// 1 while the kernel reports ready (the status's second word 0).
bool kernel_ready() {
  int16_t first, second;
  graphics_kernel_status(&first, &second);
  return second == 0;
}

int graphics_mode_number() {
  if ((cmdregs.op1[2] & 0x0F) != SC_NONE) return load_operand_int(cmdregs.op1);
  if (const char* v = plat::get_env("QXGRAPH_MODE")) return text_to_long(v);
  return terminal.graph_mode;
}

std::string display_driver_name() {
  std::string name;
  if ((cmdregs.op2[2] & 0x0F) != SC_NONE) name = load_trimmed_text(cmdregs.op2);
  if (name.empty()) name = environment_text("QXGRAPH_DRVR");
  if (name.empty()) name = record_text(terminal.graph_display_driver, sizeof terminal.graph_display_driver);
  return name;
}

void mouse_ranges(int width, int height) {
  mouse_set_x_range(0, width - 1);
  mouse_set_y_range(0, height - 1);
}

}  // namespace

bool graphics_file_exists(std::string* name) {
  if (name->empty()) return false;
  const ERROR_STATE_T before = err_state;
  CHANNEL_T ch{};
  open_channel(&ch, name->c_str(), CHANNEL_INPUT);
  bool found = ch.status == 0 && (!error_pending() || before.pending);
  if (found && ch.file.name[0]) *name = ch.file.name;
  close_channel(&ch);
  if (!found) {
    // The open's error is the caller's to give: the one pending before stays as it was.
    err_state.pending = before.pending;
    err_state.number = before.number;
    err_state.line = before.line;
    std::memcpy(err_state.detail, before.detail, sizeof err_state.detail);
  }
  return found;
}

void graphics_on() {
  if (base_screen_driver() == DRV_GRAPHICS) return;
  std::string kernel = environment_text("QXGRAPH_KERNEL");
  if (kernel.empty()) kernel = default_kernel_name();
  if (!kernel_file_exists(kernel)) return file_missing(kernel);
  // 3: a kernel that an earlier kernel call loaded stays and serves.
  int loaded = load_graphics_kernel_file(kernel.c_str());
  if (loaded != 0 && loaded != plat::KERNEL_WRONG_STATE) return file_missing(kernel);

  const int mode = graphics_mode_number();
  std::string driver = display_driver_name();
  if (!graphics_file_exists(&driver)) return file_missing(driver);
  graphics_kernel_fn133(driver.c_str());
  if (!kernel_ready()) return file_missing(driver);
  int16_t adapter;
  graphics_kernel_fn74(&adapter);
  if (adapter == HERCULES_ADAPTER) plat::port_write(HERCULES_CONFIG_PORT, 1);
  graphics_kernel_fn13(mode);
  if (!kernel_ready()) return file_missing(driver);
  std::string upper = driver;
  for (char& c : upper) c = char(to_upper_char(static_cast<unsigned char>(c)));
  if (upper.find("GKXHERC.DSP") != std::string::npos) set_bios_video_mode_byte(HERCULES_VIDEO_MODE);

  GRAPHICS_STATE_T& g = graphics_state;
  g.mode = mode;
  g.attribute = screen.attribute;
  g.clear_attribute = screen.clear_attribute;
  g.base_driver = screen.base;
  g.current_driver = screen.current;
  g.window_driver_was_current = screen.current == DRV_WINDOW;
  graphics_text_begin();
  select_screen_driver(DRV_GRAPHICS);
  display.current_page = 0;
  intvar[9] = 0;

  graphics_kernel_fn51(1, 1, 0, 1);
  screen_set_attribute(ATTR_HIGHLIGHT);
  g.reference_x = g.reference_y = 1002.0f;
  graphics_kernel_fn67(0, 1002.0f, 1002.0f, 0);
  screen_goto(0, 0);

  int16_t largest_x, largest_y, colours;
  graphics_kernel_fn144(&largest_x, &largest_y);
  graphics_kernel_fn151(&colours);
  g.largest_x = largest_x;
  g.largest_y = largest_y;
  g.colours = colours;
  mouse_ranges(largest_x + 1, largest_y + 1);
  hide_hardware_cursor();
  graphics_text_grid(largest_x, largest_y);

  if (textwin.base) reset_base_window();
  mouse_switch(1);
  if (g.window_driver_was_current) refresh_screen();
}

void graphics_off() {
  if (base_screen_driver() != DRV_GRAPHICS) return;
  const GRAPHICS_STATE_T& g = graphics_state;
  const int remembered = screen.current;
  // The kernel goes, and with it the graphics grid: the text screen's rows and columns and
  // the text mouse ranges are back, driver 2 current.
  leave_graphics_mode();
  display.current_page = 0;
  intvar[9] = 0;
  // The saved base driver (the keyboard follows it), then the current one: driver 5 when it
  // was current at the end, else the one current at the start (its base when that was 5).
  select_screen_driver(g.base_driver);
  if (remembered == DRV_WINDOW)
    screen.current = DRV_WINDOW;
  else
    screen.current = g.window_driver_was_current ? g.base_driver : g.current_driver;
  screen.clear_attribute = g.clear_attribute;
  if (g.attribute == ATTR_ENTER || g.attribute == ATTR_LEAVE)
    screen.attribute = g.attribute;
  else
    screen_set_attribute(g.attribute);
  mouse_ranges((screen.last_col + 1) * 8, (screen.last_row + 1) * 8);
  if (textwin.base) reset_base_window();
  refresh_screen();
  mouse_switch(1);
}

}  // namespace qx
