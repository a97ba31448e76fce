// Saving a restructured file's definition and the writers that the restructure, the emptying
// and the header repair share: the header and its copy, record 0, side-file deletion, the .TAG
// file and empty index files. Each step reports into the exit-status window.
#pragma once
#include <cstdint>

#include "qxfutil/ddwork.h"

namespace qx {

// The restructure that save_definition runs (restructure_file; tests put another in).
using RESTRUCTURE_FN = int (*)(FILE_REF_T ref, bool in_place, const char* dir);
extern RESTRUCTURE_FN restructure_entry;

// Restructures the file, then writes its .TAG and .FD (failures only reported), flushes the
// .DAT, clears the rebuild, create and delete marks of indexes 1..15, writes the filelist.cfg
// entry and resets the status word. REQUIRES: status bit 14 set by the caller.
int save_definition(FILE_REF_T ref, bool in_place, const char* dir);

// Releases the definition after a save, keeping the save's pending error (or the release's
// when the save left none). Returns the pending-error flag.
int release_after_save(FILE_REF_T ref);

// The header into the .DAT (text 16467, error 78), then with checksums on its copy.
int save_header(FILE_REF_T ref);
// The header alone into the .DAT: text 16467 and error 78 on failure. Returns 1 on failure.
int save_header_data(FILE_REF_T ref);
// The header copy into the .DAT's name with `extension` (".HDR", or ".HD!" created
// exclusively while a temporary is built): text 24601 and error 4148 on failure.
int save_header_copy(FILE_REF_T ref, const char* extension);

// Zeros at the start of the data area (4 bytes compressed, else the record length): text
// 16468 and error 78 on failure. Returns 1 on failure.
int write_record_zero(FILE_REF_T ref);

// Deletes the .DAT's name with `extension` along the data path; true when that failed.
bool delete_side_file(FILE_REF_T ref, const char* extension);

// root name + ".TAG", one field name a line: error 8223 when it cannot be opened.
int write_tag_file(FILE_REF_T ref);

// Creates the empty index file `name` (index i), asking again through the run-time error box
// on failure: answer 1009 gives error 8225, 1172 skips, others try again. Reports 20482 (and
// 20485 when `has_records`) or 20486. Returns 0 when created, 1 skipped or abandoned.
int create_index_file(const char* name, int i, int key_length, uint32_t capacity, bool has_records);

}  // namespace qx
