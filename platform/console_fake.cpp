// A terminal in memory for unit tests: output collected, input handed out in chunks, a size
// that can change as SIGWINCH would report it, and a clock moved by the test or by time-outs.
#include <algorithm>
#include <cstring>

#include "platform/console.h"

namespace qx::plat {

namespace {

FakeConsole* active = nullptr;

int fake_prepare() { return active ? (++active->prepared, 0) : -1; }
void fake_restore(const char* leave, size_t n) {
  if (!active) return;
  active->output.append(leave, n);
  ++active->restored;
}
void fake_write(const void* bytes, size_t n) {
  if (active) active->output.append(static_cast<const char*>(bytes), n);
}
int fake_read(uint8_t* buffer, size_t n, int timeout_ms) {
  if (!active) return -1;
  if (active->input.empty()) {
    // Waiting without a limit for input that never comes ends the input.
    if (active->at_end || timeout_ms < 0) return -1;
    active->clock_ms += timeout_ms;
    return 0;
  }
  size_t k = std::min({n, active->input.size(), active->read_chunk});
  std::memcpy(buffer, active->input.data(), k);
  active->input.erase(0, k);
  return int(k);
}
int fake_size(int* rows, int* cols) {
  if (!active) return -1;
  *rows = active->rows;
  *cols = active->cols;
  return 0;
}
int fake_resized() {
  if (!active || !active->resize_pending) return 0;
  active->resize_pending = false;
  return 1;
}
int64_t fake_now() { return active ? active->clock_ms : 0; }

const CONSOLE_OPS_T fake_table = {fake_prepare, fake_restore, fake_write, fake_read,
                                  fake_size,    fake_resized, fake_now};

}  // namespace

FakeConsole::FakeConsole(int r, int c) : rows(r), cols(c) {}
FakeConsole::~FakeConsole() { uninstall(); }

void FakeConsole::install() {
  active = this;
  set_console_ops(&fake_table);
  console_reset();
}

void FakeConsole::uninstall() {
  if (active != this) return;
  console_reset();
  set_console_ops(nullptr);
  active = nullptr;
}

void FakeConsole::resize(int r, int c) {
  rows = r;
  cols = c;
  resize_pending = true;
}

std::string FakeConsole::take_output() {
  std::string s;
  s.swap(output);
  return s;
}

}  // namespace qx::plat
