// The work tables and filelist.cfg: loading every entry of the list into work records,
// writing an entry (the list grown with zero records first), and the work records themselves.
#include <cstdio>
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/fdef.h"
#include "lib/isam/filetab.h"
#include "qxfutil/ddwork.h"

namespace qx {

// Keeps one work record per file number and moves names between these records and the entries of
// filelist.cfg. Loading reads the list number by number and makes a record where the entry has a
// root name; writing fills an entry from given names or from the record. lpDDFiles and dd_status
// share the file number as index and are cleared together here, so a status does not outlive its
// record. A record owns its field_names array, which is deleted before the record itself.
DD_WORK_T* lpDDFiles[DD_TABLE_SIZE] = {};
uint32_t dd_status[DD_TABLE_SIZE] = {};
uint32_t dd_global_status = 0;

namespace {

// A name of an entry field: up to its zero, and never past `limit` characters.
std::string entry_name(const uint8_t* entry, size_t offset, size_t limit) {
  const char* p = reinterpret_cast<const char*>(entry + offset);
  return std::string(p, strnlen(p, limit));
}

void put_name(uint8_t* entry, size_t offset, size_t limit, const char* text) {
  if (!text) return;
  std::memcpy(entry + offset, text, strnlen(text, limit));
}

}  // namespace

int allocate_tables() {
  free_tables();
  dd_global_status = 0;
  return load_all_entries();
}

void free_tables() {
  for (int n = 0; n < DD_TABLE_SIZE; ++n) {
    if (lpDDFiles[n]) {
      delete[] lpDDFiles[n]->field_names;
      delete lpDDFiles[n];
      lpDDFiles[n] = nullptr;
    }
    dd_status[n] = 0;
  }
}

int load_all_entries() {
  for (int n = 1; n <= DD_LIST_FILES && !error_pending(); ++n) {
    // A loaded definition keeps its record; any other record is dropped first, because reading the
    // entry stores a new pointer without freeing the old one.
    if (lpDDFiles[n] && (dd_status[n] & (1u << ST_LOADED))) continue;
    drop_work_record(n);
    read_filelist_work_entry(n);
  }
  // Error 42 from a failed read ends the loop and is taken as the end of the list, so a list
  // shorter than DD_LIST_FILES is no failure.
  if (error_number() == 42) clear_error();
  return error_pending() ? 1 : 0;
}

int read_filelist_work_entry(int n) {
  uint8_t entry[FILELIST_ENTRY_SIZE];
  if (read_filelist_record(n, entry) != 0) {
    set_error(42);
    return 1;
  }
  // An entry without a root name is an unused number: no record is made, and next_free_number can
  // hand it out.
  if (entry[FL_ROOT] == 0) return 0;
  DD_WORK_T* w = new DD_WORK_T{};
  w->lpszRootName = entry_name(entry, FL_ROOT, FL_ROOT_SIZE - 1);
  w->lpszDisplayName = entry_name(entry, FL_DISPLAY, FL_DISPLAY_SIZE - 1);
  w->lpszVornName = entry_name(entry, FL_LOGICAL, FL_LOGICAL_SIZE - 1);
  lpDDFiles[n] = w;
  return 0;
}

int write_filelist_entry(int n, const char* root, const char* display, const char* logical) {
  if (n < 1 || n > MAX_FILES) {
    set_error(8194);
    return 1;
  }
  // The records up to n - 1 that the list lacks are written as zeros first.
  if (!extend_filelist(n)) {
    clear_error();
    set_error(8273);
    return 1;
  }
  uint8_t entry[FILELIST_ENTRY_SIZE] = {};
  const DD_WORK_T* w = lpDDFiles[n];
  // A null root means "write what the work record holds"; with no record either, the entry stays
  // all zeros.
  if (!root && w) {
    root = w->lpszRootName.c_str();
    display = w->lpszDisplayName.c_str();
    logical = w->lpszVornName.c_str();
  }
  put_name(entry, FL_ROOT, FL_ROOT_SIZE - 1, root);
  put_name(entry, FL_DISPLAY, FL_DISPLAY_SIZE - 1, display);
  put_name(entry, FL_LOGICAL, FL_LOGICAL_SIZE - 1, logical);
  if (!write_filelist_entry_bytes(n, entry)) {
    clear_error();
    set_error(8273);
    return 1;
  }
  return 0;
}

int remove_entry(int n) {
  // Empty strings, not nulls, keep write_filelist_entry from taking the names out of the work
  // record. The record goes only after the list was written.
  if (write_filelist_entry(n, "", "", "")) return 1;
  drop_work_record(n);
  return 0;
}

DD_WORK_T* new_work_record(int n) {
  if (n < 1 || n > MAX_FILES) {
    set_error(8194);
    return nullptr;
  }
  if (!lpDDFiles[n]) lpDDFiles[n] = new DD_WORK_T{};
  return lpDDFiles[n];
}

void drop_work_record(int n) {
  if (n < 0 || n >= DD_TABLE_SIZE) return;
  dd_status[n] = 0;
  if (!lpDDFiles[n]) return;
  delete[] lpDDFiles[n]->field_names;
  delete lpDDFiles[n];
  lpDDFiles[n] = nullptr;
}

int next_free_number(FILE_REF_T ref) {
  if (ref.file != 0) return ref.file;
  for (int n = 1; n <= MAX_FILES; ++n)
    if (!lpDDFiles[n]) return n;
  set_error(8197);
  return 0;
}

}  // namespace qx
