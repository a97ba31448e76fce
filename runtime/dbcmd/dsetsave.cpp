// The save of a data set together with its servers: the records found again under lock-all,
// the hooks that validate, create and refuse, the saves servers first, and the back-out that
// leaves every record as it was on disk when the save is refused or fails. The back-out works
// from a journal of what this save wrote: the stored image of every record it rewrote, taken
// before the first write, and the number of every record it created.
#include <cstring>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dsetops.h"
#include "runtime/interp.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

struct JOURNAL_ENTRY_T {
  int file;
  int32_t record;
  bool created;
  std::vector<uint8_t> image;  // a rewrite: the record as it was stored
};

using JOURNAL_T = std::vector<JOURNAL_ENTRY_T>;

bool journaled(const JOURNAL_T& j, int file, int32_t record) {
  for (const JOURNAL_ENTRY_T& e : j)
    if (e.file == file && e.record == record) return true;
  return false;
}

// Saves `file` (through message 365 of `via` for a main file, else db_save), noting in the
// journal what the save rewrites or creates. False when an error is pending afterwards.
bool journaled_save(JOURNAL_T* j, int file, DATA_SET_T* via) {
  FCB_T* f = open_file_block(file);
  if (!f) {
    set_error(72);
    return false;
  }
  bool changed = fcb_byte(f, H_CHANGED), active = fcb_byte(f, H_ACTIVE);
  int32_t record = fcb_current_record(f);
  if (changed && active && !journaled(*j, file, record)) {
    JOURNAL_ENTRY_T e{file, record, false, std::vector<uint8_t>(size_t(fcb_record_length(f)))};
    if (!read_stored_record(f, record, e.image.data())) return false;
    j->push_back(std::move(e));
  }
  if (via) ds_send(via, 365);
  else db_save(file);
  if (error_pending()) return false;
  if (changed && !active && fcb_byte(f, H_ACTIVE))
    j->push_back(JOURNAL_ENTRY_T{file, fcb_current_record(f), true, {}});
  return true;
}

// The updated files of x attached and saved, the last first.
bool save_updated_files(JOURNAL_T* j, DATA_SET_T* x) {
  for (int i = x->updated.count - 1; i >= 0; --i) {
    int u = x->updated.items[i];
    if (!ds_file_open(u)) continue;
    copy_parent_fields(u);
    if (error_pending() || !journaled_save(j, u, nullptr)) return false;
  }
  return true;
}

bool save_one(JOURNAL_T* j, DATA_SET_T* x) {
  if (!save_updated_files(j, x)) return false;
  if (!x->main_file || !ds_file_open(x->main_file)) return true;
  ds_send(x, 361);
  return !error_pending() && journaled_save(j, x->main_file, x);
}

// Record n of `file` gets its stored image back, keys and all.
void put_image_back(const JOURNAL_ENTRY_T& e) {
  if (!ds_find_by_number(e.file, e.record, false)) return;
  FCB_T* f = open_file_block(e.file);
  if (!remove_changed_keys(f, -1)) return;
  std::memcpy(f->record, e.image.data(), e.image.size());
  fcb_set_byte(f, H_CHANGED, 1);
  db_save(e.file);
}

// The pending error, kept aside while the back-out works.
struct KEPT_ERROR_T {
  ERROR_STATE_T state = err_state;
  KEPT_ERROR_T() { clear_error(); }
  void put_back() const {
    if (!state.pending) return;
    clear_error();
    set_error(state.number);
    err_state.line = state.line;
    std::memcpy(err_state.detail, state.detail, sizeof err_state.detail);
  }
};

// Every record the save rewrote gets its stored image back and every record it created is
// deleted, the last first; creating data sets are told (429); the records are found again.
void back_out(const JOURNAL_T& j, const std::vector<DATA_SET_T*>& tree) {
  KEPT_ERROR_T kept;
  int32_t operation = intvar[IV_DATA_SET_OPERATION];
  intvar[IV_DATA_SET_OPERATION] = DS_OP_BACK_OUT;
  for (size_t k = j.size(); k-- > 0;) {
    const JOURNAL_ENTRY_T& e = j[k];
    if (e.created) {
      if (ds_find_by_number(e.file, e.record, false)) db_delete(e.file);
    } else {
      put_image_back(e);
    }
    if (!kept.state.pending) kept.state = err_state;
    clear_error();
  }
  for (DATA_SET_T* x : tree) {
    if (!(x->state & DSS_CREATING)) continue;
    x->state &= uint8_t(~DSS_CREATING);
    ds_send(x, 429);
  }
  for (DATA_SET_T* x : tree)
    if (x->record) ds_find_by_number(x->main_file, x->record, false);
  clear_error();
  intvar[IV_DATA_SET_OPERATION] = operation;
  kept.put_back();
}

}  // namespace

int ds_failed(int answer) {
  indicator[IND_ERROR_TRAPPED] = 1;
  return answer ? answer : 1;
}

bool refind_before_change(DATA_SET_T* d) {
  if (d->record && !ds_find_by_number(d->main_file, d->record, !(d->options & DSO_NO_RELATE))) {
    if (!error_pending()) set_error(25);
    return false;
  }
  mark_upwards(d);
  for (DATA_SET_T* s : servers_of(d))
    if (s->record) ds_find_by_number(s->main_file, s->record, !(s->options & DSO_NO_RELATE));
  if (multiuser_on()) refresh_all_files();
  return !error_pending();
}

int save_data_set(DATA_SET_T* d) {
  if (ds_operation_running()) return 1;
  if (d->options & DSO_READ_ONLY) return ds_failed(1);
  DS_OPERATION_T operation(DS_OP_SAVE, true);
  JOURNAL_T journal;
  std::vector<DATA_SET_T*> tree = servers_first(d);
  if (!refind_before_change(d)) return ds_failed(1);
  if (d->set) put_constraint_values(d->set);
  if (error_pending()) return ds_failed(1);
  for (DATA_SET_T* x : tree)
    if (x->main_file && ds_record_unchanged(x->main_file)) ds_send(x, 363);
  // Servers with a current record are saved first, then this data set's updated files.
  bool ok = true;
  for (DATA_SET_T* x : tree)
    if (ok && x != d && x->record) ok = save_one(&journal, x);
  if (ok) ok = save_updated_files(&journal, d);
  if (!ok) {
    back_out(journal, tree);
    return ds_failed(1);
  }
  for (DATA_SET_T* x : tree)
    if (x->record && ds_current_record(x->main_file) != x->record)
      ds_find_by_number(x->main_file, x->record, false);
  mark_upwards(d);
  send_to_marked_attached(187, 0, 0);
  for (DATA_SET_T* x : tree) {
    if (x->record) continue;
    x->state |= DSS_CREATING;
    ds_send(x, 428);
  }
  for (DATA_SET_T* s : servers_of(d)) ds_send(s, 364);
  for (DATA_SET_T* x : tree) {
    int32_t answer = ds_ask(x, 360);
    if (answer == 0 && !ui_hooks.run_stopping()) continue;
    back_out(journal, tree);
    ds_send(x, 426, answer);
    return ds_failed(answer);
  }
  for (DATA_SET_T* x : tree) {
    if (!save_one(&journal, x)) {
      back_out(journal, tree);
      return ds_failed(1);
    }
    x->record = ds_current_record(x->main_file);
    ds_send(x, 101, 0);
    ds_list_clear(&x->found);
  }
  for (DATA_SET_T* x : tree) {
    x->state &= uint8_t(~DSS_CREATING);
    raise_reasons(x, 5);
  }
  notify_attached(454, 0);
  return 0;
}

}  // namespace qx
