// The file table, the selected file, and filelist.cfg: the engine keeps the list open and
// reads the 128-byte entry of a file number into the key buffer.
#include "lib/isam/filetab.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/dbfile.h"
#include "lib/isam/isamhook.h"

namespace qx {

// Maps file numbers to their control blocks and serves the name entries of filelist.cfg. Selecting
// a file copies its table pointer into cfile, so freeing the selected block must clear cfile too.
// The entry readers open the list on demand through one shared handle, which stays open until
// filelist_close.
FCB_T* file_table[MAX_FILES + 1] = {};
FCB_T* cfile = nullptr;
int cfile_number = 0;

namespace {
DBFILE_T filelist;
}

void file_table_clear() {
  for (FCB_T*& entry : file_table) entry = nullptr;
  cfile = nullptr;
  cfile_number = 0;
}

int set_current_file(int n) {
  FCB_T* f = open_file_block(n);
  // A failed selection also drops the earlier one: cfile becomes null rather than staying on the
  // previous file.
  cfile = f;
  cfile_number = f ? n : 0;
  return f ? 1 : 0;
}

FCB_T* open_file_block(int n) {
  if (n < 1 || n > MAX_FILES) return nullptr;
  return file_table[n];
}

FCB_T* install_file_block(int n) {
  // This also deselects n when it was selected, so the caller must select the file again after
  // installing the new block.
  drop_file_block(n);
  file_table[n] = new FCB_T{};
  return file_table[n];
}

void drop_file_block(int n) {
  FCB_T* f = file_table[n];
  if (!f) return;
  delete[] f->record;
  delete[] f->field_index_map;
  delete f;
  file_table[n] = nullptr;
  if (cfile_number == n) {
    cfile = nullptr;
    cfile_number = 0;
  }
}

int filelist_open() {
  if (dbfile_is_open(&filelist)) return 1;
  return dbfile_open(&filelist, "filelist.cfg") == 0 ? 1 : 0;
}

void filelist_close() { dbfile_close(&filelist); }

int read_filelist_record(int n, uint8_t* out) {
  std::memset(out, 0, FILELIST_ENTRY_SIZE);
  // Starting from failure lets a number out of range, or a list that does not open, end like a
  // failed read.
  int status = 255;
  if (n >= 0 && n <= MAX_FILES && filelist_open())
    dbfile_read_at(&filelist, out, FILELIST_ENTRY_SIZE, uint32_t(n) * FILELIST_ENTRY_SIZE, &status);
  if (status != 0) std::memset(out, 0, FILELIST_ENTRY_SIZE);
  return status;
}

int read_filelist_entry(int n) {
  uint8_t* entry = isam_keyp();
  std::memset(entry, 0, FILELIST_ENTRY_SIZE);
  int status = 255;
  if (n >= 1 && n <= MAX_FILES && filelist_open())
    dbfile_read_at(&filelist, entry, FILELIST_ENTRY_SIZE, uint32_t(n) * FILELIST_ENTRY_SIZE, &status);
  // Each name must end inside its own field, so the 41-byte root holds at most 40 characters and
  // cannot run on into the display name.
  if (status != 0 || entry[FL_ROOT] == 0 || !std::memchr(entry + FL_ROOT, 0, FL_ROOT_SIZE) ||
      !std::memchr(entry + FL_DISPLAY, 0, FL_DISPLAY_SIZE) ||
      !std::memchr(entry + FL_LOGICAL, 0, FL_LOGICAL_SIZE)) {
    set_error(75);
    return 1;
  }
  return 0;
}

int read_filelist_bytes(int n, uint8_t* entry) {
  std::memset(entry, 0, FILELIST_ENTRY_SIZE);
  if (n < 1 || n > MAX_FILES || !filelist_open()) return 1;
  int status = 255;
  size_t got = dbfile_read_at(&filelist, entry, FILELIST_ENTRY_SIZE, uint32_t(n) * FILELIST_ENTRY_SIZE, &status);
  // A short read fails even with status 0.
  return status == 0 && got == FILELIST_ENTRY_SIZE ? 0 : 1;
}

int read_filelist_name(int n, char* root, char* logical) {
  // The entry passes through the key buffer, so a key held there is lost.
  if (read_filelist_entry(n)) return 1;
  const uint8_t* entry = isam_keyp();
  std::memcpy(root, entry + FL_ROOT, FL_ROOT_SIZE);
  std::memcpy(logical, entry + FL_LOGICAL, FL_LOGICAL_SIZE);
  return 0;
}

}  // namespace qx
