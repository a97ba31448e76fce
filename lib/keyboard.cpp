// The keyboard layer over the platform's key decoder, which stands for the BIOS keyboard.
#include "lib/keyboard.h"

#include <cstdlib>

#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "platform/envtab.h"
#include "platform/keydec.h"

namespace qx {

// Serves keys as a stream of driver characters in which 7 announces a second value, held in `kept`
// until the next read. Callers must therefore read again after a 7. read_key_code and
// poll_key_code work one level higher: they read through the screen driver and let translate_key
// consume the pair.
uint16_t keyboard_type = 0;

namespace {
int kept = -1;  // the value that follows a returned prefix 7
}

int detect_keyboard_type() { return 2; }

int kbd_key_check() {
  if (plat::input_key_waiting()) return 1;
  return plat::input_pump(0);
}

uint16_t kbd_get_key() {
  uint16_t k = 0;
  if (!plat::input_take_key(&k)) return 0;
  return k;
}

int kbd_key_waiting() {
  if (keyboard_type == 0) keyboard_type = uint16_t(detect_keyboard_type());
  if (kept >= 0) return 1;
  return kbd_key_check();
}

int kbd_read_key() {
  if (kept >= 0) {
    int v = kept;
    kept = -1;
    return v;
  }
  if (!kbd_key_waiting()) return 0;
  uint16_t k = kbd_get_key();
  int ch = k & 0xFF, scan = k >> 8;
  // A key of 0x4800 has character 0 and scan code 72, so this call returns 7 and the next one 72.
  if ((ch == 0 || ch == 0xE0 || ch == 0xE1) && scan != 0) {
    kept = scan;
    return 7;
  }
  if (ch == 7) {  // Ctrl+G: the prefix announces the character itself
    kept = PREFIXED_CHAR + 7;
    return 7;
  }
  return ch;
}

void kbd_mode_on() {
  if (keyboard_type == 0) {
    // Text that is not a number gives 0, which leaves the type unknown, so the first
    // kbd_key_waiting still detects it.
    if (const char* v = plat::get_env("QXKBD"); v && *v) keyboard_type = uint16_t(std::atoi(v));
  }
  mouse_switch(1);
}

void kbd_mode_off() { mouse_switch(0); }

uint16_t read_key_code() { return translate_key(screen_read_key(), screen_read_key); }

uint16_t poll_key_code() {
  int c = poll_key();
  if (c == 0) return 0;
  return translate_key(c, screen_read_key);
}

void keyboard_reset() {
  kept = -1;
  keyboard_type = 0;
}

}  // namespace qx
