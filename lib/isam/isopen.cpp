// Opening a data file by number or root name: the .DAT header read and checked, the control
// block entered in the file table, the record store, the cleared record buffer, the
// field-to-index map and the index files; closing one file or all.
#include "lib/isam/isopen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"

namespace qx {

namespace {

// Frees what a control block holds apart from the index files.
void free_file_block(FCB_T* f) {
  // Reached only through fail in open_data_files, before an index file is opened, so there are
  // none to close here.
  if (f->dat) {
    dbfile_close(f->dat);
    delete f->dat;
  }
  close_record_store(f);
  delete[] f->record;
  delete[] f->field_index_map;
  delete f;
}

// Steps of the open that work on the data file itself.
FCB_T* open_data_files(int n, const char* root) {
  cfile_number = 0;
  cfile = nullptr;
  char name[DBFILE_NAME_SIZE + 8];
  std::snprintf(name, sizeof name, "%s.DAT", root);
  auto* dat = new (std::nothrow) DBFILE_T;
  auto* f = new (std::nothrow) FCB_T;
  if (!dat || !f) {
    delete dat;
    delete f;
    set_error(10);
    return nullptr;
  }
  // The length is tested first: it guards the strcpy further down, and a root that is too long
  // never reaches dbfile_open, so neither case leaves a file to close.
  if (std::strlen(root) >= sizeof f->root || dbfile_open(dat, name) != 0) {
    delete dat;
    delete f;
    set_error(75);
    return nullptr;
  }
  if (read_file_header(dat, f->image)) {
    dbfile_close(dat);
    delete dat;
    delete f;
    return nullptr;
  }
  std::strcpy(f->root, root);
  f->dat = dat;
  // Once the block is in the table, a failure must leave through fail, which takes the entry out
  // before freeing the block; otherwise file_table would lead to freed memory.
  file_table[n] = f;
  select_field(n, 0);
  auto fail = [&]() -> FCB_T* {
    file_table[n] = nullptr;
    cfile = nullptr;
    cfile_number = 0;
    free_file_block(f);
    return nullptr;
  };
  if (read_dynamic_header(f)) return fail();
  if (dat->read_only) fcb_set_byte(f, H_MODE, MODE_NO_WRITE_ACCESS);
  // The length is known only now that the headers are read, and clear_record_buffer and
  // read_single_record below both write into this buffer.
  f->record = new (std::nothrow) uint8_t[size_t(fcb_record_length(f))];
  if (!f->record) {
    set_error(10);
    return fail();
  }
  if (open_record_store(f)) return fail();
  fcb_set_byte(f, H_ACTIVE, 0);
  clear_record_buffer(f);
  if (build_field_index_map(f)) return fail();
  // This adds a bit to the mode, so it has to follow the read-only case above, which replaces the
  // whole byte.
  if (fcb_byte(f, H_REREAD) == 0) fcb_set_byte(f, H_MODE, fcb_mode(f) | MODE_NO_REREAD);
  if (fcb_u32(f, H_MAX_RECORDS) == 1 && fcb_u32(f, H_IN_USE) > 0) {
    read_single_record(f);
    // read_single_record returns nothing; a pending error is the only sign that it failed.
    if (error_pending()) return fail();
  }
  return f;
}

}  // namespace

// Walks the segments of each index and sets bit i - 1 in the mask of every field that shares bytes
// with one. The old map is freed first, so it can be called again; without memory the map stays
// null.
int build_field_index_map(FCB_T* f) {
  const int nf = fcb_nf(f);
  delete[] f->field_index_map;
  f->field_index_map = new (std::nothrow) uint16_t[size_t(nf) + 1]();
  if (!f->field_index_map) {
    set_error(10);
    return 1;
  }
  uint16_t* map = f->field_index_map;
  for (int i = 1; i <= MAX_INDEXES; ++i) {
    const uint16_t bit = uint16_t(1u << (i - 1));
    for (int s = 0; s < index_segment_count(f, i) && s < MAX_SEGMENTS; ++s) {
      const int m = index_segment_field(f, i, s);
      if (m == 0) {
        map[0] |= bit;
        break;
      }
      // A field number above nf would write past the map; the index's other segments still count.
      if (m > nf) continue;
      map[m] |= bit;
      const int from = field_position(f, m), to = from + field_length(f, m);
      for (int k = 1; k <= nf; ++k) {
        const int kf = field_position(f, k), kt = kf + field_length(f, k);
        // The ranges exclude their end. A segment field at 5 with length 4 covers 5 to 8: a field
        // at 8 overlaps it (8 < 9), one at 9 does not.
        if (kf < to && from < kt) map[k] |= bit;
      }
    }
  }
  return 0;
}

void close_index_files(FCB_T* f) {
  // By reference, so that the null lands in f->isfiles itself.
  for (ICB_T*& icb : f->isfiles) {
    if (!icb) continue;
    index_close(icb);
    delete icb;
    icb = nullptr;
  }
}

int open_index_files(FCB_T* f, int x, int buffers_x, int buffers_other) {
  // The pending error is kept aside: every index gets its chance to open.
  const bool was_pending = error_pending();
  ERROR_STATE_T saved = err_state;
  clear_error();
  bool failed = false;
  ERROR_STATE_T first_failure{};
  for (int i = 1; i <= MAX_INDEXES; ++i) {
    if (index_segment_count(f, i) == 0) continue;
    auto* icb = new (std::nothrow) ICB_T;
    if (!icb) {
      set_error(10);
      failed = true;
      break;
    }
    const int wanted = i == x ? buffers_x : buffers_other;
    // Asked again for each index, as free memory may have shrunk. A figure of 32767 gives 23
    // buffers, 12000 gives 4, and 7000 or less gives none.
    const int affordable = std::max(0, (isam_free_memory() - 7000) / 1100);
    char name[DBFILE_NAME_SIZE + 8];
    std::snprintf(name, sizeof name, "%s.k%d", f->root, i);
    icb->expected_key_length = uint16_t(index_key_length(f, i));
    if (index_open(icb, name, std::min(wanted, affordable))) {
      // The data file stays usable; this index is not kept up to date until rebuilt.
      if (!index_is_batch(f, i)) {
        // Only an index that was not batch already is noted in batch_in_memory, which tells this
        // mark from one in the file's own definition. Saves and deletes skip batch indexes.
        index_def(f, i)[0] |= INDEX_BATCH;
        f->batch_in_memory |= uint16_t(1u << (i - 1));
      }
      // Copied before index_close and clear_error can replace it; later failures do not overwrite
      // it.
      if (!failed) first_failure = err_state;
      failed = true;
      index_close(icb);
      delete icb;
      clear_error();
      continue;
    }
    f->isfiles[i - 1] = icb;
  }
  if (was_pending) {
    err_state = saved;
  } else if (failed && !error_pending()) {
    // An error from before the call wins over everything found here; next comes error 10, still
    // pending after the loop broke off, then the first index that failed.
    err_state = first_failure;
  }
  return (failed || was_pending) ? 1 : 0;
}

namespace {

// db_open and db_open_no_index: `with_indexes` clear leaves all 16 index pointers null.
int open_file_number(int n, bool with_indexes, int x, int buffers_x, int buffers_other) {
  const int number = n < 0 ? -n : n;
  if (number < 1 || number > MAX_FILES) {
    set_error(75);
    return 1;
  }
  if (file_table[number]) return 0;
  // A positive number has its entry read into the key buffer; for a negative one the caller has
  // put it there. The hook runs even when the read fails.
  if (n > 0 && read_filelist_entry(number)) {
    if (db_open_entry_hook) db_open_entry_hook(isam_keyp());
    return 1;
  }
  if (db_open_entry_hook) db_open_entry_hook(isam_keyp());
  // The entry (or a root name of up to 80 characters) is in the key buffer.
  const char* entry = reinterpret_cast<const char*>(isam_keyp());
  char root[DBFILE_NAME_SIZE] = {}, logical[FL_LOGICAL_SIZE] = {};
  // Copied out because later steps may reuse the key buffer; the zeroed last byte ends the string.
  std::memcpy(root, entry, DBFILE_NAME_SIZE - 1);
  // A root name reaching FL_LOGICAL or beyond covers the logical name's place, so the logical name
  // stays empty.
  if (std::strlen(root) < FL_LOGICAL) std::memcpy(logical, entry + FL_LOGICAL, FL_LOGICAL_SIZE - 1);
  FCB_T* f = nullptr;
  if (!root[0])
    set_error(75);
  else
    f = open_data_files(number, root);
  // The result is not needed: a failed index leaves its error pending for the test below, and the
  // data file stays open.
  if (f && with_indexes) open_index_files(f, x, buffers_x, buffers_other);
  if (error_pending()) {
    set_error_detail(logical);
    return 1;
  }
  return 0;
}

}  // namespace

int db_open(int n, int x, int buffers_x, int buffers_other) {
  return open_file_number(n, true, x, buffers_x, buffers_other);
}

int db_open_no_index(int n) { return open_file_number(n, false, 0, 0, 0); }

int db_open_as(int n, const char* root, int x, int buffers_x, int buffers_other) {
  if (std::strlen(root) > DBFILE_NAME_SIZE - 1) {
    set_error(75);
    return 1;
  }
  uint8_t* entry = isam_keyp();
  // Clearing the entry ends the root name and leaves the logical name empty.
  std::memset(entry, 0, FILELIST_ENTRY_SIZE);
  std::memcpy(entry, root, std::strlen(root));
  // Negative for either sign of n, so the filelist is not read over the entry just composed.
  return db_open(-(n < 0 ? -n : n), x, buffers_x, buffers_other);
}

void (*db_close_hook)(int n) = nullptr;
void (*db_open_entry_hook)(const uint8_t* entry) = nullptr;

void db_close(int n) {
  FCB_T* f = open_file_block(n);
  if (!f) return;
  if (db_close_hook) db_close_hook(n);
  set_current_file(n);
  // May read the record again and save it with its keys, so the .DAT, the indexes, the record
  // store and the buffer must all still be open.
  finish_pending_keys(f);
  if (f->dat) {
    // A failed close is reported, but the rest is still freed.
    if (dbfile_close(f->dat) != 0) set_error(80);
    delete f->dat;
    f->dat = nullptr;
  }
  close_index_files(f);
  delete[] f->record;
  f->record = nullptr;
  delete[] f->field_index_map;
  f->field_index_map = nullptr;
  close_record_store(f);
  delete f;
  file_table[n] = nullptr;
  cfile = nullptr;
  cfile_number = 0;
  // The selected field may belong to the block just freed.
  forget_selected_field();
}

void db_close_all() {
  for (int n = 1; n <= MAX_FILES; ++n) db_close(n);
}

}  // namespace qx
