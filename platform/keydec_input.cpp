// The input pump: reads the console seam with poll()-based waits, feeds the key decoder,
// resolves a lone Esc after its pause and hands mouse reports to the mouse seam.
#include <signal.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/exits.h"
#include "platform/keydec.h"
#include "platform/mouse.h"

namespace qx::plat {

namespace {

KEYDEC_T decoder;

void hang_up() {
  // The terminal is gone: end as a hang-up does, with everything put back first.
  run_exit_handlers();
  signal(SIGHUP, SIG_DFL);
  kill(getpid(), SIGHUP);
  _exit(128 + SIGHUP);
}

INPUT_END_ACTION end_action = hang_up;

void deliver_mice() {
  while (!decoder.mice.empty()) {
    MOUSE_REPORT_T r = decoder.mice.front();
    decoder.mice.pop_front();
    mouse_ops().deliver(r);
  }
}

}  // namespace

void input_set_mode(int mode) { decoder.mode = mode == KD_BIOS ? KD_BIOS : KD_RAW; }
int input_mode() { return decoder.mode; }

int input_pump(int timeout_ms) {
  const CONSOLE_OPS_T& ops = console_ops();
  console_flush();
  const int64_t start = ops.now_ms();
  for (;;) {
    int64_t now = ops.now_ms();
    keydec_timeout(&decoder, now);
    bool mouse_reported = !decoder.mice.empty();
    deliver_mice();
    if (!decoder.keys.empty()) return 1;
    if (mouse_reported) return 0;  // a mouse event ends a wait as a key does
    // Wait for input, but no longer than the caller allows or a pending Esc may wait.
    int64_t wait = -1;
    if (timeout_ms >= 0) wait = timeout_ms - (now - start) > 0 ? timeout_ms - (now - start) : 0;
    int64_t deadline = keydec_deadline(decoder);
    if (deadline >= 0) {
      int64_t left = deadline > now ? deadline - now : 0;
      if (wait < 0 || left < wait) wait = left;
    }
    if (wait != 0) console_show_graphics();  // the user sees the picture while we wait
    uint8_t buf[256];
    int n = ops.read(buf, sizeof buf, int(wait));
    if (n < 0) {
      end_action();
      return decoder.keys.empty() ? 0 : 1;
    }
    if (n > 0) {
      keydec_feed(&decoder, buf, size_t(n), ops.now_ms());
      continue;
    }
    console_flush();  // woken by a change of size: repaint at the new size
    int64_t after = ops.now_ms();
    if (deadline >= 0 && after >= deadline) continue;  // resolve the pending Esc
    if (timeout_ms >= 0 && after - start >= timeout_ms) return 0;
  }
}

int input_take_key(uint16_t* key) {
  if (decoder.keys.empty()) return 0;
  *key = decoder.keys.front();
  decoder.keys.pop_front();
  return 1;
}

int input_key_waiting() { return decoder.keys.empty() ? 0 : 1; }

int input_query_device_attributes(int timeout_ms, std::vector<int>* attributes) {
  const CONSOLE_OPS_T& ops = console_ops();
  decoder.attributes_seen = false;
  console_write_codes("\x1b[c", 3);
  console_flush();
  const int64_t start = ops.now_ms();
  while (!decoder.attributes_seen) {
    int64_t left = timeout_ms - (ops.now_ms() - start);
    if (left <= 0) break;
    uint8_t buf[256];
    int n = ops.read(buf, sizeof buf, int(left));
    if (n < 0) break;  // the end of input is the pump's to handle
    if (n > 0) keydec_feed(&decoder, buf, size_t(n), ops.now_ms());
  }
  if (!decoder.attributes_seen) return 0;
  if (attributes) *attributes = decoder.device_attributes;
  return 1;
}

void set_input_end_action(INPUT_END_ACTION action) { end_action = action ? action : hang_up; }

void input_reset() {
  int mode = decoder.mode;
  decoder = KEYDEC_T{};
  decoder.mode = mode;
}

}  // namespace qx::plat
