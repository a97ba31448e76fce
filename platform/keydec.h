// The key decoder that stands for the PC's BIOS keyboard: it turns what a terminal sends
// (xterm, VT220 and Linux-console sequences, UTF-8 text, SGR mouse reports) into BIOS keys
// (scan code in the high byte, character in the low byte) or, for the terminal screen modes,
// into CP850 bytes as the terminal sent them; and the input pump over the console seam.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace qx::plat {

// A mouse report in the PC mouse driver's form: condition mask (bit 0 movement, 1 left
// press, 2 left release, 3 right press, 4 right release, 5 middle press, 6 middle release),
// buttons held (1 left, 2 right, 4 middle), position in pixels (a cell is 8 x 8).
struct MOUSE_REPORT_T {
  uint16_t mask = 0, buttons = 0, x = 0, y = 0;
};

// How long a lone Esc (or an unfinished sequence) waits for the rest, in milliseconds.
constexpr int ESC_WAIT_MS = 35;

enum KEYDEC_MODE { KD_BIOS = 1, KD_RAW = 0 };

struct KEYDEC_T {
  int mode = KD_BIOS;
  std::string pending;             // bytes of an unfinished sequence or UTF-8 character
  int64_t pending_since = 0;       // when its last byte arrived
  uint16_t mouse_buttons = 0;      // buttons held, from the reports so far
  std::deque<uint16_t> keys;       // decoded keys, oldest first
  std::deque<MOUSE_REPORT_T> mice; // decoded mouse reports, oldest first
  // The terminal's last Primary Device Attributes reply (CSI ? class ; feature ... c): taken
  // out of the input in both modes, never a key.
  std::vector<int> device_attributes;
  bool attributes_seen = false;
};

// Feeds bytes that arrived at `now` (ms). In KD_BIOS mode every complete sequence becomes a
// BIOS key: a typed character c is c with scan code 0 (so CP850 0xE0 and 0xE1 are
// characters), a named key is 0xE0 or 0 with its scan code as the enhanced BIOS keyboard
// gives it with Shift, Ctrl and Alt; DEL and Ctrl+H are both Backspace; an unknown sequence is
// dropped. In KD_RAW mode every key is a byte as the terminal sent it (0 included), UTF-8
// turned into CP850. Mouse reports are taken out in both modes.
void keydec_feed(KEYDEC_T* d, const uint8_t* bytes, size_t n, int64_t now);

// When an unfinished sequence has waited ESC_WAIT_MS by `now`, it is resolved: a lone Esc
// becomes the Esc key (a lone Esc byte in KD_RAW mode), Esc and "[" or "O" become Alt+"["
// or Alt+O, anything longer is dropped.
void keydec_timeout(KEYDEC_T* d, int64_t now);

// When keydec_timeout has work to do, or -1 when nothing waits.
int64_t keydec_deadline(const KEYDEC_T& d);

// ---- the input pump over the console seam ------------------------------------------------

// Selects how input is decoded from now on (the PC screen modes: KD_BIOS).
void input_set_mode(int mode);
int input_mode();

// Pending screen output goes out, then input is read for at most timeout_ms (0: only what is
// there already, -1: until something arrives) and decoded; mouse reports go to the mouse
// seam. Returns 1 when a key waits; a mouse report handed on ends the wait too (0 when no key
// came with it). At the end of input the end action runs.
int input_pump(int timeout_ms);

// Takes the next decoded key: 1 and *key set, or 0 when none waits (no reading).
int input_take_key(uint16_t* key);
// 1 when a decoded key waits (no reading).
int input_key_waiting();

// What happens when the terminal's input ends: by default the exit handlers run and the
// process ends as on a hang-up. Tests install their own; null restores the default.
using INPUT_END_ACTION = void (*)();
void set_input_end_action(INPUT_END_ACTION action);

// Asks the terminal for its Primary Device Attributes (ESC [ c) and reads input for at most
// timeout_ms until the reply arrives; keys typed meanwhile stay queued. Returns 1 with the
// reply's numbers in *attributes, 0 when no reply came in time.
int input_query_device_attributes(int timeout_ms, std::vector<int>* attributes);

// Forgets every pending byte and key (tests; console_reset does it too).
void input_reset();

}  // namespace qx::plat
