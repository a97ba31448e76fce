// Defining and deleting an index of an open data file for -M and -K, and writing its header
// back in the file's own layout.
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/filetab.h"
#include "platform/files.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"
#include "qxsort/sortfl.h"

namespace qx {

// The layout byte picks the writer, so a converted file keeps its old format. Whatever error the
// write left pending is replaced by 507 with the data file's name.
void rewrite_file_header(int n) {
  FCB_T* f = open_file_block(n);
  int failed = f->image[H_LAYOUT] == LAYOUT_CONVERTED ? write_old_header(f) : write_header(f);
  if (!failed && !error_pending()) return;
  clear_error();
  std::string name = sort_run.full_name + ".DAT";
  report_sort_error(507, {FORMAT_ARG_T::of(name.c_str())});
}

// Changes only the header; no index file is built here. All checks come before the first change to
// the image, so a refused definition leaves the file's existing indexes as they were.
void define_index(int n, int k, int count, const uint8_t* fields, bool online) {
  set_current_file(n);
  FCB_T* f = open_file_block(n);
  const bool old = f->image[H_LAYOUT] == LAYOUT_CONVERTED;
  if (old && k > MAX_OLD_INDEXES) {
    report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
    return;
  }
  if (count > (old ? MAX_OLD_SEGMENTS : MAX_SEGMENTS)) {
    report_sort_error(516);
    return;
  }
  int key_length = 0;
  for (int i = 0; i < count; ++i) {
    int m = fields[i];
    if (m > fcb_nf(f)) {
      report_sort_error(513, {FORMAT_ARG_T::of(int64_t(m))});
      return;
    }
    if (field_type(f, m) == FT_T || field_type(f, m) == FT_B) {
      report_sort_error(541, {FORMAT_ARG_T::of(int64_t(m))});
      return;
    }
    // Segment 0 is the record number and takes 3 bytes: with a 10-byte field the key is 13 long.
    key_length += m == 0 ? 3 : field_length(f, m);
  }
  if (key_length > MAX_KEY_LENGTH) {  // the engine refuses an index with a longer key
    report_sort_error(540, {FORMAT_ARG_T::of(int64_t(key_length))});
    return;
  }
  // The whole definition is written: no segment flags of an earlier index k stay behind.
  uint8_t* d = index_def(f, k);
  std::memset(d, 0, INDEX_DEF_SIZE);
  d[0] = uint8_t(count | (online ? 0 : INDEX_BATCH));
  for (int i = 0; i < count; ++i) {
    d[1 + i] = fields[i];
    // A field without a main index gets `k` in the high four bits, the low four being kept: 0x05
    // with k = 3 becomes 0x35. Segment 0 has no field definition to mark.
    if (fields[i] != 0 && field_main_index(f, fields[i]) == 0) {
      uint8_t* fd = field_def(f, fields[i]);
      fd[2] = uint8_t((fd[2] & 0x0F) | (k << 4));
    }
  }
  assign_main_indexes(f);
  rewrite_file_header(n);
}

// The index file goes first. If it cannot be found or unlinked, the definition stays and the
// header is not rewritten.
void delete_index(int n, int k) {
  set_current_file(n);
  FCB_T* f = open_file_block(n);
  if (index_segment_count(f, k) == 0) {
    report_sort_error(522, {FORMAT_ARG_T::of(int64_t(k))});
    return;
  }
  if (f->image[H_LAYOUT] == LAYOUT_CONVERTED && k > MAX_OLD_INDEXES) {
    report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
    return;
  }
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".K%d", k);
  // Without a job path the name as opened is used, otherwise the full name; find_file_path then
  // locates the file.
  std::string name = (sort_job.path.empty() ? sort_run.opened_name : sort_run.full_name) + suffix;
  const char* found = find_file_path(name.c_str());
  if (!found || plat::file_ops().unlink(found) != 0) {
    report_sort_error(505, {FORMAT_ARG_T::of(name.c_str())});
    return;
  }
  std::memset(index_def(f, k), 0, INDEX_DEF_SIZE);
  // Runs once the definition is zeroed, so the deleted index no longer counts among the defined
  // ones.
  assign_main_indexes(f);
  rewrite_file_header(n);
}

}  // namespace qx
