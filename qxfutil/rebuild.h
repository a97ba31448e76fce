// Pieces of the restructure that the emptying of a file shares: the work files created
// exclusively beside the originals or in a work directory, the names derived from the .DAT's
// name, and the copy of a whole file from its end towards its start.
#pragma once
#include <string>

#include "lib/isam/dbfile.h"

namespace qx {

constexpr size_t COPY_BLOCK_SIZE = 4096;

// `name` with its extension (the part after the last "." of its last component) replaced.
std::string with_extension(const std::string& name, const char* extension);

// Creates the work file `name` exclusively (mode 0600, never through an existing name or a
// link) and opens it in `f`. Status 0, or 255 when it exists already or cannot be created.
// REQUIRES: f is not open.
int create_work_file(DBFILE_T* f, const std::string& name);

// Copies `source` (found along the data path) onto `destination` in blocks of 4096 bytes from
// the end towards the start, one progress step per block (total = length / 4096). Errors 75
// (source not opened), 4115 (destination not created), 4116 (read), 4117 (write); the name
// goes to the detail. Returns the pending-error flag.
int copy_file(const char* source, const char* destination);

}  // namespace qx
