// Opening and closing data files by file number or by root name: the .DAT header, the record
// buffer, the field-to-index map, the compressed-record store and the index files with their
// kept levels.
#pragma once
#include <cstdint>

#include "lib/isam/fcb.h"

namespace qx {

// Opens file n (nothing when it is open already). A negative n: entry |n| of filelist.cfg is
// already in the key buffer. Index x keeps up to `buffers_x` level buffers, the others
// `buffers_other`. Returns 1 when an error is pending afterwards: 75 entry or .DAT unreadable,
// 4123/4124/4134 header checks, 85 .VLD, 10 memory, 43 an index file did not open (the data
// file stays open with that index batch in memory only). The detail is the logical name.
int db_open(int n, int x, int buffers_x, int buffers_other);

// Called by db_open and db_open_as with the filelist entry in the key buffer (as read, or as
// composed from the root name) each time a file that is not open is opened, before anything
// else can reuse the key buffer. Null: none.
extern void (*db_open_entry_hook)(const uint8_t* entry);

// db_open without index files: all 16 index pointers stay null.
int db_open_no_index(int n);

// Opens file n under the explicit root name `root` (at most 80 characters); empty logical
// name.
int db_open_as(int n, const char* root, int x, int buffers_x, int buffers_other);

// Closes file n (nothing when not open): pending keys finished (82), the .DAT closed (80),
// the index files closed (26), the .VLD closed (80), everything freed, no file selected.
void db_close(int n);

// Called with the file number at the start of db_close, while the file's record buffer still
// exists, by the modules that hold places in it (the DBMS channels). Null: none.
extern void (*db_close_hook)(int n);

// db_close for 1..255 in ascending order.
void db_close_all();

// Builds f->field_index_map: for field 0..nf, the mask of the indexes whose key segments
// overlap the field's bytes. Returns 1 with error 10 when no memory.
int build_field_index_map(FCB_T* f);

// Closes and frees the index files of f, all 16 pointers null afterwards. Error 26 when a
// close fails.
void close_index_files(FCB_T* f);

// Opens the index files of f (root name f->root) as db_open does. Returns 1 when any index
// failed (error 43) or an error was pending before.
int open_index_files(FCB_T* f, int x, int buffers_x, int buffers_other);

}  // namespace qx
