// The record layer: record places in both layouts, reading and writing records by number,
// the deleted chain, saving with key maintenance and roll-back, deleting, clearing, and the
// refresh of every open file after other programs may have changed them.
#include "lib/isam/record.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/field.h"
#include "lib/isam/lock.h"
#include "lib/isam/recordio.h"
#include "lib/isam/vld.h"
#include "platform/exits.h"

namespace qx {

uint8_t visited_files[32] = {};

namespace {

// The first index that the last insert_due_keys did not insert (17: all were inserted).
int keys_done_upto = 17;

// A pending error put aside while a roll-back runs, and put back afterwards.
struct SAVED_ERROR_T {
  uint8_t pending;
  int16_t number, line;
  char detail[ERROR_DETAIL_SIZE];
};
SAVED_ERROR_T put_error_aside() {
  SAVED_ERROR_T s{err_state.pending, err_state.number, err_state.line, {}};
  std::memcpy(s.detail, err_state.detail, sizeof s.detail);
  clear_error();
  return s;
}
void put_error_back(const SAVED_ERROR_T& s) {
  clear_error();
  if (!s.pending) return;
  err_state.pending = s.pending;
  err_state.number = s.number;
  err_state.line = s.line;
  std::memcpy(err_state.detail, s.detail, sizeof s.detail);
}

bool compressed(FCB_T* f) { return fcb_byte(f, H_COMPRESSION) != 0; }
const uint8_t* coding_table(FCB_T* f) {
  return fcb_byte(f, H_COMPRESSION) >= 2 && f->code_table ? f->code_table->bytes : nullptr;
}

uint16_t defined_indexes(FCB_T* f) {
  uint16_t m = 0;
  for (int i = 1; i <= 16; i++)
    if (index_segment_count(f, i) > 0) m = uint16_t(m | (1u << (i - 1)));
  return m;
}

// Whether index i is kept up to date by saves and deletes.
ICB_T* maintained_index(FCB_T* f, int i) {
  if (index_segment_count(f, i) == 0 || index_is_batch(f, i)) return nullptr;
  return fcb_index(f, i);
}

// Record buffer state bytes.
bool active(FCB_T* f) { return fcb_byte(f, H_ACTIVE) != 0; }
bool changed(FCB_T* f) { return fcb_byte(f, H_CHANGED) != 0; }
bool keys_due(FCB_T* f) { return fcb_byte(f, H_KEYS_DUE) != 0; }

// In multi-user mode with the re-read check on, a record not read under lock may not be
// changed unless the file waives the check.
bool needs_lock_read(FCB_T* f) {
  return multi_user && reread_flag && !fcb_byte(f, H_READ_UNDER_LOCK) &&
         !(fcb_mode(f) & MODE_NO_REREAD);
}

std::vector<uint8_t>& scratch() {
  static std::vector<uint8_t> s(DMCOMP_MAX_STORED + 8);
  return s;
}

void set_logical_name_detail(FCB_T* f) {
  char name[17];
  std::memcpy(name, f->image + H_LOGICAL_NAME, 16);
  name[16] = 0;
  set_error_detail(name, 16);
}

// Whether the buffer holds a deleted slot: every byte from the fourth on is zero (a record
// shorter than four bytes: every byte).
bool deleted_slot(const uint8_t* rec, int L) {
  for (int i = L < 4 ? 0 : 3; i < L; i++)
    if (rec[i] != 0) return false;
  return true;
}

}  // namespace

uint32_t record_place(FCB_T* f, int32_t n) {
  uint32_t hs = fcb_header_bytes(f);
  if (compressed(f)) return hs + 4u * uint32_t(n);
  uint32_t L = uint32_t(fcb_record_length(f));
  if (L % 128 == 0) return hs + uint32_t(n) * L;
  uint32_t r = fcb_u16(f, H_RECS_PER_BLOCK);
  if (r == 0) r = 1;
  return hs + (uint32_t(n) / r) * 512u + (uint32_t(n) % r) * L;
}

bool read_record(FCB_T* f) {
  int32_t n = fcb_long(f, H_CURRENT_RECORD);
  fcb_set_byte(f, H_ACTIVE, 0);
  if (n > fcb_long(f, H_HIGHEST)) {
    lock_all_files();
    bool ok = !error_pending() && refresh_header(f) == 0;
    unlock_all_files();
    if (!ok) return false;
  }
  if (n <= 0 || n > fcb_long(f, H_HIGHEST)) {
    set_error(42);
    return false;
  }
  int L = fcb_record_length(f);
  uint8_t* buf = f->record;
  uint32_t place = record_place(f, n);
  if (compressed(f)) {
    if (!lock_range(f->dat, place)) return false;
    uint8_t slot[4];
    bool ok = file_read_all(f->dat, slot, 4, place);
    if (!ok) {
      set_error(4);
    } else if (int32_t v = get_le32s(slot); v > 0) {
      std::vector<uint8_t>& s = scratch();
      size_t len = vld_read(f->vld, uint32_t(v), s.data());
      if (len == 0) {
        ok = false;
        std::memset(buf, 0, size_t(L));
      } else {
        bool before = error_pending();
        dmcomp_expand(coding_table(f), s.data(), len, buf, size_t(L));
        if (!before && error_pending()) ok = false;
      }
    } else {
      std::memset(buf, 0, size_t(L));
    }
    unlock_range(f->dat, place);
    if (!ok) return false;
  } else if (!file_read_all(f->dat, buf, size_t(L), place)) {
    set_error(4);
    return false;
  }
  fcb_set_byte(f, H_READ_UNDER_LOCK, lock_all_count > 0 ? 1 : 0);
  fcb_set_byte(f, H_ACTIVE, 1);
  fcb_set_byte(f, H_KEYS_DUE, 0);
  fcb_set_byte(f, H_CHANGED, 0);
  return true;
}

bool read_stored_record(FCB_T* f, int32_t n, uint8_t* out) {
  uint8_t* buffer = f->record;
  int32_t current = fcb_long(f, H_CURRENT_RECORD);
  const size_t state[] = {H_ACTIVE, H_CHANGED, H_KEYS_DUE, H_READ_UNDER_LOCK};
  uint8_t kept[std::size(state)];
  for (size_t i = 0; i < std::size(state); ++i) kept[i] = fcb_byte(f, state[i]);
  f->record = out;
  fcb_set_long(f, H_CURRENT_RECORD, n);
  bool ok = read_record(f);
  f->record = buffer;
  fcb_set_long(f, H_CURRENT_RECORD, current);
  for (size_t i = 0; i < std::size(state); ++i) fcb_set_byte(f, state[i], kept[i]);
  return ok;
}

bool write_record(FCB_T* f, int mode) {
  bool ok = lock_all_files();
  plat::CRITICAL_GUARD_T writing;  // the record, its slot, the store and the counters
  int32_t n = fcb_long(f, H_CURRENT_RECORD);
  int32_t next_chain = 0;
  bool from_chain = false;
  int32_t highest = fcb_long(f, H_HIGHEST);
  if (ok && mode == 1) {
    ok = refresh_header(f) == 0;
    highest = fcb_long(f, H_HIGHEST);
    int32_t chain = fcb_long(f, H_DELETED_HEAD);
    if (chain != 0) {
      n = chain;
      from_chain = true;
    } else if (highest >= MAX_RECORD_NUMBER || highest < 0) {
      set_error(81);  // no record number is left below FFFFFFh
      ok = false;
    } else {
      n = highest + 1;
      highest = n;
    }
  }
  if (ok && (n < 1 || n > highest || n > MAX_RECORD_NUMBER)) {
    set_error(81);
    ok = false;
  }
  int L = fcb_record_length(f);
  uint8_t* buf = f->record;
  uint32_t place = ok ? record_place(f, n) : 0;
  if (ok && compressed(f)) {
    DBFILE_T* dat = f->dat;
    ok = lock_range(dat, place);
    if (ok) {
      int32_t old = 0;
      if (from_chain || mode == 0) {
        uint8_t slot[4];
        if (!file_read_all(dat, slot, 4, place)) {
          set_error(4);
          ok = false;
        } else {
          old = get_le32s(slot);
          if (from_chain ? old > 0 : old <= 0) {
            set_error(81);
            ok = false;
          }
          if (from_chain) next_chain = -old;
        }
      }
      std::vector<uint8_t> form;
      if (ok) ok = dmcomp_compress(coding_table(f), buf, size_t(L), &form);
      if (ok) {
        uint32_t off = mode == 0 ? vld_rewrite(f->vld, form.data(), uint32_t(old))
                                 : vld_store(f->vld, form.data());
        if (off == 0) ok = false;
        if (off != 0) {
          // Also after a rewrite whose old chunk could not be freed: the slot must point
          // at the form just stored.
          if (error_pending()) ok = false;
          uint8_t slot[4];
          put_le32(slot, off);
          if (!file_write_all(dat, slot, 4, place)) {
            set_error(4);
            ok = false;
          }
        }
      }
      unlock_range(dat, place);
    }
  } else if (ok) {
    if (from_chain) {
      // The slot must really be a deleted one: its link, then zeros.
      std::vector<uint8_t>& s = scratch();
      if (s.size() < size_t(L)) s.resize(size_t(L));
      if (!file_read_all(f->dat, s.data(), size_t(L), place)) {
        set_error(4);
        ok = false;
      } else if (!deleted_slot(s.data(), L)) {
        set_error(81);
        ok = false;
      } else {
        next_chain = L >= 3 ? int32_t(get_le24(s.data())) : 0;
      }
    }
    if (ok && !file_write_all(f->dat, buf, size_t(L), place)) {
      set_error(6);
      ok = false;
    }
  }
  if (ok && mode == 1) {
    if (from_chain) fcb_set_long(f, H_DELETED_HEAD, next_chain);
    fcb_set_long(f, H_IN_USE, fcb_long(f, H_IN_USE) + 1);
    if (n > fcb_long(f, H_HIGHEST)) fcb_set_long(f, H_HIGHEST, n);
    fcb_set_long(f, H_CURRENT_RECORD, n);
    ok = write_dynamic_header(f) == 0;
  }
  fcb_set_byte(f, H_CHANGED, ok ? 0 : 1);
  fcb_set_byte(f, H_ACTIVE, ok ? 1 : 0);
  unlock_all_files();
  return ok;
}

// Inserts the key of every index in the changed-index mask with the current record number,
// stopping at the first failure.
static bool insert_due_keys(FCB_T* f) {
  uint16_t mask = fcb_u16(f, H_CHANGED_INDEXES);
  for (int i = 1; i <= 16; i++) {
    if (!(mask & (1u << (i - 1)))) continue;
    ICB_T* icb = maintained_index(f, i);
    if (!icb) continue;
    int32_t r = fcb_long(f, H_CURRENT_RECORD);
    if (!key_of(f, i) || !index_access(icb, &r, BT_INSERT, REL_EQ)) {
      keys_done_upto = i;
      return false;
    }
  }
  keys_done_upto = 17;
  return true;
}

// Deletes again the keys that the last insert_due_keys inserted, leaving out the index whose
// insert failed; an entry is deleted only when it carries this record's number, so that an
// equal key of another record is never touched. The pending error is kept.
static void rollback_keys(FCB_T* f) {
  SAVED_ERROR_T saved = put_error_aside();
  uint16_t mask = fcb_u16(f, H_CHANGED_INDEXES);
  int32_t me = fcb_long(f, H_CURRENT_RECORD);
  for (int i = 1; i < keys_done_upto && i <= 16; i++) {
    if (!(mask & (1u << (i - 1)))) continue;
    ICB_T* icb = maintained_index(f, i);
    if (!icb) continue;
    int32_t r = 0;
    if (key_of(f, i) && index_access(icb, &r, BT_SEARCH, REL_EQ) && r == me &&
        key_of(f, i)) {
      r = me;
      index_access(icb, &r, BT_DELETE, REL_EQ);
    }
    clear_error();
  }
  put_error_back(saved);
}

// After a failed change: the record read back from disk and the keys of the indexes whose
// keys are out put back from what is stored. True when the keys are back.
static bool restore_from_disk(FCB_T* f) {
  SAVED_ERROR_T saved = put_error_aside();
  bool ok = read_record(f);
  if (ok && record_status_of(f) >= RS_CHANGED) {
    ok = insert_due_keys(f);
    if (!ok) rollback_keys(f);
  }
  // Keys back (or a record deleted meanwhile, which has none): nothing is out any more.
  fcb_set_byte(f, H_KEYS_DUE, ok ? 0 : 1);
  if (ok) fcb_set_u16(f, H_CHANGED_INDEXES, 0);
  put_error_back(saved);
  return ok;
}

// db_save on an open control block that is the selected file.
static bool save_fcb(FCB_T* f) {
  uint8_t saved_multi_user = multi_user;
  if (fcb_mode(f) & MODE_NO_SAVE_LOCK) multi_user = 0;
  lock_all_files();
  // A termination signal waits until the record and all its keys are stored or rolled back.
  plat::CRITICAL_GUARD_T saving;
  bool failed = false;
  if (!error_pending() && changed(f)) {
    if (!active(f)) {
      if (fcb_mode(f) & MODE_NO_NEW) {
        set_error(65);
        failed = true;
      } else {
        fcb_set_u16(f, H_CHANGED_INDEXES, defined_indexes(f));
        if (!write_record(f, 1)) {
          failed = true;
        } else {
          fcb_set_byte(f, H_READ_UNDER_LOCK, 1);
          if (!insert_due_keys(f)) {
            failed = true;
            rollback_keys(f);
            SAVED_ERROR_T saved = put_error_aside();
            delete_record_data(f);
            put_error_back(saved);
          }
        }
      }
      fcb_set_byte(f, H_KEYS_DUE, 0);
      if (!failed) fcb_set_u16(f, H_CHANGED_INDEXES, 0);
      fcb_set_byte(f, H_CHANGED, failed ? 1 : 0);
      fcb_set_byte(f, H_ACTIVE, failed ? 0 : 1);
    } else if (needs_lock_read(f)) {
      // Nothing was done: the buffer keeps its state for the program to decide.
      set_error(4155);
      failed = true;
    } else {
      bool ok = !keys_due(f) || insert_due_keys(f);
      if (ok) {
        ok = write_record(f, 0);
        if (!ok) rollback_keys(f);
      } else {
        rollback_keys(f);
      }
      if (!ok) {
        // The program's changes are gone: the record as stored, with its keys back.
        failed = true;
        restore_from_disk(f);
      } else {
        fcb_set_byte(f, H_KEYS_DUE, 0);
        fcb_set_u16(f, H_CHANGED_INDEXES, 0);
        fcb_set_byte(f, H_CHANGED, 0);
        fcb_set_byte(f, H_ACTIVE, 1);
      }
    }
    dbfile_flush(f->dat);
    if (compressed(f) && f->vld) dbfile_flush(f->vld);
    if (failed) set_logical_name_detail(f);
  }
  unlock_all_files();
  multi_user = saved_multi_user;
  // A lock-all that could not be taken leaves its error pending: nothing was saved.
  return !failed && !error_pending();
}

bool db_save(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  return save_fcb(f);
}

bool remove_changed_keys(FCB_T* f, int field) {
  if (!active(f)) return true;
  uint16_t out = fcb_u16(f, H_CHANGED_INDEXES);
  uint16_t concerned = field < 0 ? defined_indexes(f) : field_index_mask(f, field);
  concerned = uint16_t(concerned & defined_indexes(f) & ~out);
  if (concerned == 0) return true;
  if (needs_lock_read(f)) {
    set_error(4155);
    return false;
  }
  lock_all_files();
  plat::CRITICAL_GUARD_T removing;  // every concerned key out, and the buffer marked for it
  int failure = 0;
  for (int i = 1; i <= 16; i++) {
    if (!(concerned & (1u << (i - 1)))) continue;
    ICB_T* icb = maintained_index(f, i);
    if (!icb) continue;
    int32_t r = fcb_long(f, H_CURRENT_RECORD);
    SAVED_ERROR_T saved = put_error_aside();
    if (!key_of(f, i) || !index_access(icb, &r, BT_DELETE, REL_EQ)) {
      if (failure == 0) failure = error_number();
    }
    if (field < 0) index_flush(icb);
    put_error_back(saved);
  }
  fcb_set_byte(f, H_KEYS_DUE, 1);
  fcb_set_u16(f, H_CHANGED_INDEXES, uint16_t(out | concerned));
  unlock_all_files();
  if (failure) set_error(failure);
  return failure == 0;
}

bool finish_keys(FCB_T* f) {
  if (!(active(f) && keys_due(f))) return true;
  lock_all_files();
  plat::CRITICAL_GUARD_T finishing;
  SAVED_ERROR_T saved = put_error_aside();
  if (read_record(f) && record_status_of(f) >= RS_CHANGED) {
    // The stored record goes back in with its keys: the save must really run, so the buffer
    // counts as changed with its keys due.
    fcb_set_byte(f, H_KEYS_DUE, 1);
    fcb_set_byte(f, H_CHANGED, 1);
    save_fcb(f);
  }
  put_error_back(saved);
  clear_record_buffer(f);
  set_error(82);
  unlock_all_files();
  return false;
}

void finish_pending_keys(FCB_T* f) { finish_keys(f); }

void read_single_record(FCB_T* f) {
  fcb_set_current_record(f, 1);
  read_record(f);
}

bool reread_and_resave(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  if (!(active(f) && changed(f))) return true;
  lock_all_files();
  plat::CRITICAL_GUARD_T resaving;
  uint8_t due = fcb_byte(f, H_KEYS_DUE);
  bool ok = read_record(f);
  if (ok && due) {
    fcb_set_byte(f, H_KEYS_DUE, due);
    fcb_set_byte(f, H_CHANGED, 1);
    ok = save_fcb(f);
  }
  unlock_all_files();
  return ok;
}

bool delete_record_data(FCB_T* f) {
  if (!active(f) || fcb_long(f, H_CURRENT_RECORD) == 0) {
    set_error(71);
    return false;
  }
  lock_all_files();
  plat::CRITICAL_GUARD_T releasing;  // the slot, the deleted chain and the counters
  bool ok = !error_pending() && refresh_header(f) == 0 && release_record_slot(f);
  if (ok) {
    fcb_set_long(f, H_IN_USE, fcb_long(f, H_IN_USE) - 1);
    ok = write_dynamic_header(f) == 0;
  }
  unlock_all_files();
  fcb_set_long(f, H_CURRENT_RECORD, 0);
  fcb_set_byte(f, H_ACTIVE, 0);
  fcb_set_byte(f, H_CHANGED, 1);
  return ok;
}

bool release_record_slot(FCB_T* f) {
  int32_t n = fcb_long(f, H_CURRENT_RECORD);
  bool reuse = fcb_byte(f, H_REUSE) != 0;
  uint32_t place = record_place(f, n);
  bool ok = true;
  if (compressed(f)) {
    DBFILE_T* dat = f->dat;
    if (!lock_range(dat, place)) return false;
    uint8_t slot[4];
    if (!file_read_all(dat, slot, 4, place)) {
      set_error(4);
      ok = false;
    } else if (int32_t old = get_le32s(slot); old > 0) {
      // A slot that is 0 holds nothing; a negative one is already on the chain and is never
      // put on it twice.
      put_le32(slot, uint32_t(reuse ? -fcb_long(f, H_DELETED_HEAD) : 0));
      if (!file_write_all(dat, slot, 4, place)) {
        set_error(4);
        ok = false;
      } else {
        if (reuse) fcb_set_long(f, H_DELETED_HEAD, n);
        vld_free(f->vld, uint32_t(old));
      }
    }
    unlock_range(dat, place);
    return ok;
  }
  int L = fcb_record_length(f);
  uint8_t* buf = f->record;
  std::vector<uint8_t> keep(buf, buf + L);
  std::memset(buf, 0, size_t(L));
  if (reuse && L >= 3) put_le24(buf, uint32_t(fcb_long(f, H_DELETED_HEAD)));
  if (!file_write_all(f->dat, buf, size_t(L), place)) {
    set_error(6);
    ok = false;
  } else if (reuse) {
    fcb_set_long(f, H_DELETED_HEAD, n);
  }
  std::memcpy(buf, keep.data(), size_t(L));
  return ok;
}

bool db_delete(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  if (fcb_mode(f) & MODE_READ_ONLY) {
    set_error(63);
    return false;
  }
  lock_all_files();
  plat::CRITICAL_GUARD_T deleting;  // the keys and the record go together
  bool ok = !error_pending();
  if (ok && !active(f)) {
    set_error(71);
    ok = false;
  }
  if (ok && multi_user && !fcb_byte(f, H_READ_UNDER_LOCK) && !(fcb_mode(f) & MODE_NO_REREAD)) {
    // Read again under the lock: another user may have deleted it meanwhile.
    ok = read_record(f);
    if (ok && record_status_of(f) < RS_UNCHANGED) {
      clear_record_buffer(f);
      set_error(25);
      ok = false;
    }
  }
  if (ok && record_status_of(f) == RS_DELETED) {
    // A deleted slot is not deleted again: that would put it on the chain twice.
    set_error(25);
    ok = false;
  }
  if (ok) {
    remove_changed_keys(f, -1);
    if (error_number() != 4155) {
      delete_record_data(f);
      dbfile_flush(f->dat);
      if (compressed(f) && f->vld) dbfile_flush(f->vld);
      fcb_set_byte(f, H_KEYS_DUE, 0);
      fcb_set_u16(f, H_CHANGED_INDEXES, 0);
    }
    ok = !error_pending();
  }
  if (!ok) set_logical_name_detail(f);
  unlock_all_files();
  return ok;
}

void clear_record_buffer(FCB_T* f) {
  int L = fcb_record_length(f);
  uint8_t* buf = f->record;
  std::memset(buf, ' ', size_t(L));
  for (int m = 1; m <= fcb_nf(f); m++) {
    int t = field_type(f, m);
    int pos = field_position(f, m) - 1;
    int size = field_length(f, m);
    if (pos < 0 || size <= 0 || pos + size > L) continue;
    if (t == FT_N || t == FT_D) {
      std::memset(buf + pos, 0, size_t(size));
      buf[pos] = 0x10;
    } else if (t == FT_T || t == FT_B) {
      std::memset(buf + pos, 0, size_t(size));
    }
  }
  fcb_set_long(f, H_CURRENT_RECORD, 0);
  fcb_set_byte(f, H_ACTIVE, 0);
  fcb_set_byte(f, H_KEYS_DUE, 1);
  fcb_set_u16(f, H_CHANGED_INDEXES, 0xFFFF);
  fcb_set_byte(f, H_CHANGED, 0);
}

bool db_clear(int n) {
  FCB_T* f = select_open_file(n);
  if (!f) return false;
  bool ok = finish_keys(f);
  clear_record_buffer(f);
  return ok;
}

int record_status_of(FCB_T* f) {
  if (!f || !active(f)) return RS_NONE;
  if (deleted_slot(f->record, fcb_record_length(f))) return RS_DELETED;
  if (keys_due(f)) return RS_KEYS_OUT;
  return changed(f) ? RS_CHANGED : RS_UNCHANGED;
}

int record_status(int n) {
  if (n == 0) return RS_NONE;
  return record_status_of(open_file_block(n));
}

bool refresh_all_files() {
  forget_selected_field();
  std::memset(visited_files, 0, sizeof visited_files);
  for (int n = 1; n <= 255; n++) {
    FCB_T* f = open_file_block(n);
    if (!f) continue;
    for (int i = 1; i <= 16; i++)
      if (ICB_T* icb = fcb_index(f, i)) index_forget_blocks(icb);
    if (!multi_user) read_dynamic_header(f);
    if (error_pending() || (fcb_mode(f) & MODE_NO_REREAD) || !fcb_byte(f, H_REREAD)) continue;
    if (fcb_long(f, H_CURRENT_RECORD) == 0 || !active(f) || keys_due(f)) continue;
    if (fcb_byte(f, H_READ_UNDER_LOCK)) continue;  // read under lock: nobody changed it since
    read_record(f);
    visited_files[n >> 3] = uint8_t(visited_files[n >> 3] | (1u << (n & 7)));
    if (record_status_of(f) < RS_CHANGED) {
      clear_record_buffer(f);
      set_error(25);
    }
  }
  return !error_pending();
}

bool lock_and_refresh_files() {
  if (!multi_user || error_pending()) return !error_pending();
  lock_all_files();
  return refresh_all_files();
}

}  // namespace qx
