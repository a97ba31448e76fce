// The mouse seam's Linux table (reporting through the console, reports from the decoder) and
// the fake for tests.
#include "platform/mouse.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/envtab.h"

namespace qx::plat {

namespace {

// Routes mouse reports through a replaceable table of functions. Callers reach it by mouse_ops(),
// which yields the Linux table until set_mouse_ops installs another. Each table keeps its own
// callback: the Linux one in a global, the fake one in the FakeMouse object, so a callback set
// through one is not seen by the other.
MOUSE_CALLBACK linux_callback = nullptr;

int linux_detect() {
  const char* term = get_env("TERM");
  // An unset TERM does not rule a mouse out; only "dumb" does.
  if (term && std::strcmp(term, "dumb") == 0) return 0;
  return isatty(0) && isatty(1) ? 1 : 0;
}
void linux_set_reporting(int on) { console_mouse_reporting(on); }
void linux_set_callback(MOUSE_CALLBACK cb) { linux_callback = cb; }
void linux_deliver(const MOUSE_REPORT_T& r) {
  if (linux_callback) linux_callback(r.mask, r.buttons, r.x, r.y);
}

const MOUSE_OPS_T linux_table = {linux_detect, linux_set_reporting, linux_set_callback,
                                 linux_deliver};
const MOUSE_OPS_T* current = &linux_table;

// The table holds plain function pointers without an object argument, so the fake functions find
// their FakeMouse here and do nothing while it is null.
FakeMouse* active = nullptr;
int fake_detect() { return active && active->present ? 1 : 0; }
void fake_set_reporting(int on) {
  if (active) active->reporting = on;
}
void fake_set_callback(MOUSE_CALLBACK cb) {
  if (active) active->callback = cb;
}
void fake_deliver(const MOUSE_REPORT_T& r) {
  if (active && active->callback) active->callback(r.mask, r.buttons, r.x, r.y);
}
const MOUSE_OPS_T fake_table = {fake_detect, fake_set_reporting, fake_set_callback, fake_deliver};

}  // namespace

const MOUSE_OPS_T& mouse_ops() { return *current; }
void set_mouse_ops(const MOUSE_OPS_T* ops) { current = ops ? ops : &linux_table; }
const MOUSE_OPS_T& linux_mouse_ops() { return linux_table; }

FakeMouse::FakeMouse(bool p) : present(p) {}
FakeMouse::~FakeMouse() { uninstall(); }
void FakeMouse::install() {
  active = this;
  set_mouse_ops(&fake_table);
}
void FakeMouse::uninstall() {
  // With a second fake installed over this one, destroying the first must not take the second's
  // table away.
  if (active != this) return;
  set_mouse_ops(nullptr);
  active = nullptr;
}
void FakeMouse::inject(uint16_t mask, uint16_t buttons, uint16_t x, uint16_t y) {
  // Calls the callback directly, not through the table, so it works even when this fake is not
  // installed.
  if (callback) callback(mask, buttons, x, y);
}

}  // namespace qx::plat
