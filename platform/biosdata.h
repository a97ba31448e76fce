// The places of the PC's BIOS data area and I/O ports that programs still write: the video-
// mode byte at 0040:0049 and the Hercules adapter's configuration port 3BFh. Nothing drives a
// display adapter here, so each keeps what was written, for whoever reads it back.
#pragma once
#include <cstdint>

namespace qx::plat {

// The BIOS video-mode byte (3, colour text, at start).
uint8_t bios_video_mode();
// Writes the video-mode byte and returns what was there.
uint8_t set_bios_video_mode(uint8_t mode);

// The last value written to a kept port (3BFh), 0xFF for every other port as an empty bus
// reads.
uint8_t port_read(uint16_t port);
// Keeps a value written to a kept port; writes to other ports go nowhere.
void port_write(uint16_t port, uint8_t value);

// Puts the video-mode byte and the ports back as at start (tests).
void bios_data_reset();

}  // namespace qx::plat
