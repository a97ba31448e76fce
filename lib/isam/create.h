// Creating a database file from its definition listing: a new data file, or the definition
// merged into an existing one whose records fit it; the .VLD, the header, the index files,
// the filelist.cfg entry and the .TAG and .FD side files.
#pragma once
#include <cstdint>

#include "lib/isam/dbfile.h"
#include "lib/isam/fdef.h"

namespace qx {

// The work of one creation: the definition read from the listing, the .DAT being made, and
// the header of the existing file when its records are taken over.
struct CREATE_T {
  FILE_DEFINITION_T def;
  DBFILE_T dat;
  bool have_old = false;
  uint8_t old_header[DEF_HEADER_SIZE] = {};  // native current-layout image of the existing file
};

// Creates file n from the listing `def_name` (".DEF" added when it has no "."); n = 0 takes
// the listing's file number; 255 makes the files without a filelist entry, .TAG or .FD. With
// a non-empty `prefix` the root name becomes prefix + the listing's name without extension.
// An entry n that already names a file merges the definition into that file
// (merge_existing_header, `keep_layout` waiving the layout test). File n is closed first when
// open. Returns the file number used, or 0 with the error pending: 60/61 listing, 61 an
// existing file that does not fit, 62 side files, 75 files not made, 78 header, index errors.
int create_file_from_def(int n, const char* def_name, const char* prefix, bool keep_layout);

// A new data file for the definition: logical name into the header, layout 30, CUSTOM made
// STANDARD, little-endian, records per block; the .DAT opened or created and emptied. An
// existing .DAT that holds records in use (or whose header cannot be read) is left alone with
// error 61. Returns 1; 0 with the error pending (75 when it cannot be opened or created).
int new_data_file(CREATE_T* c);

// Merges the definition into the existing .DAT of the entry's root name. Returns 1 when its
// records are taken over (its counters, layout, record length, header size, compression and
// carried bytes into the new header), 0 when a new data file was made in its place (no
// existing file, or one without records in use), -1 with the error pending: 61 for an
// older-layout file with records, a compressed definition over an uncompressed file, or,
// without `keep_layout`, another record length or a field 2..nf at another position; also 61
// when a field of the definition ends beyond the kept record length.
int merge_existing_header(CREATE_T* c, bool keep_layout);

// Writes the files of the definition: header size 6 blocks for a new file, the maximum raised
// above the highest record, the .VLD header of a compressed file, the header (and .HDR copy),
// the empty record slot 0 and every index file. For a kept file, index files whose definition
// is unchanged stay; the others are made again and filled from the records (one that cannot
// be filled, for a duplicate key, is written as a batch index and its error reported).
// Returns 1; 0 with the error pending.
int create_definition_files(CREATE_T* c, bool kept);

}  // namespace qx
