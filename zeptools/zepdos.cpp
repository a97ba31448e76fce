// DOS console input of the word-processor tools: characters without echo and buffered lines.
#include "zeptools/zepdos.h"

#include "platform/zepcon.h"

namespace qx::zep {
namespace {
int pending_scan = -1;  // the scan code of an extended key, given at the next call
}

int dos_read_char() {
  if (pending_scan >= 0) {
    int s = pending_scan;
    pending_scan = -1;
    return s;
  }
  uint16_t k = con_read_key();
  if (k == KEY_INPUT_ENDED) return -1;
  if (key_char(k) == 0 && key_scan(k) != 0) {
    pending_scan = key_scan(k);
    return 0;
  }
  return key_char(k);
}

int dos_read_line(std::string* out, int max) {
  out->clear();
  for (;;) {
    uint16_t k = con_read_key();
    if (k == KEY_INPUT_ENDED) return -1;
    uint8_t c = key_char(k);
    if (c == 0x03) return -1;
    if (c == '\r') {
      con_tty('\r');
      return 0;
    }
    if (c == 0x08) {
      if (!out->empty()) {
        out->pop_back();
        con_tty_text("\b \b");
      }
      continue;
    }
    if (c == 0x1B) {
      for (size_t i = 0; i < out->size(); ++i) con_tty_text("\b \b");
      out->clear();
      continue;
    }
    if (c < 0x20) continue;  // extended keys and other control keys are not taken
    if (int(out->size()) >= max) {
      con_tty(0x07);
      continue;
    }
    *out += char(c);
    con_tty(c);
  }
}

}  // namespace qx::zep
