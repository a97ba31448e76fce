// The mouse seam: xterm SGR mouse reporting stands for the PC mouse driver. Reports are taken
// out of the console's input by the key decoder and handed to the callback that the mouse
// layer installs, as the driver's event callback received them. A fake serves the tests.
#pragma once
#include <cstdint>

#include "platform/keydec.h"

namespace qx::plat {

// Receives one report (condition mask, buttons held, x and y in pixels).
using MOUSE_CALLBACK = void (*)(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y);

struct MOUSE_OPS_T {
  // 1 when a mouse can report here (a terminal on both input and output), else 0.
  int (*detect)();
  // Turns the terminal's mouse reporting on or off.
  void (*set_reporting)(int on);
  // Installs the callback (null: reports are dropped).
  void (*set_callback)(MOUSE_CALLBACK callback);
  // Hands a decoded report to the callback (the input pump calls it).
  void (*deliver)(const MOUSE_REPORT_T& report);
};

const MOUSE_OPS_T& mouse_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_mouse_ops(const MOUSE_OPS_T* ops);
const MOUSE_OPS_T& linux_mouse_ops();

// A mouse for tests: present or not, remembers whether reporting is on, and injects reports.
class FakeMouse {
 public:
  explicit FakeMouse(bool present = true);
  ~FakeMouse();
  FakeMouse(const FakeMouse&) = delete;
  FakeMouse& operator=(const FakeMouse&) = delete;
  void install();
  void uninstall();
  // Sends a report to the installed callback, as a terminal report would arrive.
  void inject(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y);

  bool present;
  int reporting = 0;
  MOUSE_CALLBACK callback = nullptr;
};

}  // namespace qx::plat
