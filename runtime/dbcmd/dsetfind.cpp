// Finds of data sets and the propagation that follows them: the data set responsible for a
// file, the constrained find in the data sets' modes, the propagation steps (a refreshed or
// cleared data set, a server that may have moved, a client that must search again), the
// finds with and without propagation, by field, by record number, in the own set, the refind
// after a program changed a file, and the clear with propagation.
#include <cstring>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/dbcmd/dsetops.h"
#include "runtime/interp.h"

namespace qx {

namespace {

// Moves a data set to a record and carries the change through the servers and clients linked to
// it. A find picks the data set responsible for the file, searches through that data set's
// constraint set, and on success hands over to a walk that refreshes it, then its servers and its
// clients. The walk relies on DSS_VISITED in the shared state bits to handle a data set once, so
// the marks are set up before it starts. The outcome for the program goes to
// indicator[IND_FAILED], and most finds end by sending 454 to the attached objects.
void set_not_found(bool failed) { indicator[IND_FAILED] = failed ? 1 : 0; }

bool contains(const std::vector<DATA_SET_T*>& v, const DATA_SET_T* d) {
  for (const DATA_SET_T* x : v)
    if (x == d) return true;
  return false;
}

// Searches depth first: d's own main file, then the servers, and d's updated files last. `seen` is
// shared by the whole recursion, so a server reached along two paths, or a ring of links, is
// entered once.
DATA_SET_T* responsible_from(DATA_SET_T* d, int file, std::vector<DATA_SET_T*>* seen) {
  if (contains(*seen, d)) return nullptr;
  seen->push_back(d);
  if (file == d->main_file) return d;
  for (int i = 0; i < d->servers.count; ++i)
    if (DATA_SET_T* r = responsible_from(d->servers.items[i], file, seen)) return r;
  // Checked after the servers on purpose: if d updates file 7 and a server has 7 as its main file,
  // the server is the answer, not d.
  return ds_list_find(&d->updated, uint16_t(file)) >= 0 ? d : nullptr;
}

bool mode_ok(int32_t mode) { return mode >= 0 && mode <= DS_MODE_LAST; }

// A constrained find of d's set on `file` in a data-set mode: 0-4 from the buffer as it is, 5
// the set as it stands, 6 GE from the start of the index, 7 LE from the end. `seed` seeds the
// buffer from the constraints first (a find that starts from the constraint values). True
// when a record was found and no error is pending.
bool constrained_find_in(DATA_SET_T* d, int file, int mode, int index, bool option, bool seed) {
  CONSTRAINT_SET_T* set = d->set;
  if (!set) return false;
  int result;
  // The set is used with the ordering and values it already has, so `index`, `option` and `seed`
  // have no effect in this mode.
  if (mode == DS_MODE_AS_IS) {
    result = constrained_find(set);
  } else {
    // The first and last modes are not engine modes: they become GE and LE, and priming the index
    // below supplies the end of the index to start from. A nonzero result from set_ordering ends
    // the find before the buffer is searched.
    int engine_mode = mode == DS_MODE_FIRST ? FIND_GE : mode == DS_MODE_LAST ? FIND_LE : mode;
    if (set_ordering(set, file, engine_mode, index, option ? 1 : 0)) return false;
    if (mode == DS_MODE_FIRST || mode == DS_MODE_LAST) prime_ordering_index(set);
    // Optimising comes after the ordering is set and primed. Its own result is not used here; a
    // failure shows through error_pending on the next line. Without `seed`, modes 0 to 4 skip it
    // and start from the values in the buffer.
    if (mode == DS_MODE_FIRST || mode == DS_MODE_LAST || seed) optimise_constraints(set);
    if (error_pending()) return false;
    result = constrained_find(set);
  }
  return result == CF_FOUND && !error_pending();
}

bool constraint_option(const DATA_SET_T* d) { return d->options & DSO_CONSTRAINT; }

// The index a find of the main file takes: the constraint index when set, else `index` (-1:
// the ordering index; -1 there too lets the optimiser choose).
int main_index(const DATA_SET_T* d, int index) {
  // A constraint index of 0 counts as set. With constraint_index 3 and a requested index of 5 the
  // find takes 3; with constraint_index -1 it takes 5.
  if (d->constraint_index >= 0) return d->constraint_index;
  return index == -1 ? d->ordering_index : index;
}

// The file's record found (`record`) enters the found-records list, or replaces its entry.
void remember_found(DATA_SET_T* d, int file, int32_t record) {
  // The list holds one entry per file, so a second find on the same file overwrites the number
  // instead of adding a row. A list that is not empty makes message 100 answer that the data set
  // is changed.
  int i = ds_list_find(&d->found, uint16_t(file));
  if (i >= 0) d->found.items[i].record = record;
  else ds_list_add(&d->found, DS_FOUND_T{uint16_t(file), record});
}

// The main file could not follow an updated file's record: cleared, forgotten, refreshed.
void main_file_lost(DATA_SET_T* d) {
  db_clear(d->main_file);
  mark_file_cleared(d->main_file);
  // A file limited to one record keeps its remembered number; only a file that can hold several is
  // set back to 0.
  if (ds_max_records(d->main_file) > 1) d->record = 0;
  ds_send(d, 101, 0);
  notify_with_marking(d, 454, 2);
}

// Found on another file than the main file: the main file follows when d's set relates it to
// that file and the buffers no longer satisfy the set. True when the propagation is to run.
bool main_follows(DATA_SET_T* d, int file, int mode) {
  // test_all_constraints gives 0 when the buffers satisfy the set, so the main file stays where it
  // is in that case. False therefore means either that no move was needed or that the main file
  // was lost, and in both cases the attached objects have been notified already.
  if (!ds_relates(d, file) || !test_all_constraints(d->set)) {
    notify_with_marking(d, 454, 2);
    return false;
  }
  // The buffer is emptied before 361 copies the parents' values in, so the seeded search starts
  // from those and not from the old record's fields.
  db_clear(d->main_file);
  ds_send(d, 361);
  if (!constrained_find_in(d, d->main_file, mode, main_index(d, -1), constraint_option(d), true)) {
    main_file_lost(d);
    return false;
  }
  return true;
}

// The servers of d that may have moved after d changed.
void servers_after_change(DATA_SET_T* d) {
  for (int i = 0; i < d->servers.count; ++i) {
    DATA_SET_T* s = d->servers.items[i];
    if (!ds_active(s) || !(s->state & DSS_UP) || ds_visited(s)) continue;
    // A server is left alone only if d's set relates to its main file, it still holds its record
    // and it has no unsaved change. The stale mark overrides all three.
    bool kept = ds_relates(d, s->main_file) && ds_holds_record(s) && !(s->options & DSO_CHANGED);
    if (!kept || (s->state & DSS_STALE)) server_changed(s);
  }
}

// The clients of d that search again for their first record that belongs to d's.
void clients_after_change(DATA_SET_T* d) {
  for (int i = 0; i < d->clients.count; ++i) {
    DATA_SET_T* c = d->clients.items[i].data_set;
    if (ds_active(c) && (c->state & DSS_DOWN) && !ds_visited(c) && ds_relates(c, d->main_file))
      client_refind(c);
  }
}

void mark_clients_stale(DATA_SET_T* d, bool stale) {
  for (int i = 0; i < d->clients.count; ++i) {
    DATA_SET_T* c = d->clients.items[i].data_set;
    if (stale) c->state |= DSS_STALE;
    else c->state &= uint8_t(~DSS_STALE);
  }
}

void clear_and_propagate_body(DATA_SET_T* d, int reason) {
  // The data set's own buffers are cleared before its neighbours are looked at, because servers
  // and clients decide what to do from the state they find there.
  clear_data_set(d, reason);
  servers_after_change(d);
  mark_clients_stale(d, false);
  clients_after_change(d);
}

void record_moved_body(DATA_SET_T* d) {
  // Nothing has moved when the record is already held, so the propagation stops at this data set
  // instead of running on through its links.
  if (ds_holds_record(d)) return;
  mark_data_set_files(d);
  refresh_found(d, 2);
  servers_after_change(d);
  d->state &= uint8_t(~DSS_STALE);
  // Clients are marked stale before they search. One that finds a record drops its own mark in
  // this same function; one the walk does not reach stays stale, and 445 reports it.
  mark_clients_stale(d, true);
  clients_after_change(d);
}

// Visited now; false when it was already.
bool visit(DATA_SET_T* d) {
  // A data set whose object is gone also gives false and is left unmarked, so callers skip it just
  // as they skip one already handled.
  if (ds_visited(d) || !d->object) return false;
  d->state |= DSS_VISITED;
  return true;
}

bool server_moved(const DATA_SET_T* x) {
  // Compares the number in the file buffer with the one the data set remembers: remembered 12 and
  // buffer 15 is a move. With no counted clients the answer is false whatever the numbers are.
  return x->client_counter > 0 && ds_current_record(x->main_file) != x->record;
}

// Relation constraints for each field of `file` related to an open file whose record is
// active and unchanged.
void relate_to_current_parents(DATA_SET_T* d, int file) {
  FCB_T* f = open_file_block(file);
  if (!f || !d->set) return;
  for (int i = 1; i <= fcb_nf(f); ++i) {
    int p = field_related_file(f, i);
    // A parent that is closed or has no unchanged active record adds no constraint, so the search
    // is not tied to values that belong to no stored record.
    if (p && ds_file_open(p) && ds_record_unchanged(p)) add_relation_constraint(d->set, file, i);
  }
}

// An updated file of d found again after a file before it changed.
void refind_updated_file(DATA_SET_T* d, int u, int mode) {
  db_clear(u);
  notify_with_marking(d, 187, u);
  copy_parent_fields(u);
  // These constraints are added to d's own set for this one search. The 345 at the end rebuilds
  // the set, otherwise they would still restrict later finds.
  relate_to_current_parents(d, u);
  constrained_find_in(d, u, mode, -1, constraint_option(d), true);
  // The find's result is not used; the record number in the buffer decides which of the two file
  // sets u enters.
  if (ds_current_record(u) != 0) mark_file_found(u);
  else mark_file_cleared(u);
  ds_send(d, 345);
}

void refind_updated_files_before(DATA_SET_T* d, int position, int mode) {
  // Runs backwards from the entry before `position`: 3 handles 2, 1, 0. A position of 0 or -1 does
  // nothing. The upper bound is tested on each turn because the messages sent during a refind may
  // change the list.
  for (int i = position - 1; i >= 0 && i < d->updated.count; --i) {
    int u = d->updated.items[i];
    if (ds_max_records(u) > 1) refind_updated_file(d, u, mode);
  }
}

void refind_clients(DATA_SET_T* c, int mode) {
  if (!c->object) return;
  // Marked without testing the mark first, so callers must check ds_visited themselves. Servers
  // that are on the way down are settled next, because c's search depends on their records.
  c->state |= DSS_VISITED;
  for (int i = 0; i < c->servers.count; ++i) {
    DATA_SET_T* s = c->servers.items[i];
    if ((s->state & DSS_DOWN) && !ds_visited(s)) refind_clients(s, mode);
  }
  refind_updated_files_before(c, c->updated.count, mode);
  // Stays true when there is no main file or it holds a single record: there is nothing to search,
  // and the data set is refreshed rather than cleared.
  bool found = true;
  int main = c->main_file;
  if (main && ds_max_records(main) >= 2) {
    ds_send(c, 460);
    notify_with_marking(c, 187, main);
    ds_send(c, 361);
    for (int i = 0; i < c->servers.count && c->set; ++i) {
      DATA_SET_T* s = c->servers.items[i];
      // Only servers visited in this walk add relations. c->set is tested on each turn, and 345
      // below rebuilds the set without these additions.
      if (ds_visited(s) && s->main_file) add_relation_constraints(c->set, main, s->main_file);
    }
    bool option = constraint_option(c);
    // Tries the caller's mode first, then the first record of the set, then the last. The later
    // searches run only if the earlier ones found nothing, so c is cleared only when all three
    // fail.
    found = constrained_find_in(c, main, mode, -1, option, true) ||
            constrained_find_in(c, main, DS_MODE_FIRST, -1, option, true) ||
            constrained_find_in(c, main, DS_MODE_LAST, -1, option, true);
    if (found) mark_data_set_files(c);
    ds_send(c, 345);
  }
  if (found) refresh_found(c, 2);
  else clear_data_set(c, 2);
  for (int i = 0; i < c->servers.count; ++i) {
    DATA_SET_T* s = c->servers.items[i];
    if (ds_active(s) && (s->state & DSS_UP) && !ds_visited(s)) server_changed(s);
  }
  c->state &= uint8_t(~DSS_STALE);
  mark_clients_stale(c, false);
  for (int i = 0; i < c->clients.count; ++i) {
    DATA_SET_T* k = c->clients.items[i].data_set;
    if (ds_active(k) && !ds_visited(k)) refind_clients(k, mode);
  }
}

// 356 to d and its servers (recursively).
void redisplay_upwards(DATA_SET_T* d) {
  for (DATA_SET_T* x : servers_first(d)) ds_send(x, 356);
}

}  // namespace

DATA_SET_T* responsible_data_set(DATA_SET_T* d, int file) {
  if (file <= 0) return nullptr;
  std::vector<DATA_SET_T*> seen;
  return responsible_from(d, file, &seen);
}

void refresh_found(DATA_SET_T* d, int reason) {
  // The number is taken from the buffer before 356 goes out, so a program's answer to it sees the
  // new record. Emptying the found list and sending 101 with 0 then ends the changed state.
  d->record = ds_current_record(d->main_file);
  ds_send(d, 356);
  ds_list_clear(&d->found);
  raise_reasons(d, reason);
  ds_send(d, 101, 0);
}

void clear_data_set(DATA_SET_T* d, int reason) {
  for (int i = 0; i < d->updated.count; ++i) {
    int u = d->updated.items[i];
    // Files limited to one record keep their contents; the same test protects the main file below.
    if (ds_max_records(u) <= 1) continue;
    db_clear(u);
    mark_file_cleared(u);
  }
  if (d->main_file && ds_max_records(d->main_file) > 1) {
    ds_send(d, 460);
    d->record = 0;
  }
  ds_list_clear(&d->found);
  raise_reasons(d, reason);
  ds_send(d, 101, 0);
}

void server_changed(DATA_SET_T* s) {
  if (!visit(s)) return;
  // First lets the clients through which the change travels up settle themselves, so that the
  // decisions below read their final records.
  for (int i = 0; i < s->clients.count; ++i) {
    DATA_SET_T* c = s->clients.items[i].data_set;
    if (ds_active(c) && (c->state & DSS_UP) && !ds_visited(c)) server_changed(c);
  }
  for (int i = 0; i < s->clients.count; ++i) {
    DATA_SET_T* c = s->clients.items[i].data_set;
    // A client with the same main file shares its buffer with s, so the buffer alone decides: an
    // unchanged record there means s has moved to it, otherwise s is cleared.
    if (!ds_active(c) || !(c->state & DSS_UP) || c->main_file != s->main_file) continue;
    if (ds_record_unchanged(s->main_file)) record_moved_body(s);
    else clear_and_propagate_body(s, 1);
    return;
  }
  bool passed = false;
  for (int i = 0; i < s->clients.count; ++i) {
    DATA_SET_T* c = s->clients.items[i].data_set;
    if (!ds_visited(c)) continue;
    // The first visited client that settles the matter wins. If it has a current record, s takes
    // the record now in its own file's buffer; if it has none but is constrained by s, s stays as
    // it is. Only when visited clients exist and none settles it is s cleared.
    if (ds_record_unchanged(c->main_file)) {
      record_moved_body(s);
      return;
    }
    if (ds_relates(c, s->main_file)) return;
    passed = true;
  }
  if (passed) clear_and_propagate_body(s, 1);
}

void client_refind(DATA_SET_T* c) {
  if (!visit(c)) return;
  for (int i = 0; i < c->servers.count; ++i) {
    DATA_SET_T* s = c->servers.items[i];
    if ((s->state & DSS_DOWN) && !ds_visited(s)) client_refind(s);
  }
  bool related = false;
  for (int i = 0; i < c->servers.count && !related; ++i) {
    DATA_SET_T* s = c->servers.items[i];
    // At least one server handled in this walk must constrain c; without one, c keeps its record
    // although it is now marked visited.
    related = ds_visited(s) && ds_relates(c, s->main_file);
  }
  if (!related) return;
  // A zero answer to 422 has c cleared instead of searched. The object is tested again because
  // answering the message can destroy it.
  if (ds_ask(c, 422) == 0 || !c->object) {
    clear_and_propagate_body(c, 2);
    return;
  }
  db_clear(c->main_file);
  ds_send(c, 361);
  if (constrained_find_in(c, c->main_file, DS_MODE_FIRST, main_index(c, -1), constraint_option(c),
                          true))
    record_moved_body(c);
  else
    clear_and_propagate_body(c, 2);
}

void clear_and_propagate(DATA_SET_T* d, int reason) {
  if (visit(d)) clear_and_propagate_body(d, reason);
}

void record_moved(DATA_SET_T* d) {
  if (visit(d)) record_moved_body(d);
}

void propagate_found(DATA_SET_T* d) {
  // The caller must have put the new record in d's buffer and marked its files. d is marked
  // visited by hand after mark_tree so that the walks through its links do not come back to it.
  mark_tree(d);
  d->state |= DSS_VISITED;
  refresh_found(d, 2);
  for (int i = 0; i < d->servers.count; ++i) {
    DATA_SET_T* s = d->servers.items[i];
    // A server that d's set relates to is left out here: d was found under that server's record,
    // so the server has not moved.
    if (ds_active(s) && (s->state & DSS_UP) && !ds_visited(s) && !ds_relates(d, s->main_file))
      server_changed(s);
  }
  d->state &= uint8_t(~DSS_STALE);
  mark_clients_stale(d, true);
  clients_after_change(d);
  notify_attached(454, 0);
}

bool find_with_propagation(DATA_SET_T* self, int mode, int index, int file) {
  if (ds_operation_running() || !file_number_ok(file)) return false;
  if (!mode_ok(mode)) {
    set_not_found(true);
    return false;
  }
  DS_OPERATION_T operation(DS_OP_FIND, false);
  activate_data_set(self);
  if (file == 0) file = self->main_file;
  DATA_SET_T* d = responsible_data_set(self, file);
  if (!d || !ds_file_open(file)) {
    // Error 72 is raised only when a data set answers for the file but the file is closed. If no
    // data set answers for it, the indicator alone tells the program.
    if (d) set_error(72);
    set_not_found(true);
    return false;
  }
  empty_file_sets();
  bool main = file == d->main_file;
  // The record is deactivated, not cleared, because modes 0 to 4 start from the values in the
  // buffer.
  deactivate_record(file);
  if (main) ds_send(d, 361);
  else copy_parent_fields(file);
  bool found = constrained_find_in(d, file, mode, main ? main_index(d, index) : index,
                                   constraint_option(d), false);
  if (!found) {
    db_clear(file);
    set_not_found(true);
    return false;
  }
  set_not_found(false);
  if (!main) {
    remember_found(d, file, ds_current_record(file));
    // True even if the main file did not follow, since the requested file was found. The entry
    // made on the line above stays in the list in that case.
    if (!main_follows(d, file, FIND_GE)) return true;
  }
  mark_data_set_files(d);
  propagate_found(d);
  return true;
}

void find_without_propagation(DATA_SET_T* self, int mode, int index, int file) {
  if (!file_number_ok(file)) return;
  if (!mode_ok(mode)) {
    set_not_found(true);
    return;
  }
  if (file == 0) file = self->main_file;
  DATA_SET_T* d = responsible_data_set(self, file);
  if (!d || !ds_file_open(file)) {
    if (d) set_error(72);
    set_not_found(true);
    return;
  }
  bool main = file == d->main_file;
  deactivate_record(file);
  if (main) ds_send(d, 361);
  else copy_parent_fields(file);
  bool found = constrained_find_in(d, file, mode, main ? main_index(d, index) : index,
                                   constraint_option(d), false);
  if (found) mark_data_set_files(d);
  else db_clear(file);
  // No tree is marked in this find, so marks left by an earlier walk are removed from the active
  // data sets before the servers are redisplayed.
  for (int i = 0; i < active_data_sets.count; ++i)
    active_data_sets.items[i]->state &= uint8_t(~DSS_VISITED);
  redisplay_upwards(d);
  empty_file_sets();
  mark_files_upwards(d);
  // Set last, because the 356 messages above can run program code whose own finds would change the
  // indicator.
  set_not_found(!found);
}

void find_by_field(DATA_SET_T* self, int mode, int field, int file) {
  if (ds_operation_running() || file == 0 || !file_number_ok(file)) return;
  FCB_T* f = open_file_block(file);
  if (!f) {
    set_error(72);
    return;
  }
  if (field < 0 || field > fcb_nf(f)) {
    set_error(77);
    return;
  }
  if (!mode_ok(mode)) {
    set_not_found(true);
    return;
  }
  DATA_SET_T* d = responsible_data_set(self, file);
  if (!d) {
    set_not_found(true);
    return;
  }
  // A field without an index of its own gives 0. Only the main file can then fall back on the
  // ordering index; on an updated file the result is error 79.
  int index = field_main_index(f, field);
  if (index == 0) {
    if (file != d->main_file || d->ordering_index < 0) {
      set_error(79);
      return;
    }
    index = d->ordering_index;
  }
  if (index > MAX_INDEXES) {
    set_error(79);
    return;
  }
  DS_OPERATION_T operation(DS_OP_FIND, false);
  activate_data_set(self);
  empty_file_sets();
  reset_marks();
  bool main = file == d->main_file;
  int32_t before = ds_current_record(file);
  deactivate_record(file);
  notify_with_marking(d, 187, file);
  if (main) ds_send(d, 361);
  else copy_parent_fields(file);
  if (!constrained_find_in(d, file, mode, index, true, false)) {
    db_clear(file);
    // A failed find goes back to the record held before it, if there was one, and redisplays it.
    // The indicator still reports the failure.
    if (before && ds_find_by_number(file, before, false)) ds_send(d, 356);
    set_not_found(true);
    return;
  }
  set_not_found(false);
  if (!main) {
    // Updated files listed before this one are found again under its new record, nearest first,
    // and then the main file. A search of the main file that fails leaves the indicator at found,
    // as the field's own file was found.
    refind_updated_files_before(d, ds_list_find(&d->updated, uint16_t(file)), FIND_GE);
    int m = d->main_file;
    if (m && ds_max_records(m) > 1) {
      ds_send(d, 460);
      notify_with_marking(d, 187, m);
      ds_send(d, 361);
      relate_to_current_parents(d, m);
      bool found = constrained_find_in(d, m, FIND_GE, -1, true, true);
      if (found) mark_file_found(m);
      ds_send(d, 345);
      if (!found) {
        db_clear(m);
        d->record = 0;
        ds_list_clear(&d->found);
        empty_file_sets();
        mark_data_set_files(d);
        notify_with_marking(d, 454, 2);
        return;
      }
    }
  }
  mark_tree(d);
  d->state |= DSS_VISITED;
  refresh_found(d, 2);
  for (int i = 0; i < d->servers.count; ++i) {
    DATA_SET_T* s = d->servers.items[i];
    if (ds_active(s) && (s->state & DSS_UP) && !ds_visited(s)) server_changed(s);
  }
  d->state &= uint8_t(~DSS_STALE);
  mark_clients_stale(d, false);
  for (int i = 0; i < d->clients.count; ++i) {
    DATA_SET_T* c = d->clients.items[i].data_set;
    // Unlike clients_after_change, this takes active clients without asking for DSS_DOWN or a
    // relation, which is why their stale marks are dropped beforehand and not set.
    if (ds_active(c) && !ds_visited(c)) refind_clients(c, FIND_GE);
  }
  notify_attached(454, 0);
}

void find_by_record_number(DATA_SET_T* self, int file, int32_t record) {
  if (!file_number_ok(file)) return;
  if (file == 0) file = self->main_file;
  bool found = ds_find_by_number(file, record, !(self->options & DSO_NO_RELATE));
  set_not_found(!found || error_pending());
  if (found) redisplay_upwards(self);
}

void find_by_record_propagating(DATA_SET_T* self, int file, int32_t record) {
  if (ds_operation_running() || !file_number_ok(file)) return;
  if (file == 0) file = self->main_file;
  DATA_SET_T* d = responsible_data_set(self, file);
  if (d && file == d->main_file && record == 0) {
    // Record 0 on the main file means clear. The message goes out before the operation object
    // exists, because the clear it leads to does nothing while an operation is running.
    ds_send(d, 342);
    return;
  }
  DS_OPERATION_T operation(DS_OP_FIND, false);
  activate_data_set(self);
  if (!d || !ds_file_open(file)) {
    if (d) set_error(72);
    set_not_found(true);
    return;
  }
  empty_file_sets();
  db_clear(file);
  if (!ds_find_by_number(file, record, !(d->options & DSO_NO_RELATE))) {
    set_not_found(true);
    return;
  }
  set_not_found(false);
  mark_data_set_files(d);
  if (file != d->main_file) {
    remember_found(d, file, record);
    if (!main_follows(d, file, FIND_EQ)) return;
  }
  propagate_found(d);
}

void find_in_own_set(DATA_SET_T* self) {
  if (!self->set) return;
  bool found = constrained_find(self->set) == CF_FOUND && !error_pending();
  set_not_found(!found);
  if (found) redisplay_upwards(self);
}

int refind_after_change(DATA_SET_T* self, int file) {
  if (ds_operation_running() || !file_number_ok(file)) return 1;
  activate_data_set(self);
  DS_OPERATION_T operation(DS_OP_FIND, false);
  if (file == 0) file = self->main_file;
  DATA_SET_T* d = responsible_data_set(self, file);
  if (!d) return 1;
  // The copy must come before visited_files is zeroed, or the files recorded there would be lost
  // to the propagation below.
  std::memcpy(found_files, visited_files, VISITED_SET_SIZE);
  std::memset(visited_files, 0, VISITED_SET_SIZE);
  std::memset(data_set_files, 0, VISITED_SET_SIZE);
  std::vector<DATA_SET_T*> servers = servers_of(d);
  bool any_server_moved = false;
  for (DATA_SET_T* s : servers) any_server_moved = any_server_moved || server_moved(s);
  if (file == d->main_file) {
    // 1 means nothing was propagated. For the main file that is the result when its data set or a
    // server has moved off its remembered record, or when the set is not satisfied.
    if (server_moved(d) || any_server_moved || test_all_constraints(d->set)) return 1;
  } else {
    if (!(d->options & DSO_UNCOUNTED) || any_server_moved) return 1;
    for (DATA_SET_T* s : servers)
      if (test_all_constraints(s->set)) return 1;
    if (test_all_constraints(d->set)) {
      deactivate_record(d->main_file);
      ds_send(d, 361);
      if (!constrained_find_in(d, d->main_file, DS_MODE_FIRST, main_index(d, -1),
                               constraint_option(d), true)) {
        db_clear(d->main_file);
        return 1;
      }
    }
  }
  // For the main file all updated files are taken; otherwise those from this file's position on.
  // At position 2 of 4, entries 2 and 3 are recorded and the earlier two are left.
  int from = file == d->main_file ? 0 : ds_list_find(&d->updated, uint16_t(file));
  for (int i = from < 0 ? 0 : from; i < d->updated.count; ++i) {
    int u = d->updated.items[i];
    remember_found(d, u, ds_current_record(u));
    if (ds_current_record(u)) mark_file_found(u);
    else mark_file_cleared(u);
  }
  mark_file_found(file);
  mark_data_set_files(d);
  propagate_found(d);
  if (error_pending()) set_not_found(true);
  return 0;
}

void refind_tree(DATA_SET_T* self) {
  if (ds_operation_running()) return;
  DS_OPERATION_T operation(DS_OP_FIND, false);
  activate_data_set(self);
  empty_file_sets();
  mark_tree(self);
  // Each data set goes back to its own remembered record by number, so there is no walk through
  // links here. One whose record is no longer found is cleared.
  for (DATA_SET_T* x : marked_data_sets()) {
    if (!ds_active(x) || x->record == 0 || !x->object) continue;
    if (ds_find_by_number(x->main_file, x->record, !(x->options & DSO_NO_RELATE))) {
      mark_data_set_files(x);
      refresh_found(x, 2);
    } else {
      clear_data_set(x, 1);
    }
  }
  notify_attached(454, 0);
}

void clear_with_propagation(DATA_SET_T* d) {
  if (ds_operation_running()) return;
  DS_OPERATION_T operation(DS_OP_CLEAR, false);
  activate_data_set(d);
  empty_file_sets();
  mark_tree(d);
  d->state |= DSS_VISITED;
  clear_data_set(d, 1);
  d->state &= uint8_t(~DSS_STALE);
  mark_clients_stale(d, false);
  for (int i = 0; i < d->servers.count; ++i) {
    DATA_SET_T* s = d->servers.items[i];
    // As after a find, a server that constrains d keeps its record: clearing d says nothing about
    // the record it depends on.
    if (ds_active(s) && (s->state & DSS_UP) && !ds_visited(s) && !ds_relates(d, s->main_file))
      server_changed(s);
  }
  clients_after_change(d);
  notify_attached(454, 0);
}

}  // namespace qx
