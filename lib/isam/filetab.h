// The file table: one file control block pointer per file number 1..255, the selected file
// (`cfile` and its number), and the entries of filelist.cfg that name each file number.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/isam/fcb.h"

namespace qx {

constexpr int MAX_FILES = 255;
constexpr size_t FILELIST_ENTRY_SIZE = 128;
// Places of a filelist.cfg entry.
enum : size_t {
  FL_ROOT = 0, FL_ROOT_SIZE = 41,        // path and name without extension
  FL_DISPLAY = 41, FL_DISPLAY_SIZE = 33, // display name of the tools' file lists
  FL_LOGICAL = 74, FL_LOGICAL_SIZE = 54, // logical name (at most 15 characters)
};

// file_table[n] is the control block of open file n (1..255), null when not open; [0] unused.
extern FCB_T* file_table[MAX_FILES + 1];
// The selected file's control block (null when none) and its number (0 = none).
extern FCB_T* cfile;
extern int cfile_number;

// Empties the file table (start-up): every entry null, no file selected. Open files are not
// closed.
void file_table_clear();

// Makes open file n the selected one (cfile, cfile_number); 0 when n is not open.
// REQUIRES: 1 <= n <= 255.
int set_current_file(int n);

// The control block of file n, null when n is outside 1..255 or not open.
FCB_T* open_file_block(int n);

// For a definition kept only in memory (the maintenance tool's new files): installs a zeroed
// control block as file n, freeing the block that stood there (which must have no open
// files), and returns it; drop_file_block frees file n's block (no open files) and empties
// its entry. Neither selects nor deselects a file, except that a dropped selected file is
// deselected. REQUIRES: 1 <= n <= 255.
FCB_T* install_file_block(int n);
void drop_file_block(int n);

// Opens filelist.cfg along the search list (read and write, read-only fall-back) when it is
// not open yet. 1 when it is open.
int filelist_open();
// Closes filelist.cfg.
void filelist_close();

// Reads the 128 bytes of entry n (0..255) of filelist.cfg into `out` as they stand. Returns 0;
// 255 when the entry lies past the end or cannot be read (`out` is then all zero). No error.
int read_filelist_record(int n, uint8_t* out);

// Reads entry n of filelist.cfg into the key buffer. Error 75 when it cannot be read, its
// root name is empty or a name lacks its zero byte within its field. Returns 1 on failure.
int read_filelist_entry(int n);

// The 128 bytes of entry n (1..255) of filelist.cfg, as they stand, into `entry`. 0 when
// the whole entry was read; 1 past the end of the list (or when it cannot be read), with no
// error set: the file choosers stop there.
int read_filelist_bytes(int n, uint8_t* entry);

// read_filelist_entry, then the root and logical names out of the key buffer into `root`
// (41 bytes) and `logical` (54 bytes). Returns 1 with error 75 on failure.
int read_filelist_name(int n, char* root, char* logical);

}  // namespace qx
