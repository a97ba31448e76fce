// The stack-size marker and its reader. Its word is read by the run time at start-up; the
// reference below pulls the overlay-area marker into every program that reads it.
#include "platform/patchmark.h"

namespace {

// "STACKSIZE>>", its zero byte and 9216 (0x2400) little-endian.
__attribute__((used)) volatile unsigned char stacksize_marker[14] = {
    'S', 'T', 'A', 'C', 'K', 'S', 'I', 'Z', 'E', '>', '>', 0, 0x00, 0x24};

// Keeps the overlay-area marker in the link of every program that reads the stack word.
__attribute__((used)) volatile unsigned char* const ovrbuffer_keep = qx_ovrbuffer_marker;

}  // namespace

namespace qx::plat {

uint16_t stack_size_word() {
  (void)*ovrbuffer_keep;  // one volatile touch: the marker is live data, not dead weight
  return uint16_t(stacksize_marker[12] | (stacksize_marker[13] << 8));
}

}  // namespace qx::plat
