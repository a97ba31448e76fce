// Pieces of the restructure that the emptying of a file shares: the work files created
// exclusively beside the originals or in a work directory, the names derived from the .DAT's
// name, and the copy of a whole file from its end towards its start.
#pragma once
#include <cstdint>
#include <string>

#include "lib/isam/dbfile.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mhooks.h"

namespace qx {

constexpr size_t COPY_BLOCK_SIZE = 4096;

// `name` with its extension (the part after the last "." of its last component) replaced.
std::string with_extension(const std::string& name, const char* extension);

// Whether `name` is a regular file; removing it when it is (true when it is gone after).
bool work_file_exists(const std::string& name);
bool remove_work_file(const std::string& name);

// Puts the closed work file `temp` in place of `original`: the original's permission bits
// lent to it, the original deleted, `temp` copied onto its name (progress titled with UI text
// `progress_text`) and removed (text `leftover_text` when that fails). A failure keeps `temp`,
// adds text `failed_text` with both names and leaves `error` pending unless the copy's own
// is. Returns true on success.
bool put_in_place(const std::string& temp, const std::string& original, int progress_text,
                  int leftover_text, int failed_text, int error);

// Creates the work file `name` exclusively (mode 0600, never through an existing name or a
// link) and opens it in `f`. Status 0, or 255 when it exists already or cannot be created.
// REQUIRES: f is not open.
int create_work_file(DBFILE_T* f, const std::string& name);

// Copies `source` (found along the data path) onto `destination` in blocks of 4096 bytes from
// the end towards the start, one progress step per block (total = length / 4096). Errors 75
// (source not opened), 4115 (destination not created), 4116 (read), 4117 (write); the name
// goes to the detail. Returns the pending-error flag.
// `mode_from`, when given, lends the destination its permission bits.
int copy_file(const char* source, const char* destination, const char* mode_from = nullptr);

// The scratch file number under which the old form of a file being restructured is open.
constexpr int SCRATCH_FILE = 251;

// The value buffer through which the restructure copies fields: at least 2048 bytes, enlarged
// to the longest field of the file being restructured plus one while it runs.
constexpr size_t VALUE_BUFFER_MIN = 2048;
extern char* maint_valstr;
extern size_t maint_valstr_size;  // usable bytes; the buffer holds one more
// Frees the buffer and allocates `size` + 1 bytes; when that fails the old size + 1 again with
// error 10 pending (the internal-error stop when even that fails). Returns the pending flag.
int resize_value_buffer(size_t size);

// The memory a restructure of records of `record_length` bytes needs besides its buffers.
constexpr uint32_t RESTRUCTURE_MEMORY = 16384;

// Rewrites file `ref` (its definition open) in the form its control block describes: the
// current header layout, the compression of byte 31 with a new custom table when status bit
// 12 asks for one. The records are read from the old files opened again as file 251 and
// written in place or into ".DA!", ".VL!" and ".HD!" work files (in `dir` when given), which
// replace the originals only when every record was copied. On failure the old files are as
// they were and open again. Error 10 when the free memory is short of the record length plus
// 16384 bytes, or the value buffer cannot hold the longest field. Returns the pending flag.
int restructure_file(FILE_REF_T ref, bool in_place, const char* dir);

// The work directory typed into RESTRUCTUREPATH checked as the restructure will use it: empty
// gives "QXDEFS\\" (text 8195); a longer value loses its extension and gets a directory
// separator unless it ends in one; a file of text 8241's name must be creatable in it (made
// exclusively, closed and deleted again). 0 with the directory in *dir, or 1 (refused).
int check_restructure_path(const std::string& typed, std::string* dir);

}  // namespace qx
