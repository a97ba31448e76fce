// The rebuild of one open data file's indexes in the order of its eleven steps: the selection,
// each index's work file and plan, the scan of every record with the data check, the counts
// and the deleted chain, the sort and bottom-up build of each index and its commit, the log
// lines, and the header's counters.
#include "qxsort/sortfl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/buildkey.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/filetab.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/recordio.h"
#include "lib/memalloc.h"
#include "platform/files.h"
#include "qxsort/fastsort.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"

namespace qx {

namespace {

constexpr int PROGRESS_EVERY = 128;

std::string data_file_name() { return sort_run.full_name + ".DAT"; }

void free_sort_index(int k) {
  SORT_INDEX_T* s = sort_indexes[k];
  if (!s) return;
  if (s->build.block) tool_free(s->build.block);
  discard_work_file(s);
  delete s;
  sort_indexes[k] = nullptr;
}

// The index file of index k: the root name + ".K" + k along the data path, else beside the
// data file.
std::string index_file_name(int k) {
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, ".K%d", k);
  if (const char* found = find_file_path((sort_run.opened_name + suffix).c_str())) return found;
  return sort_run.full_name + suffix;
}

// The record count the blocks are first planned for: the header's records in use, but never
// more than the highest record number or than the .DAT can hold (a damaged count would
// otherwise size the index file without bound; the plan is made again for the true count).
int32_t planned_records(FCB_T* f) {
  int64_t records = fcb_long(f, H_IN_USE);
  records = std::min<int64_t>(records, fcb_long(f, H_HIGHEST));
  uint8_t status = 0;
  int64_t bytes = file_size(f->dat, &status) - int64_t(fcb_header_bytes(f));
  int64_t per = fcb_compression(f) ? 4 : std::max(1, fcb_record_length(f));
  records = std::min<int64_t>(records, status ? 0 : std::max<int64_t>(0, bytes / per));
  return int32_t(std::max<int64_t>(0, records));
}

// Step 5 for index k: its control block, work file and plan.
void prepare_index(FCB_T* f, int k) {
  auto* s = new (std::nothrow) SORT_INDEX_T;
  if (!s) {
    char check[80];
    internal_check_text(check, sizeof check, "sortfl", 196, "cfile->isfiles[indx - 1]");
    internal_error(check);
  }
  sort_indexes[k] = s;
  s->number = k;
  s->icb.key_length = uint16_t(index_key_length(f, k));
  s->index_name = index_file_name(k);
  show_index_page(s->index_name.c_str(), sort_free_memory());
  if (create_work_file(s)) {
    free_sort_index(k);
    return;
  }
  int levels = index_create(s->work_name.c_str(), s->icb.key_length, fcb_long(f, H_MAX_RECORDS));
  if (levels < 0 || dbfile_open(&s->icb.file, s->work_name.c_str()) != 0) {
    if (levels >= 0) {
      set_error(43);
      set_error_detail(s->work_name.c_str(), 80);
    } else if (error_number() == 21) {  // a block of the new file was not written
      clear_error();
      report_sort_error(518, {FORMAT_ARG_T::of(s->index_name.c_str())});
    }
    free_sort_index(k);
    return;
  }
  s->icb.levels = uint16_t(levels);
  s->build.levels = uint16_t(levels);
  if (setup_index_levels(s, planned_records(f))) free_sort_index(k);
}

// A deleted slot put at the head of the deleted chain. Compressed files keep their chain in
// the pointer slots: every empty slot is linked again, also one that was on the old chain.
bool chain_deleted_slot(FCB_T* f, int32_t n) {
  if (fcb_compression(f) == 0) return release_record_slot(f);
  uint32_t place = record_place(f, n);
  if (!lock_range(f->dat, place)) return false;
  uint8_t slot[4];
  put_le32(slot, uint32_t(-fcb_long(f, H_DELETED_HEAD)));
  bool ok = file_write_all(f->dat, slot, 4, place);
  if (ok) fcb_set_long(f, H_DELETED_HEAD, n);
  unlock_range(f->dat, place);
  return ok;
}

// Record n of a compressed file: 1 read (live or not in *live), 0 past the .DAT's end, -1 a
// read failure (error 529).
int read_stored_record(FCB_T* f, int32_t n, int64_t dat_size, bool* live) {
  uint32_t place = record_place(f, n);
  if (int64_t(place) + 4 > dat_size) return 0;
  uint8_t slot[4];
  bool ok = file_read_all(f->dat, slot, 4, place);
  *live = ok && get_le32s(slot) > 0;
  if (ok && *live) {
    fcb_set_current_record(f, n);
    ok = read_record(f);
  }
  if (ok) return 1;
  clear_error();
  report_sort_error(529, {FORMAT_ARG_T::of(data_file_name().c_str())});
  return -1;
}

struct SCAN_T {
  int32_t counted = 0;     // records in use
  int32_t last_read = 0;   // the highest record number read
  bool bad_found = false;
};

// Step 6: every record from 1 to the highest or to the .DAT's end.
void scan_records(FCB_T* f, const bool* chosen, bool full, int bad_mode, SCAN_T* scan) {
  const bool fast = fcb_compression(f) == 0;
  const bool reuse = fcb_byte(f, H_REUSE) != 0;
  if (full && reuse) fcb_set_long(f, H_DELETED_HEAD, 0);
  const int32_t highest = fcb_long(f, H_HIGHEST);
  uint8_t status = 0;
  int64_t dat_size = file_size(f->dat, &status);
  if (status) dat_size = 0;
  show_record_page(sort_run.root_name.c_str(), 0, highest);
  uint8_t key[MAX_KEY_LENGTH + 1];
  int32_t n = 0;
  while (n < highest) {
    int32_t next = n + 1;
    bool live = false;
    int got;
    if (fast) {
      got = read_next_fast(f, next);
      if (got == 1) live = record_status_of(f) >= RS_CHANGED;
    } else {
      got = read_stored_record(f, next, dat_size, &live);
    }
    if (got <= 0) break;
    n = next;
    if (n % PROGRESS_EVERY == 0) update_records_read(n);
    if (!live) {
      if (full && reuse) {
        fcb_set_current_record(f, n);
        if (!chain_deleted_slot(f, n)) {
          clear_error();
          report_sort_error(535, {FORMAT_ARG_T::of(data_file_name().c_str())});
          break;
        }
      }
      continue;
    }
    if (full && bad_mode != BAD_IGNORE && scan_bad_characters(f)) {
      scan->bad_found = true;
      if (bad_mode == BAD_ABORT) {
        report_sort_error(537, {FORMAT_ARG_T::of(data_file_name().c_str())});
        break;
      }
      if (!write_record(f, 0)) {
        clear_error();
        report_sort_error(535, {FORMAT_ARG_T::of(data_file_name().c_str())});
        break;
      }
    }
    if (error_pending()) break;  // a .BAD report that failed was shown and cleared
    ++scan->counted;
    for (int k = 1; k <= SORT_LEVELS && !error_pending(); ++k) {
      if (!chosen[k]) continue;
      if (build_key_into(f, k, key) <= 0 || append_index_entry(sort_indexes[k], n, key)) break;
    }
    if (error_pending()) break;
  }
  scan->last_read = n;
  update_records_read(n);
}

// Step 7 for one index: the sort, the build, the commit. Result: duplicates were found.
bool finish_index(FCB_T* f, int k, int duplicate_mode) {
  SORT_INDEX_T* s = sort_indexes[k];
  if (replan_index_levels(s)) return false;
  if (s->build.written == 0) {  // the empty index, as the index file was created
    commit_work_file(s);
    return false;
  }
  add_progress_row(sort_run.root_name.c_str(), k);
  if (flush_index_block(s)) return false;
  sort_leaf_level(s, sort_free_memory());
  if (error_pending()) return false;
  int segments = index_segment_count(f, k);
  bool check = index_segment_field(f, k, segments - 1) != 0;
  bool duplicates = build_index_levels(s, check, duplicate_mode);
  if (!error_pending()) commit_work_file(s);
  return duplicates;
}

}  // namespace

void rebuild_file_indexes(int n, const uint16_t* selection, int bad_mode, int duplicate_mode,
                          int all_kind) {
  FCB_T* f = open_file_block(n);
  if (!f) {
    report_sort_error(536);
    return;
  }
  bool explicit_selection = false;
  for (int k = 1; k <= SORT_LEVELS; ++k) explicit_selection = explicit_selection || selection[k];
  const bool full = !explicit_selection && all_kind == ALL_EVERY;
  const bool old = f->image[H_LAYOUT] == LAYOUT_CONVERTED;

  // 1-2: the indexes to rebuild.
  if (explicit_selection && old)
    for (int k = MAX_OLD_INDEXES + 1; k <= SORT_LEVELS; ++k)
      if (selection[k]) {
        report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
        return;
      }
  set_current_file(n);
  bool chosen[SORT_LEVELS + 1] = {};
  int count = 0;
  for (int k = 1; k <= SORT_LEVELS; ++k) {
    bool defined = index_segment_count(f, k) != 0;
    if (!defined) {
      if (selection[k]) report_sort_error(503, {FORMAT_ARG_T::of(int64_t(k))});
      continue;
    }
    bool batch = index_is_batch(f, k);
    chosen[k] = all_kind == ALL_BATCH ? batch : all_kind == ALL_ONLINE ? !batch : full || selection[k];
    if (chosen[k]) ++count;
  }
  if (error_pending()) return;

  // Only some indexes, and none of them is there: nothing to do.
  if (count == 0 && !full) return;

  // 3: memory for each index; an explicit selection with no share left is refused.
  if (count) {
    uint32_t free_memory = sort_free_memory();
    uint32_t share = free_memory > 4000 ? (free_memory - 4000) / 1024 / uint32_t(count) : 0;
    if (share == 0 && !full) {
      report_sort_error(534);
      return;
    }
  }

  // 4: the fast reader of uncompressed files.
  const bool fast = fcb_compression(f) == 0;
  if (fast && open_fast_reader(f)) return;
  begin_bad_report((sort_run.full_name + ".BAD").c_str());

  // 5: each index's work file and plan.
  show_progress_list();
  for (int k = 1; k <= SORT_LEVELS && !error_pending(); ++k)
    if (chosen[k]) prepare_index(f, k);

  // 6: the records.
  SCAN_T scan;
  const int32_t highest = fcb_long(f, H_HIGHEST);
  if (!error_pending()) {
    scan_records(f, chosen, full, bad_mode, &scan);
    if (!error_pending() && full && scan.last_read != highest) {
      log_sort_text(12, {FORMAT_ARG_T::of(sort_run.root_name.c_str()), FORMAT_ARG_T::of(int64_t(highest)),
                         FORMAT_ARG_T::of(int64_t(scan.last_read))});
      fcb_set_long(f, H_HIGHEST, scan.last_read);
    }
  }

  // 7: each index sorted, built and committed.
  if (!error_pending()) {
    if (scan.counted == 0) {
      log_sort_text(15, {FORMAT_ARG_T::of(sort_run.root_name.c_str())});
      for (int k = 1; k <= SORT_LEVELS && !error_pending(); ++k)
        if (sort_indexes[k]) finish_index(f, k, duplicate_mode);
    } else {
      show_sorting_page();
      for (int k = 1; k <= SORT_LEVELS && !error_pending(); ++k) {
        if (!sort_indexes[k]) continue;
        bool duplicates = finish_index(f, k, duplicate_mode);
        if (duplicates) {
          log_sort_text(10, {FORMAT_ARG_T::of(sort_run.root_name.c_str()), FORMAT_ARG_T::of(int64_t(k))});
          sort_run.found_bad_or_duplicate = true;
        } else if (!scan.bad_found && !error_pending()) {
          log_sort_text(11, {FORMAT_ARG_T::of(sort_run.root_name.c_str()), FORMAT_ARG_T::of(int64_t(k))});
        }
      }
    }
  }

  // 8: bad records.
  if (scan.bad_found) {
    log_sort_text(9, {FORMAT_ARG_T::of(sort_run.root_name.c_str())});
    sort_run.found_bad_or_duplicate = true;
  }

  // 9: the control blocks, their buffers and work files.
  for (int k = 1; k <= SORT_LEVELS; ++k) free_sort_index(k);

  // 10: the counters of a full rebuild.
  if (full && !error_pending()) {
    fcb_set_long(f, H_IN_USE, scan.counted);
    if (write_dynamic_header(f)) {
      clear_error();
      report_sort_error(507, {FORMAT_ARG_T::of(data_file_name().c_str())});
    }
  }

  // 11: the reader and the report; a full check that found nothing leaves no old report.
  if (fast) close_fast_reader(f);
  bool reported = close_bad_file();
  if (full && bad_mode != BAD_IGNORE && !error_pending() && !reported) {
    if (const char* old_report = find_file_path((sort_run.full_name + ".BAD").c_str()))
      plat::file_ops().unlink(old_report);
  }
}

}  // namespace qx
