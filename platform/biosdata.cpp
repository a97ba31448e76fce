// The kept BIOS data bytes and ports.
#include "platform/biosdata.h"

namespace qx::plat {

namespace {

// Reads return one of two static bytes and writes replace them as given, without touching
// hardware; set_bios_video_mode hands back the old mode, so a caller can restore it later.
constexpr uint16_t HERCULES_CONFIG_PORT = 0x3BF;
uint8_t video_mode = 3;
uint8_t hercules_config = 0;

}  // namespace

uint8_t bios_video_mode() { return video_mode; }

uint8_t set_bios_video_mode(uint8_t mode) {
  uint8_t old = video_mode;
  video_mode = mode;
  return old;
}

uint8_t port_read(uint16_t port) { return port == HERCULES_CONFIG_PORT ? hercules_config : 0xFF; }

void port_write(uint16_t port, uint8_t value) {
  if (port == HERCULES_CONFIG_PORT) hercules_config = value;
}

void bios_data_reset() {
  video_mode = 3;
  hercules_config = 0;
}

}  // namespace qx::plat
