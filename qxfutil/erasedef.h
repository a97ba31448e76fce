// Emptying a file: its data replaced by an empty file of the same definition, built under
// temporary names beside the originals and swapped in, with every defined index made empty.
#pragma once
#include "qxfutil/ddwork.h"

namespace qx {

// Opens the definition exclusively (error 62 cleared), builds ".DA!" (4115), for a compressed
// file ".VL!" (4114) with a CUSTOM file's table kept, ".HD!" with checksums on, then puts them
// in place of the .DAT (8230), .HDR (8283) and .VLD (8270) and creates indexes 1..16 empty.
// A temporary left by an earlier run is not overwritten (4115 or 4114). Returns the
// pending-error flag; the definition is released.
int empty_data_file(FILE_REF_T ref);

}  // namespace qx
