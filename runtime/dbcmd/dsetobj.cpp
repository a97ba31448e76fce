// The data-set records: the register of every data set and the list of active ones, a new
// record at construction, the links between servers and clients with the client counter,
// the pending reasons, the engine questions the data-set passes ask, the guard of every
// operation and the release of records once nothing walks over them any more.
#include "runtime/dbcmd/dsetobj.h"

#include <new>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/interp.h"
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx {

// Keeps data-set records in a linked register, newest first, and looks them up by a linear search
// on their object. Links between data sets are stored on both sides and must change together, with
// the server's counter following the counted links. A retired record leaves the register at once,
// but its memory waits on a second list while any DS_BUSY_T is alive. Operations run inside a
// DS_OPERATION_T, which saves interpreter variables and restores them on exit.
DATA_SET_T* data_sets = nullptr;
DS_LIST_T<DATA_SET_T*> active_data_sets;
uint8_t found_files[VISITED_SET_SIZE] = {};

namespace {

// Records of data sets destroyed while a data-set message was being answered: kept until the
// outermost one ends, so that no walk follows a freed record.
DATA_SET_T* dead_data_sets = nullptr;
// Number of DS_BUSY_T objects alive; nested messages raise it above 1, and dead records are
// released only when it returns to 0.
int busy_depth = 0;

constexpr uint8_t REASON_MASK = 0x38;  // flags C bits 3-5
constexpr int REASON_SHIFT = 3;

// The record was built by placement new in mem_alloc memory, hence the explicit destructor call
// followed by mem_free. The constraint set is not freed here.
void release_record(DATA_SET_T* d) {
  ds_list_free(&d->updated);
  ds_list_free(&d->found);
  ds_list_free(&d->clients);
  ds_list_free(&d->servers);
  ds_list_free(&d->attached);
  d->~DATA_SET_T();
  mem_free(&d);
}

void free_dead_records() {
  while (dead_data_sets) {
    DATA_SET_T* d = dead_data_sets;
    // The next pointer has to be read before the record is released.
    dead_data_sets = d->next;
    release_record(d);
  }
}

}  // namespace

DATA_SET_T* data_set_of(const OBJECT_T* object) {
  if (!object) return nullptr;
  for (DATA_SET_T* d = data_sets; d; d = d->next)
    if (d->object == object) return d;
  return nullptr;
}

DATA_SET_T* data_set_by_id(int32_t id) {
  OBJECT_T* o = object_by_id(id);
  return o == null_object() ? nullptr : data_set_of(o);
}

DATA_SET_T* new_data_set(OBJECT_T* object) {
  DATA_SET_T* d = nullptr;
  if (!mem_alloc(&d, sizeof *d)) return nullptr;
  // mem_alloc gives plain memory; this construction applies the field defaults, such as the
  // indexes of -1 and the empty lists, that the steps below and the failure path rely on.
  new (d) DATA_SET_T();
  d->object = object;
  d->options = DSO_UNCOUNTED;
  d->set = new_constraint_set(0);
  bool ok = d->set && ds_list_reserve(&d->updated, 1) && ds_list_reserve(&d->clients, 1) &&
            ds_list_reserve(&d->servers, 1) && ds_list_reserve(&d->attached, 1);
  // The record is not in the register yet, so a failure only has to free what was obtained so far.
  if (!ok) {
    if (d->set) free_constraint_set(d->set);
    release_record(d);
    return nullptr;
  }
  d->set->data_set_owned = 1;
  d->next = data_sets;
  data_sets = d;
  return d;
}

// Links to servers and clients are not undone here; that is the work of unlink_data_sets.
void retire_data_set(DATA_SET_T* d) {
  // Walking the address of each link lets the first record be removed in the same way as a later
  // one.
  for (DATA_SET_T** link = &data_sets; *link; link = &(*link)->next) {
    if (*link != d) continue;
    *link = d->next;
    break;
  }
  ds_list_remove(&active_data_sets, d);
  if (d->set) free_constraint_set(d->set);
  d->set = nullptr;
  // With no object, ds_send answers 0 for a record that is still waiting to be released.
  d->object = nullptr;
  if (busy_depth > 0) {
    d->next = dead_data_sets;
    dead_data_sets = d;
  } else {
    release_record(d);
  }
}

bool link_data_sets(DATA_SET_T* server, DATA_SET_T* client) {
  // An existing link counts as success and leaves the counter alone, so linking twice does not
  // count twice.
  if (ds_list_find(&server->clients, client) >= 0) return true;
  if (!ds_list_add(&client->servers, server)) return false;
  uint8_t counted = (client->options & DSO_UNCOUNTED) ? 0 : 1;
  if (!ds_list_add(&server->clients, DS_CLIENT_T{client, counted})) {
    // Undoes the first half, so that a link never exists on one side only.
    ds_list_remove(&client->servers, server);
    return false;
  }
  if (counted) ++server->client_counter;
  return true;
}

void unlink_data_sets(DATA_SET_T* server, DATA_SET_T* client) {
  int i = ds_list_find(&server->clients, client);
  if (i >= 0) {
    // Uses the flag stored with the link, not the client's present option, so the counter drops
    // only for a link that had raised it. The test above zero keeps the unsigned counter from
    // wrapping to 65535.
    if (server->clients.items[i].counted && server->client_counter > 0) --server->client_counter;
    ds_list_remove_at(&server->clients, i);
  }
  ds_list_remove(&client->servers, server);
}

void recount_client_links(DATA_SET_T* client) {
  uint8_t counted = (client->options & DSO_UNCOUNTED) ? 0 : 1;
  for (int k = 0; k < client->servers.count; ++k) {
    DATA_SET_T* s = client->servers.items[k];
    int i = ds_list_find(&s->clients, client);
    // Links that already agree are skipped, so a repeated call does not move the counter.
    if (i < 0 || s->clients.items[i].counted == counted) continue;
    s->clients.items[i].counted = counted;
    if (counted) ++s->client_counter;
    else if (s->client_counter > 0) --s->client_counter;
  }
}

// Flags of 0x2A give 0x28 under the mask and so reason 5; storing reason 3 there yields 0x1A, with
// the other bits kept.
int pending_reason(const OBJECT_T* object) {
  return object ? (object->flags_c & REASON_MASK) >> REASON_SHIFT : 0;
}

void set_pending_reason(OBJECT_T* object, int reason) {
  if (!object || reason < 0 || reason > 7) return;
  object->flags_c = uint8_t((object->flags_c & ~REASON_MASK) | (reason << REASON_SHIFT));
}

// Reasons only go up: with r = 3, objects at 0 and 2 become 3, while one at 5 stays.
void raise_reasons(DATA_SET_T* d, int r) {
  if (pending_reason(d->object) < r) set_pending_reason(d->object, r);
  for (int i = 0; i < d->attached.count; ++i) {
    OBJECT_T* o = d->attached.items[i].object;
    if (pending_reason(o) < r) set_pending_reason(o, r);
  }
}

bool ds_file_open(int n) { return open_file_block(n) != nullptr; }

int32_t ds_max_records(int n) {
  FCB_T* f = open_file_block(n);
  return f ? int32_t(fcb_u32(f, H_MAX_RECORDS)) : 0;
}

bool ds_record_unchanged(int n) { return ds_file_open(n) && record_status(n) == RS_UNCHANGED; }

int32_t ds_current_record(int n) {
  FCB_T* f = open_file_block(n);
  return f && fcb_byte(f, H_ACTIVE) ? fcb_current_record(f) : 0;
}

bool ds_holds_record(const DATA_SET_T* d) {
  // A remembered record of 0 means none; without the first test it would match a closed file,
  // whose current record also reads as 0.
  return d->record != 0 && ds_current_record(d->main_file) == d->record;
}

bool ds_find_by_number(int n, int32_t record, bool relate_parents) {
  FCB_T* f = open_file_block(n);
  // A bad number is refused before the buffer is touched, so the active record stays.
  if (!f || record <= 0 || record > MAX_RECORD_NUMBER) return false;
  deactivate_record(n);
  if (error_pending()) return false;
  // The wanted number goes into the file block only after the old record has ended; db_find then
  // searches for it.
  fcb_set_current_record(f, record);
  bool found = db_find(n, 0, FIND_EQ);
  if (!found) {
    int e = error_number();
    // Other errors stay pending for the caller, although the result is false as well.
    if (e == 25 || e == 41 || e == 42) clear_error();
    return false;
  }
  if (relate_parents) relate_file(n);
  // An error while relating the parents also gives false, even though the record itself was found.
  return !error_pending();
}

bool ds_relates(const DATA_SET_T* d, int p) {
  return d->set && d->main_file && has_relation_constraint(d->set, d->main_file, p);
}

bool ds_operation_running() { return intvar[IV_DATA_SET_OPERATION] != DS_OP_NONE; }

// The old values are saved before the body overwrites them, so guards can nest: a clear (2) inside
// a find (1) leaves 1 behind when it ends.
DS_OPERATION_T::DS_OPERATION_T(int operation, bool locked)
    : saved_operation_(intvar[IV_DATA_SET_OPERATION]),
      saved_mode_(intvar[IV_METHOD_ERROR_MODE]),
      locked_(locked) {
  intvar[IV_DATA_SET_OPERATION] = operation;
  if (locked_) {
    intvar[IV_METHOD_ERROR_MODE] = 1;
    lock_all_files();
  }
}

DS_OPERATION_T::~DS_OPERATION_T() {
  intvar[IV_DATA_SET_OPERATION] = saved_operation_;
  if (locked_) {
    intvar[IV_METHOD_ERROR_MODE] = saved_mode_;
    unlock_all_files();
  }
}

DS_BUSY_T::DS_BUSY_T() { ++busy_depth; }

DS_BUSY_T::~DS_BUSY_T() {
  if (--busy_depth == 0) free_dead_records();
}

// Releases records whatever the busy depth, so no walk over data sets may be under way.
void free_all_data_sets() {
  while (data_sets) {
    DATA_SET_T* d = data_sets;
    data_sets = d->next;
    release_record(d);
  }
  free_dead_records();
  ds_list_free(&active_data_sets);
  std::memset(found_files, 0, sizeof found_files);
}

MsgValue ds_send(DATA_SET_T* d, int message, int32_t a1, int32_t a2) {
  if (!d || !d->object) return mv_int(0);
  return send_message(d->object, message, mv_int(a1), mv_int(a2));
}

int32_t ds_ask(DATA_SET_T* d, int message, int32_t a1, int32_t a2) {
  return mv_long(ds_send(d, message, a1, a2));
}

int32_t object_ask(OBJECT_T* o, int message, int32_t a1, int32_t a2) {
  if (!o) return 0;
  return mv_long(send_message(o, message, mv_int(a1), mv_int(a2)));
}

}  // namespace qx
