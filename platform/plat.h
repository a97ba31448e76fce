// Process-wide set-up of the platform layer, run first by every program's main.
#pragma once

namespace qx::plat {

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that no file opened later
// lands on a standard stream.
void ensure_standard_descriptors();

}  // namespace qx::plat
