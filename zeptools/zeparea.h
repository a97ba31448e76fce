// The part of ZEP.COM that ZEPKEY and ZEPCOLOR edit: read as a run of 128-byte records at the
// start, with the tools' messages when the file cannot be found or read, and their common end.
#pragma once
#include <cstdint>

#include "zeptools/zepfile.h"

namespace qx::zep {

// Opens `name` and reads `records` records from record `first` into `area`. On failure
// writes "Can't find " or "Can't read " with the name (ZEP.COM as a rule) and returns false
// (nothing open).
bool read_zep_area(const char* name, RECFILE_T* f, uint32_t first, int records, uint8_t* area);

// Writes the records back and closes the file; false when a write or the close failed.
bool write_zep_area(RECFILE_T& f, uint32_t first, int records, const uint8_t* area);

// Closes the file, clears the screen, writes `text` and returns `rc`.
int finish_zep(RECFILE_T& f, const char* text, int rc);

}  // namespace qx::zep
