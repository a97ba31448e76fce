// The object system's settings that QXINI.CFG fills: the class colours of the built-in
// classes, the 64 default palette bytes, the check-box and radio-button marker texts and a few
// single numbers. They hold their built-in values until the settings file changes them; the
// object system copies them into its class and palette tables at its start.
#pragma once
#include <cstdint>

namespace qx {

constexpr int UI_CLASS_COLOURS = 27;   // classes 0..26
constexpr int UI_PALETTE_BYTES = 64;   // palettes 1..8, eight entries each
constexpr int UI_MARKER_COUNT = 4;
constexpr int UI_MARKER_SIZE = 16;     // 15 characters and a NUL

enum UI_MARKER { UM_UNCHECKED = 0, UM_CHECKED = 1, UM_RADIO_ON = 2, UM_RADIO_OFF = 3 };

struct UI_SETTINGS_T {
  uint8_t class_colour1[UI_CLASS_COLOURS];
  uint8_t class_colour2[UI_CLASS_COLOURS];
  uint8_t class_palette[UI_CLASS_COLOURS];
  uint8_t palette[UI_PALETTE_BYTES];           // palette p entry e at (p - 1) * 8 + e
  char marker[UI_MARKER_COUNT][UI_MARKER_SIZE];
  int16_t menu_extra_width;        // [0]
  int16_t scroll_up_char;          // [30]
  int16_t scroll_down_char;        // [31]
  int16_t scroll_track_char;       // [176]
  int16_t edit_initial_option;     // [1]
  int16_t double_click_ticks;      // [4]
};

extern UI_SETTINGS_T ui_settings;

// Puts every field back to its built-in value.
void ui_settings_defaults();

}  // namespace qx
