// The object system's settings with their built-in values.
#include "lib/uicolor.h"

#include <cstring>

namespace qx {

// Fills the shared settings record once during static initialisation, through the Init object, and
// again at each later call of ui_settings_defaults, which drops whatever was changed in between.
UI_SETTINGS_T ui_settings;

void ui_settings_defaults() {
  // These 24 of the 64 bytes cover palettes 1 to 3; the memset leaves palettes 4 to 8 zero.
  // Palette 3 entry 1 is byte (3 - 1) * 8 + 1 = 17, so 0x7F.
  static const uint8_t palettes[24] = {0x00, 0x02, 0x70, 0xF0, 0x09, 0x01, 0x78, 0x01,
                                       0x00, 0x02, 0x70, 0xF0, 0x09, 0x01, 0x78, 0x01,
                                       0x70, 0x7F, 0x0F, 0x07, 0x0F, 0x01, 0x09, 0x01};
  std::memset(&ui_settings, 0, sizeof ui_settings);
  std::memcpy(ui_settings.palette, palettes, sizeof palettes);
  std::strcpy(ui_settings.marker[UM_UNCHECKED], "[ ] ");
  std::strcpy(ui_settings.marker[UM_CHECKED], "[X] ");
  std::strcpy(ui_settings.marker[UM_RADIO_ON], "(\xFE) ");
  std::strcpy(ui_settings.marker[UM_RADIO_OFF], "( ) ");
  ui_settings.menu_extra_width = 0;
  ui_settings.scroll_up_char = 30;
  ui_settings.scroll_down_char = 31;
  ui_settings.scroll_track_char = 176;
  ui_settings.edit_initial_option = 1;
  ui_settings.double_click_ticks = 4;
}

namespace {
struct Init {
  Init() { ui_settings_defaults(); }
} init;
}  // namespace

}  // namespace qx
