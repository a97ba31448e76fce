// The life of a data set among its neighbours: activation and deactivation, the rebuild and
// check of its constraint set, setting its main file, the link to its parent object,
// attaching and detaching the objects it notifies, and what happens when an object that a
// data set knows is destroyed.
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dsetops.h"
#include "ui/children.h"
#include "ui/object.h"

namespace qx {

namespace {

// Activation with a record: the current records remembered, the files marked, the attached
// objects refreshed.
void remember_current_records(DATA_SET_T* d) {
  ds_list_clear(&d->found);
  for (int i = 0; i < d->updated.count; ++i) {
    int n = d->updated.items[i];
    ds_list_add(&d->found, DS_FOUND_T{uint16_t(n), ds_current_record(n)});
  }
  d->record = ds_current_record(d->main_file);
}

// The index a find from the start uses: the ordering index, else the constraint index.
int start_index(const DATA_SET_T* d) {
  return d->ordering_index >= 0 ? d->ordering_index : d->constraint_index;
}

}  // namespace

void activate_data_set(DATA_SET_T* d) {
  if (ds_active(d) || !d->object) return;
  d->state |= DSS_ACTIVE;
  for (int i = 0; i < d->servers.count; ++i) activate_data_set(d->servers.items[i]);
  ds_send(d, 345);
  ds_list_add(&active_data_sets, d, true);
  for (int i = d->updated.count - 1; i >= 0; --i) {
    int n = d->updated.items[i];
    if (!ds_file_open(n) || ds_record_unchanged(n)) continue;
    deactivate_record(n);
    copy_parent_fields(n);
  }
  if (d->main_file && ds_file_open(d->main_file) && !ds_record_unchanged(d->main_file)) {
    deactivate_record(d->main_file);
    ds_send(d, 361);
  }
  if (test_all_constraints(d->set)) {
    if (ds_ask(d, 422) == 0 || !find_with_propagation(d, DS_MODE_FIRST, start_index(d), 0))
      ds_send(d, 342);
    return;
  }
  remember_current_records(d);
  mark_files_upwards(d);
  notify_with_marking(d, 454, 2);
}

void deactivate_data_set(DATA_SET_T* d) {
  if (!ds_active(d) || d->attached.count > 0) return;
  for (int i = 0; i < d->clients.count; ++i)
    if (ds_active(d->clients.items[i].data_set)) return;
  d->state &= uint8_t(~DSS_ACTIVE);
  d->record = 0;
  ds_list_clear(&d->found);
  ds_send(d, 101, 0);
  for (int i = 0; i < d->servers.count; ++i) deactivate_data_set(d->servers.items[i]);
  ds_list_remove(&active_data_sets, d);
}

void rebuild_constraints(DATA_SET_T* d) {
  d->state |= DSS_REBUILT;
  CONSTRAINT_SET_T* fresh = new_constraint_set(0);
  if (!fresh) return;
  fresh->data_set_owned = 1;
  if (d->set) free_constraint_set(d->set);
  d->set = fresh;
  current_constraint_set = fresh;
  fresh->no_relate = (d->options & DSO_NO_RELATE) ? 1 : 0;
  ds_send(d, 346);
}

namespace {

// The data sets whose 346 is running: a cycle of server links reaches each once.
std::vector<const DATA_SET_T*> checking;

}  // namespace

void check_constraints(DATA_SET_T* d) {
  for (const DATA_SET_T* x : checking)
    if (x == d) return;
  checking.push_back(d);
  if (d->state & DSS_REBUILT) {
    CONSTRAINT_SET_T* set = current_constraint_set;
    for (CONSTRAINT_FILE_NODE_T* node = set ? set->nodes : nullptr; node; node = node->next)
      if (node->file != d->main_file) {
        set_error(4154);
        break;
      }
    d->state &= uint8_t(~DSS_REBUILT);
  }
  for (int i = 0; i < d->servers.count; ++i) ds_send(d->servers.items[i], 346);
  if ((d->options & DSO_LINKED) && current_constraint_set && d->main_file &&
      ds_file_open(d->main_file) && d->parent_file > 0)
    add_relation_constraints(current_constraint_set, d->main_file, d->parent_file);
  checking.pop_back();
}

void set_main_file(DATA_SET_T* d, int32_t file) {
  if (!file_number_ok(file)) return;
  if (d->main_file != 0) {
    // The children hear of it first; an answer other than 0 ends the change.
    int cursor = 1;
    while (d->object) {
      OBJECT_T* child = next_child_object(d->object, &cursor);
      if (child == desktop_object() || child == null_object()) break;
      if (object_ask(child, 383, file) != 0) return;
    }
    if (!d->object) return;
  }
  d->main_file = int16_t(file);
  if (!ds_active(d)) return;
  if (ds_record_unchanged(d->main_file)) ds_send(d, 359, 0);
  else ds_send(d, 342);
}

void link_to_parent_object(DATA_SET_T* d) {
  OBJECT_T* parent = d->object ? d->object->parent : nullptr;
  ds_send(d, 372, 1);
  if (!parent || !d->object) return;
  object_ask(parent, 374, 1);
  int32_t id = object_ask(parent, 349);
  if (id == 0 || !d->object) return;
  // The parent becomes this data set's server: this data set's main file relates to the
  // parent's, as the rebuild of its constraints and the parent file say.
  ds_send(d, 379, id);
  if (error_pending() || !d->object) return;
  d->options |= DSO_LINKED;
  d->parent_file = int16_t(object_ask(parent, 348));
}

void attach_object(DATA_SET_T* d, OBJECT_T* o) {
  if (!o || o == null_object() || ds_list_find(&d->attached, o) >= 0) return;
  uint8_t counted = object_ask(o, 422) != 0 ? 1 : 0;
  if (!d->object || !ds_list_add(&d->attached, DS_ATTACHED_T{o, counted})) return;
  if (counted && ++d->display_count == 1) ds_send(d, 423, 1);
  activate_data_set(d);
  if (!d->object || ds_list_find(&d->attached, o) < 0) return;
  if (d->record != 0) {
    set_pending_reason(o, 0);
    object_ask(o, 454, 2);
  } else {
    find_with_propagation(d, DS_MODE_FIRST, start_index(d), 0);
  }
}

void detach_object(DATA_SET_T* d, OBJECT_T* o) {
  int i = ds_list_find(&d->attached, o);
  if (i < 0) return;
  bool counted = d->attached.items[i].counted;
  ds_list_remove_at(&d->attached, i);
  set_pending_reason(o, 0);
  if (counted && d->display_count > 0 && --d->display_count == 0)
    ds_send(d, 423, (d->options & DSO_DISPLAY) ? 1 : 0);
  if (d->attached.count == 0) deactivate_data_set(d);
}

void forget_destroyed_object(OBJECT_T* o) {
  // Every data set lets go of the object where it is attached, a client or a server.
  for (DATA_SET_T* x = data_sets; x; x = x->next) {
    int i = ds_list_find(&x->attached, o);
    if (i < 0) continue;
    if (x->attached.items[i].counted && x->display_count > 0) --x->display_count;
    ds_list_remove_at(&x->attached, i);
  }
  DATA_SET_T* d = data_set_of(o);
  if (!d) return;
  while (d->attached.count) ds_list_remove_at(&d->attached, d->attached.count - 1);
  d->display_count = 0;
  while (d->clients.count) unlink_data_sets(d, d->clients.items[d->clients.count - 1].data_set);
  deactivate_data_set(d);
  while (d->servers.count) unlink_data_sets(d->servers.items[d->servers.count - 1], d);
  ds_list_clear(&d->updated);
  ds_list_clear(&d->found);
  retire_data_set(d);
}

}  // namespace qx
