// The keyboard layer: the keyboard type, the BIOS keyboard (here the platform's key decoder)
// with its scan-code prefix, the keyboard mode switched with the console, and the readers
// that turn driver characters into key codes.
#pragma once
#include <cstdint>

namespace qx {

// 0 not yet known, 1 standard BIOS keyboard, 2 enhanced keyboard.
extern uint16_t keyboard_type;

// The enhanced keyboard: the key decoder gives every key the enhanced keyboard has.
int detect_keyboard_type();

// Detects the type when not yet known, then 1 when a key waits (a scan code kept from the
// last read counts), else 0.
int kbd_key_waiting();

// The next BIOS key without waiting: 0 when none; 7 for a key whose character is 0, 0xE0 or
// 0xE1 with a scan code, the scan code following on the next call; 7 for a typed Ctrl+G,
// followed by PREFIXED_CHAR + 7, so that the prefix always announces a second value; else
// the character.
int kbd_read_key();

// The platform's keyboard calls: 1 when a key waits; the key as scan << 8 | character
// (0 when none).
int kbd_key_check();
uint16_t kbd_get_key();

// On console preparation: QXKBD read when the type is not yet known, then the mouse on.
// Off: the mouse off.
void kbd_mode_on();
void kbd_mode_off();

// Waits for a key through the current screen driver and translates it (translate_key).
uint16_t read_key_code();
// The same without waiting: 0 when no key waits.
uint16_t poll_key_code();

// Forgets a kept scan code and the type (tests).
void keyboard_reset();

}  // namespace qx
