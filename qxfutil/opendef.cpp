// Opening a file's definition for the tool (the .DAT header read, without index files, and
// the field names from the .TAG), the status word after the open, and the release of a
// definition, read or made in memory.
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/seqdev.h"
#include "lib/strutil.h"
#include "platform/files.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "qxsort/iload.h"

namespace qx {

namespace {

// Opens a file by the root name in its work record, adds the field names and the status word, and
// later releases all of it again. The open tries deny-write sharing first and falls back to a
// plain open, whose result is marked read-only or refused when exclusive use was asked for. The
// field-name table belongs to the work record and is replaced at each open. Releasing closes or
// drops the control block before the record goes, then reads the list entry again.
int open_by_root(int n, const std::string& root) { return open_file_by_path(n, root.c_str()); }

// Reads the .TAG's lines into the field-name table; returns the number of fields left without
// a name.
int read_tag_names(DD_WORK_T* w, const std::string& root, int nf) {
  CHANNEL_T tag;
  channel_reset(&tag);
  std::string name = root + ".TAG";
  open_channel(&tag, name.c_str(), CHANNEL_INPUT);
  bool readable = channel_status(&tag) == 0;
  if (!readable) clear_error();  // no .TAG: every field is unnamed
  int missing = 0;
  for (int k = 1; k <= nf; ++k) {
    char line[256] = {};
    size_t got = 0;
    if (readable) {
      got = channel_read_line(&tag, line, sizeof line);
      // No bytes together with a channel status is the end of the file, after which the remaining
      // fields count as unnamed. An empty line has no such status and leaves just its own field
      // unnamed.
      if (got == 0 && channel_status(&tag)) readable = false;
    }
    line[DD_NAME_SIZE - 1] = 0;
    trim_right(line);
    char* slot = w->field_names + DD_NAME_SIZE * (k - 1);
    if (!readable || line[0] == 0) {
      std::string made = unnamed_field(k);
      made.copy(slot, DD_NAME_SIZE - 1);
      ++missing;
    } else {
      std::memcpy(slot, line, strnlen(line, DD_NAME_SIZE - 1));
    }
  }
  close_channel(&tag);
  // Reaching the end of the .TAG may leave an error pending, which must not look like a failed
  // open; missing names are reported through the return value.
  clear_error();
  return missing;
}

}  // namespace

int open_definition(FILE_REF_T ref, bool exclusive) {
  int n = ref.file;
  DD_WORK_T* w = (n >= 1 && n <= MAX_FILES) ? lpDDFiles[n] : nullptr;
  if (!w) {
    set_error(8194);
    return 1;
  }
  int failed = 1;
  if (multi_user) {
    swap_share_mode(SHARE_DENY_WRITE);
    push_open_mode(plat::OPEN_READ_WRITE);
    failed = open_by_root(n, w->lpszRootName);
    pop_open_mode();
    restore_share_mode();
    if (failed) clear_error();
  }
  bool shared = false;
  if (failed) {
    if (open_by_root(n, w->lpszRootName)) return 1;
    // The plain open succeeded where deny-write sharing did not, so the file is treated as in use
    // elsewhere. Without multi_user the first attempt is skipped and the file is not marked.
    shared = multi_user != 0;
  }
  FCB_T* f = open_file_block(n);
  if (shared) {
    if (exclusive) {
      db_close(n);
      set_error(8275);
      return 1;
    }
    // Set before reset_status runs, which turns this mode into ST_READ_ONLY.
    f->image[H_MODE] = MODE_NO_WRITE_ACCESS;
  }
  int nf = fcb_nf(f);
  delete[] w->field_names;
  w->field_names = nullptr;
  int missing = 0;
  if (nf > 0) {
    w->field_names = new char[size_t(nf) * DD_NAME_SIZE]();
    missing = read_tag_names(w, w->lpszRootName, nf);
  }
  for (int k = 0; k < 256; ++k) w->field_map[k] = uint16_t(k);
  reset_status(n);
  char stored[17] = {};
  std::memcpy(stored, f->image + H_LOGICAL_NAME, 16);
  // Must follow reset_status, which overwrites the whole status word. The bit tells that the
  // list's logical name differs from the one stored in the header.
  if (w->lpszVornName != stored) dd_status[n] |= 1u << ST_CHANGED;
  if (missing) set_error(62);
  if (build_field_index_map(f) && !error_pending()) set_error(10);
  fcb_set_u16(f, H_REBUILD_MASK, 0);
  w->names_loaded = uint16_t(nf);
  return nf;
}

void reset_status(int n) {
  uint32_t s = 1u << ST_LOADED;
  FCB_T* f = open_file_block(n);
  if (f) {
    if (fcb_checksums_on(f)) s |= 1u << ST_CHECKSUMS;
    if (fcb_compression(f) == 3) s |= 1u << ST_CUSTOM;
    if (fcb_mode(f) == MODE_NO_WRITE_ACCESS) s |= 1u << ST_READ_ONLY;
  }
  dd_status[n] = s;
}

int release_definition(FILE_REF_T ref) {
  int n = ref.file;
  if (n < 1 || n > MAX_FILES) {
    set_error(8194);
    return 1;
  }
  // Read now, because drop_work_record below zeroes the status.
  bool made_here = (dd_status[n] & (1u << ST_ALLOCATED)) != 0;
  FCB_T* f = open_file_block(n);
  if (f) {
    // A block with a data file is closed through db_close; one made in memory has no .dat and is
    // just dropped.
    set_current_file(n);
    if (f->dat) db_close(n);
    else drop_file_block(n);
  }
  if (error_pending()) return 1;
  if (DD_WORK_T* w = lpDDFiles[n]) {
    delete[] w->field_names;
    w->field_names = nullptr;
    w->names_loaded = 0;
    w->reserved = 0;
    std::memset(w->field_map, 0, sizeof w->field_map);
    w->indexes_to_create = 0;
    w->index_files_to_delete = 0;
  }
  drop_work_record(n);
  // A definition read from disk falls back to a bare record with the names of its list entry; one
  // made in memory leaves no record behind.
  if (!made_here) read_filelist_work_entry(n);
  return error_pending() ? 1 : 0;
}

int delete_file(const char* name) {
  const char* found = find_file_path(name);
  if (!found) {
    set_error(4119);
    set_error_detail(name);
    return error_number();
  }
  if (plat::file_ops().unlink(found) != 0) {
    set_error(4118);
    set_error_detail(name);
  }
  return error_number();
}

}  // namespace qx
