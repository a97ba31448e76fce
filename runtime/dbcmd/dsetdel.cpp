// The delete of a data set's record with the cascade over the clients whose records belong to
// it (each deleted the same way, recursively), and the clear of a whole tree of data sets.
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dsetops.h"

namespace qx {

namespace {

bool allows_deletes(const DATA_SET_T* d) { return !(d->options & (DSO_READ_ONLY | DSO_NO_DELETE)); }

// A field of `file` relates to `parent`.
bool relates_to(int file, int parent) {
  FCB_T* f = open_file_block(file);
  for (int i = 1; f && i <= fcb_nf(f); ++i)
    if (field_related_file(f, i) == parent) return true;
  return false;
}

bool cascade(DATA_SET_T* d, std::vector<DATA_SET_T*>* reached);

// The client's current record, deleted the way its server's is: asked (353), its own clients'
// records first, then 352 and the delete (366). False when it refused or failed.
bool delete_cascaded(DATA_SET_T* c, std::vector<DATA_SET_T*>* reached) {
  if (ds_ask(c, 353) != 0 || error_pending()) return false;
  c->state |= DSS_DELETING;
  bool ok = cascade(c, reached);
  c->state &= uint8_t(~DSS_DELETING);
  if (!ok) return false;
  ds_send(c, 352);
  ds_send(c, 366);
  return !error_pending();
}

// Every client whose main file relates to d's: its set becomes the relation constraints to
// d's file, and each record found is deleted; then the client is cleared and rebuilds its
// constraints. False when a record refused or failed: the cascade ends there.
bool cascade(DATA_SET_T* d, std::vector<DATA_SET_T*>* reached) {
  for (int i = 0; i < d->clients.count; ++i) {
    DATA_SET_T* c = d->clients.items[i].data_set;
    int m = c->main_file;
    if (!c->object || !m || !relates_to(m, d->main_file) || !allows_deletes(c) ||
        ds_max_records(m) < 2)
      continue;
    reached->push_back(c);
    CONSTRAINT_SET_T* fresh = new_constraint_set(0);
    if (!fresh) return false;
    fresh->data_set_owned = 1;
    if (c->set) free_constraint_set(c->set);
    c->set = fresh;
    add_relation_constraints(fresh, m, d->main_file);
    db_clear(m);
    ds_send(c, 361);
    bool ok = true;
    while (ok && c->set) {
      // Each search starts again from the parent's values: the records found are gone.
      c->set->optimised = 0;
      if (set_ordering(c->set, m, FIND_GE, -1, 0) || optimise_constraints(c->set)) {
        ok = false;
        break;
      }
      if (constrained_find(c->set) != CF_FOUND || error_pending()) break;
      ok = delete_cascaded(c, reached);
    }
    if (error_pending()) ok = false;
    if (!ok) return false;
    ds_send(c, 460);
    ds_send(c, 345);
  }
  return !error_pending();
}

void clear_one(DATA_SET_T* x) {
  for (int i = 0; i < x->updated.count; ++i) {
    int u = x->updated.items[i];
    if (ds_max_records(u) <= 1) continue;
    db_clear(u);
    mark_file_cleared(u);
  }
  if (x->main_file && ds_max_records(x->main_file) > 1) {
    ds_send(x, 460);
    x->record = 0;
  }
  ds_list_clear(&x->found);
  raise_reasons(x, 3);
  ds_send(x, 101, 0);
}

void clear_upwards(DATA_SET_T* x) {
  if (ds_visited(x) || !x->object) return;
  x->state |= DSS_VISITED;
  for (int i = 0; i < x->servers.count; ++i) clear_upwards(x->servers.items[i]);
  clear_one(x);
}

// Servers first (recursively upwards), then x, then its clients (recursively downwards), each
// with its own servers before itself.
void clear_tree(DATA_SET_T* x) {
  if (ds_visited(x) || !x->object) return;
  x->state |= DSS_VISITED;
  for (int i = 0; i < x->servers.count; ++i) clear_upwards(x->servers.items[i]);
  clear_one(x);
  for (int i = 0; i < x->clients.count; ++i) clear_tree(x->clients.items[i].data_set);
}

}  // namespace

int delete_data_set(DATA_SET_T* d) {
  if (ds_operation_running()) return 1;
  if (d->record == 0) {
    set_error(71);
    return ds_failed(1);
  }
  if (!allows_deletes(d) || ds_max_records(d->main_file) < 2) return 1;
  DS_OPERATION_T operation(DS_OP_DELETE, true);
  if (!refind_before_change(d)) return ds_failed(1);
  if (int32_t answer = ds_ask(d, 353)) return ds_failed(answer);
  std::vector<DATA_SET_T*> reached = servers_first(d);
  d->state |= DSS_DELETING;
  bool ok = cascade(d, &reached);
  d->state &= uint8_t(~DSS_DELETING);
  if (!ok) return ds_failed(1);
  ds_send(d, 352);
  std::vector<DATA_SET_T*> tree = servers_first(d);
  for (DATA_SET_T* x : tree)
    if (x->main_file && ds_record_unchanged(x->main_file)) ds_send(x, 363);
  std::vector<DATA_SET_T*> servers = servers_of(d);
  for (DATA_SET_T* s : servers) ds_send(s, 364);
  // Stored values that depend on the deleted record are written again.
  for (DATA_SET_T* s : servers) {
    if (!s->main_file || !ds_file_open(s->main_file)) continue;
    ds_send(s, 361);
    ds_send(s, 365);
  }
  for (int i = d->updated.count - 1; i >= 0; --i) {
    int u = d->updated.items[i];
    if (!ds_file_open(u)) continue;
    copy_parent_fields(u);
    db_save(u);
  }
  if (error_pending()) return ds_failed(1);
  ds_send(d, 366);
  if (error_pending()) return ds_failed(1);
  // The deleted record's values are not left in the buffer to be saved again.
  db_clear(d->main_file);
  mark_file_cleared(d->main_file);
  d->record = 0;
  ds_list_clear(&d->found);
  for (DATA_SET_T* x : reached) raise_reasons(x, 4);
  notify_attached(454, 0);
  return 0;
}

void clear_data_sets(DATA_SET_T* d) {
  if (ds_operation_running()) return;
  DS_OPERATION_T operation(DS_OP_CLEAR, false);
  activate_data_set(d);
  empty_file_sets();
  mark_tree(d);
  clear_tree(d);
  notify_attached(454, 0);
}

}  // namespace qx
