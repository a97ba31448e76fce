// Fuzz target of the framebuffer kernel's driver files: any bytes as a display driver and as a
// printer driver; an accepted one has values in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gkernel/gkstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  GK_DISPLAY_T d;
  if (gk_parse_display_driver(text.data(), text.size(), &d) == 0) {
    if (d.width < 8 || d.width > GK_MAX_SIDE || d.height < 8 || d.height > GK_MAX_SIDE ||
        d.cell_height < 1 || d.cell_width < 1 || !memchr(d.picture, 0, sizeof d.picture) ||
        (d.picture[0] && d.picture[0] != '/'))
      __builtin_trap();
  }
  GK_PRINTER_T p;
  if (gk_parse_printer_driver(text.data(), text.size(), &p) == 0) {
    if (p.resolution_x < 1 || p.resolution_y < 1 || p.page_width == 0 || p.page_height == 0)
      __builtin_trap();
  }
  return 0;
}
