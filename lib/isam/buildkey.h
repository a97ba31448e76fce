// Index keys: the key of one index built from the selected file's record buffer into the key
// buffer, so that keys sort correctly as unsigned byte strings.
#pragma once
#include <cstdint>

#include "lib/isam/fcb.h"

namespace qx {

// Builds the key of index n of the selected file (cfile) into the key buffer and records n
// as the file's current index (byte 167). Returns the key length; 0 with error 79 when n is
// not 1..16, index n has no segments or no file is selected.
int build_key(int n);

// The same for control block f into `out` (at least 255 bytes), without touching byte 167.
int build_key_into(const FCB_T* f, int n, uint8_t* out);

}  // namespace qx
