// DATA_SET_HANDLER: the messages a data set answers, one row per message, over the operations
// of dsetops; the registration of its message numbers in a program class (395); and the
// hooks through which QXRUN binds data sets into the object system.
#include <cstring>
#include <iterator>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/dbcmd/dsetops.h"
#include "runtime/interp.h"
#include "ui/destroy.h"
#include "ui/handlers.h"
#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/uistate.h"

namespace qx {

namespace {

// Turns the messages sent to an object into operations on its data set. The handler deals first
// with the messages that need no data set, then looks the number up in an array built once from
// the row table; an object without a data set, or a number without an answer, goes to the default
// handling. An answer gets the data set and two packed arguments, and most only unpack them and
// call one operation, returning 0 when there is nothing to report. Installing the handler also
// sets the destroy hook and the functions that put the data sets aside for a nested program.
constexpr int DATA_SET_RECORD_SIZE = 102;
constexpr int NOT_A_DATA_SET = 69;
constexpr int REVISION_NOT_SUPPORTED = 4133;
constexpr int DATA_SET_REVISION_RANGE = 2;  // the third compatibility range

using DS_ROW_HANDLER = MsgValue (*)(DATA_SET_T* d, MsgValue a1, MsgValue a2);
// A row with a null answer still counts when a class registers its messages; only the lookup
// treats it as not answered here.
struct DS_ROW_T {
  int message;
  DS_ROW_HANDLER answer;
};

MsgValue yes_no(bool b) { return mv_int(b ? 1 : 0); }
int32_t a(MsgValue v) { return mv_long(v); }
// Only the lowest bit of the value counts: 1 and 3 turn the option on, 0 and 2 turn it off.
void set_option(DATA_SET_T* d, uint8_t bit, MsgValue v) {
  if (a(v) & 1) d->options |= bit;
  else d->options &= uint8_t(~bit);
}
MsgValue zero(DATA_SET_T*, MsgValue, MsgValue) { return mv_int(0); }
MsgValue default_handling(DATA_SET_T* d, int m, MsgValue a1, MsgValue a2) {
  return default_message_handler(d->object, m, a1, a2);
}

// ---- state and options ----
MsgValue changed(DATA_SET_T* d, MsgValue, MsgValue) {
  // Also true while the found list holds an updated file's record that the main file has not
  // followed, even if no field was changed.
  return yes_no((d->options & DSO_CHANGED) || d->found.count > 0);
}
MsgValue set_changed(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_CHANGED, a1);
  // Zero removes the stale mark together with the option, so the 101 sent after a refresh or a
  // clear ends both states.
  if (a(a1) == 0) d->state &= uint8_t(~DSS_STALE);
  return mv_int(0);
}
MsgValue read_only(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(d->options & DSO_READ_ONLY); }
MsgValue set_read_only(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_READ_ONLY, a1);
  return mv_int(0);
}
MsgValue no_delete(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(d->options & DSO_NO_DELETE); }
MsgValue set_no_delete(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_NO_DELETE, a1);
  return mv_int(0);
}
MsgValue uncounted(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(d->options & DSO_UNCOUNTED); }
MsgValue set_uncounted(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_UNCOUNTED, a1);
  // The counts along the client links are taken again right after the option changes, so they do
  // not lag behind it.
  recount_client_links(d);
  return mv_int(0);
}
MsgValue constraint_opt(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(d->options & DSO_CONSTRAINT); }
MsgValue set_constraint_opt(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_CONSTRAINT, a1);
  return mv_int(0);
}
MsgValue no_relate(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(d->options & DSO_NO_RELATE); }
MsgValue set_no_relate(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_option(d, DSO_NO_RELATE, a1);
  // The constraint set carries its own copy of this option, so an existing set has to be brought
  // in line at once.
  if (d->set) d->set->no_relate = (d->options & DSO_NO_RELATE) ? 1 : 0;
  return mv_int(0);
}
MsgValue ordering(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(d->ordering_index); }
MsgValue set_ordering_index(DATA_SET_T* d, MsgValue a1, MsgValue) {
  d->ordering_index = int16_t(a(a1));
  return mv_int(0);
}
MsgValue constraint_index(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(d->constraint_index); }
MsgValue set_constraint_index(DATA_SET_T* d, MsgValue a1, MsgValue) {
  // Zero or more overrides the index a find of the main file asks for; a negative value gives the
  // choice back to the caller and the ordering index.
  d->constraint_index = int16_t(a(a1));
  return mv_int(0);
}
MsgValue record(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(d->record); }
MsgValue active(DATA_SET_T* d, MsgValue, MsgValue) { return yes_no(ds_active(d)); }
MsgValue main_file(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(d->main_file); }
// Gives 0 when there is no main file. Linking a server relies on this: it asks 349 and refuses an
// object that answers 0.
MsgValue own_id(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(d->main_file ? d->object->id : 0); }
MsgValue record_size(DATA_SET_T*, MsgValue, MsgValue) { return mv_int(DATA_SET_RECORD_SIZE); }
MsgValue usable(DATA_SET_T* d, MsgValue, MsgValue) {
  return yes_no(d->main_file && ds_active(d) && !(d->options & (DSO_READ_ONLY | DSO_NO_DELETE)));
}
MsgValue changed_or_stale(DATA_SET_T* d, MsgValue, MsgValue) {
  // Asks 100 as a message instead of reading the option, so a program class that answers 100
  // itself is respected.
  return yes_no(ds_ask(d, 100) != 0 || (d->state & DSS_STALE));
}
MsgValue tree_changed(DATA_SET_T* d, MsgValue, MsgValue) {
  if (ds_ask(d, 100) != 0 || (d->state & DSS_STALE)) return mv_int(1);
  for (int i = 0; i < d->servers.count; ++i)
    if (ds_ask(d->servers.items[i], 430) != 0) return mv_int(1);
  return mv_int(0);
}
MsgValue counts_for(DATA_SET_T* d, MsgValue a1, MsgValue) {
  int32_t f = a(a1);
  // With main file 5, a question about 5 is answered by the client counter. Any other file counts
  // only if the data set has a record and DSO_UNCOUNTED is off.
  return yes_no((f == d->main_file && d->client_counter > 0) ||
                (!(d->options & DSO_UNCOUNTED) && f != d->main_file && d->record != 0));
}

// ---- activation, the constraint set, the main file, links ----
MsgValue activate_then_default(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  ds_send(d, 339, 1);
  // The object is tested because sending 339 can run program code that destroys it; the default
  // handling needs it alive.
  return d->object ? default_handling(d, 279, a1, a2) : mv_int(0);
}
MsgValue default_then_deactivate(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  // The reverse of 279: the default handling runs while the data set is still active, and its
  // result is kept for the return.
  MsgValue r = default_handling(d, 280, a1, a2);
  ds_send(d, 339, 0);
  return r;
}
MsgValue set_active(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (a(a1)) activate_data_set(d);
  else deactivate_data_set(d);
  return mv_int(0);
}
MsgValue clear_or_parent(DATA_SET_T* d, MsgValue, MsgValue) {
  // A nonzero answer to 371 passes the clear on to the parent object as 341 and leaves this data
  // set alone. Otherwise it is cleared with propagation through 342, followed by 78.
  if (ds_ask(d, 371) != 0) {
    if (d->object && d->object->parent) object_ask(d->object->parent, 341);
    return mv_int(0);
  }
  ds_send(d, 342);
  ds_send(d, 78);
  return mv_int(0);
}
MsgValue clear_propagating(DATA_SET_T* d, MsgValue, MsgValue) {
  clear_with_propagation(d);
  return mv_int(0);
}
MsgValue rebuild(DATA_SET_T* d, MsgValue, MsgValue) {
  rebuild_constraints(d);
  return mv_int(0);
}
MsgValue check(DATA_SET_T* d, MsgValue, MsgValue) {
  check_constraints(d);
  return mv_int(0);
}
MsgValue set_main(DATA_SET_T* d, MsgValue a1, MsgValue) {
  set_main_file(d, a(a1));
  return mv_int(0);
}
MsgValue link_parent(DATA_SET_T* d, MsgValue, MsgValue) {
  link_to_parent_object(d);
  return mv_int(0);
}
MsgValue parent_file(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (!(d->options & DSO_LINKED) || !file_number_ok(a(a1))) return mv_int(0);
  d->parent_file = int16_t(a(a1));
  // The constraints are rebuilt at once, so the set is not left standing on the former parent
  // file. A data set without DSO_LINKED ignores the message and keeps its value.
  ds_send(d, 345);
  return mv_int(0);
}

// The data set of the object a program names; error 69 with its label when the object is
// none (the class does not answer through DATA_SET_HANDLER, or the object has no record).
DATA_SET_T* linkable(int32_t id, bool ask_349) {
  OBJECT_T* o = object_by_id(id);
  // An id that raised an error keeps that error; 69 is only for an object that exists but cannot
  // be linked.
  if (error_pending()) return nullptr;
  DATA_SET_T* d = data_set_of(o);
  const CLASS_T* c = class_record(o->cls);
  bool ok = d && c && c->handler == DATA_SET_HANDLER;
  // Asking 349 can run program code, so the object's data set is looked up again and must still be
  // the one found before the question.
  if (ok && ask_349) ok = object_ask(o, 349) != 0 && data_set_of(o) == d;
  if (!ok) {
    set_error(NOT_A_DATA_SET);
    set_error_detail(o->label ? o->label : "");
    return nullptr;
  }
  return d;
}
MsgValue link_client(DATA_SET_T* d, MsgValue a1, MsgValue) {
  // link_data_sets takes the server first and the client second, so d comes first here and second
  // in the server version below. The client is not asked 349, so it may lack a main file.
  if (DATA_SET_T* c = linkable(a(a1), false)) link_data_sets(d, c);
  return mv_int(0);
}
MsgValue unlink_client(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (DATA_SET_T* c = linkable(a(a1), false)) unlink_data_sets(d, c);
  return mv_int(0);
}
MsgValue link_server(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (DATA_SET_T* s = linkable(a(a1), true)) link_data_sets(s, d);
  return mv_int(0);
}
MsgValue unlink_server(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (DATA_SET_T* s = linkable(a(a1), true)) unlink_data_sets(s, d);
  return mv_int(0);
}
MsgValue attach(DATA_SET_T* d, MsgValue a1, MsgValue) {
  OBJECT_T* o = object_by_id(a(a1));
  if (!error_pending()) attach_object(d, o);
  return mv_int(0);
}
MsgValue detach(DATA_SET_T* d, MsgValue a1, MsgValue) {
  OBJECT_T* o = object_by_id(a(a1));
  if (!error_pending()) detach_object(d, o);
  return mv_int(0);
}
MsgValue add_updated(DATA_SET_T* d, MsgValue a1, MsgValue) {
  int32_t f = a(a1);
  // File 0 and the main file are left out without an error; the main file is handled separately in
  // saves and clears and must not appear in both places.
  if (file_number_ok(f) && f > 0 && f != d->main_file) ds_list_add(&d->updated, uint16_t(f));
  return mv_int(0);
}
MsgValue remove_updated(DATA_SET_T* d, MsgValue a1, MsgValue) {
  int32_t f = a(a1);
  if (file_number_ok(f)) ds_list_remove(&d->updated, uint16_t(f));
  return mv_int(0);
}

// ---- the record operations of the main file ----
MsgValue attach_parents(DATA_SET_T* d, MsgValue, MsgValue) {
  if (d->main_file) copy_parent_fields(d->main_file);
  return mv_int(0);
}
MsgValue save_main(DATA_SET_T* d, MsgValue, MsgValue) {
  if (d->main_file) db_save(d->main_file);
  return mv_int(0);
}
MsgValue delete_main(DATA_SET_T* d, MsgValue, MsgValue) {
  if (d->main_file) db_delete(d->main_file);
  return mv_int(0);
}
MsgValue clear_main(DATA_SET_T* d, MsgValue, MsgValue) {
  // The file enters the cleared set only if the clear succeeded, so the attached objects are not
  // told of a clear that did not happen.
  if (d->main_file && db_clear(d->main_file)) mark_file_cleared(d->main_file);
  return mv_int(0);
}
MsgValue clear_file(DATA_SET_T*, MsgValue a1, MsgValue) {
  int32_t f = a(a1);
  if (file_number_ok(f) && f > 0 && db_clear(f)) mark_file_cleared(f);
  return mv_int(0);
}
MsgValue position_parents(DATA_SET_T* d, MsgValue a1, MsgValue) {
  int32_t f = a(a1);
  if (!file_number_ok(f)) return mv_int(0);
  // File 0 stands for the main file; if there is none either, nothing is done.
  if (f == 0) f = d->main_file;
  if (f == 0) return mv_int(0);
  relate_file(f);
  // A file limited to one record counts as found even when its record number is 0, as it has no
  // other record to be on.
  if (ds_current_record(f) != 0 || ds_max_records(f) == 1) mark_file_found(f);
  else mark_file_cleared(f);
  return mv_int(0);
}
MsgValue satisfied(DATA_SET_T* d, MsgValue, MsgValue) {
  // Without a constraint set the answer is 0, not satisfied. With one, test_all_constraints
  // returning 0 means that all constraints hold.
  return yes_no(d->set && test_all_constraints(d->set) == 0);
}
MsgValue responsible(DATA_SET_T* d, MsgValue a1, MsgValue) {
  if (!file_number_ok(a(a1))) return mv_int(0);
  DATA_SET_T* r = responsible_data_set(d, a(a1));
  return mv_int(r && r->object ? r->object->id : 0);
}

// ---- saves, deletes, clears, notifications ----
MsgValue save(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(save_data_set(d)); }
MsgValue remove(DATA_SET_T* d, MsgValue, MsgValue) { return mv_int(delete_data_set(d)); }
MsgValue clear(DATA_SET_T* d, MsgValue, MsgValue) {
  clear_data_sets(d);
  return mv_int(0);
}
MsgValue refresh_attached(DATA_SET_T* d, MsgValue, MsgValue) {
  notify_with_marking(d, 454, 2);
  return mv_int(0);
}
MsgValue mark_for_notification(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  int32_t reason = a(a2);
  // Reasons outside 0 to 7 are ignored without an error: 8 does nothing. The reasons are raised on
  // all marked data sets before 187 goes out, so the attached objects are notified with them in
  // place.
  if (reason < 0 || reason > 7) return mv_int(0);
  mark_tree(d);
  for (DATA_SET_T* x : marked_data_sets()) raise_reasons(x, reason);
  notify_attached(187, a(a1));
  return mv_int(0);
}
MsgValue any_invalid(DATA_SET_T* d, MsgValue, MsgValue) {
  mark_tree(d);
  for (DATA_SET_T* x : marked_data_sets())
    for (int i = 0; i < x->attached.count; ++i)
      if (object_ask(x->attached.items[i].object, 192) != 0) return mv_int(1);
  return mv_int(0);
}

// ---- finds ----
MsgValue find_propagating(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  // The first argument packs two numbers, the mode in the low half and the index in the high half;
  // the second is the file. In find_field the high half is the field instead.
  find_with_propagation(d, mv_lo(a1), mv_hi(a1), a(a2));
  return mv_int(0);
}
MsgValue find_field(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  find_by_field(d, mv_lo(a1), mv_hi(a1), a(a2));
  return mv_int(0);
}
MsgValue find_plain(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  find_without_propagation(d, mv_lo(a1), mv_hi(a1), a(a2));
  return mv_int(0);
}
MsgValue find_number(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  find_by_record_number(d, a(a1), a(a2));
  return mv_int(0);
}
MsgValue find_number_propagating(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  find_by_record_propagating(d, a(a1), a(a2));
  return mv_int(0);
}
MsgValue order_set(DATA_SET_T* d, MsgValue a1, MsgValue a2) {
  if (!d->set || !file_number_ok(a(a2))) return mv_int(0);
  // Optimises only when the ordering was accepted, which set_ordering reports as 0. This prepares
  // the set that 393 then searches as it stands.
  if (set_ordering(d->set, a(a2), mv_lo(a1), mv_hi(a1), (d->options & DSO_CONSTRAINT) ? 1 : 0) == 0)
    optimise_constraints(d->set);
  return mv_int(0);
}
MsgValue find_own(DATA_SET_T* d, MsgValue, MsgValue) {
  find_in_own_set(d);
  return mv_int(0);
}
MsgValue refind(DATA_SET_T* d, MsgValue a1, MsgValue) { return mv_int(refind_after_change(d, a(a1))); }
MsgValue refind_all(DATA_SET_T* d, MsgValue, MsgValue) {
  refind_tree(d);
  return mv_int(0);
}

// The messages of the data set, in number order; the numbers this table holds are the ones a
// data-set class maps to itself (395). 187, 190, 191, 196, 340, 352, 353, 355, 356, 360,
// 363, 364, 426, 428 and 429 are hooks a program class may answer: 0 here.
const DS_ROW_T data_set_rows[] = {
    {100, changed},            {101, set_changed},
    {125, read_only},          {126, set_read_only},
    {187, zero},               {190, zero},
    {191, zero},               {196, zero},
    {204, nullptr},            // destroy: the default handling, whose hook lets go of it
    {219, nullptr},            // construct: answered before the record exists
    {279, activate_then_default}, {280, default_then_deactivate},
    {337, record_size},        {338, active},
    {339, set_active},         {340, zero},
    {341, clear_or_parent},    {342, clear_propagating},
    {344, record},             {345, rebuild},
    {346, check},              {347, set_main},
    {348, main_file},          {349, own_id},
    {350, own_id},             {351, link_parent},
    {352, zero},               {353, zero},
    {354, remove},             {355, zero},
    {356, zero},               {357, refresh_attached},
    {358, refresh_attached},   {359, refind},
    {360, zero},               {361, attach_parents},
    {363, zero},               {364, zero},
    {365, save_main},          {366, delete_main},
    {367, uncounted},          {368, set_uncounted},
    {369, set_ordering_index}, {370, ordering},
    {375, save},               {377, link_client},
    {378, unlink_client},      {379, link_server},
    {380, unlink_server},      {381, attach},
    {382, detach},             {383, parent_file},
    {384, counts_for},         {385, find_propagating},
    {386, add_updated},        {387, remove_updated},
    {388, find_field},         {389, find_plain},
    {390, find_number},        {391, find_number_propagating},
    {392, order_set},          {393, find_own},
    {395, nullptr},            // registration: answered on the DESKTOP
    {410, no_delete},          {411, set_no_delete},
    {412, mark_for_notification}, {421, any_invalid},
    {424, constraint_opt},     {425, set_constraint_opt},
    {426, zero},               {427, clear},
    {428, zero},               {429, zero},
    {430, tree_changed},       {431, responsible},
    {432, satisfied},          {434, position_parents},
    {436, constraint_index},   {437, set_constraint_index},
    {438, no_relate},          {439, set_no_relate},
    {445, changed_or_stale},   {451, usable},
    {458, refind_all},         {460, clear_main},
    {461, clear_file},
};

// Gives direct access by message number; a number without a row stays null. The constructor does
// not check its index, so a new row's number must not exceed LAST_BUILTIN_MESSAGE.
struct ROW_TABLE_T {
  DS_ROW_HANDLER answer[LAST_BUILTIN_MESSAGE + 1] = {};
  ROW_TABLE_T() {
    for (const DS_ROW_T& row : data_set_rows) answer[row.message] = row.answer;
  }
};

const ROW_TABLE_T& rows() {
  // Built on the first call and kept, so sending a message costs one array access and no search
  // through the rows.
  static const ROW_TABLE_T table;
  return table;
}

// 219: the default construction, then the data-set initialisation.
MsgValue construct(OBJECT_T* o, MsgValue a1, MsgValue a2) {
  MsgValue r = default_message_handler(o, 219, a1, a2);
  // The default construction can run program code, so the object may be gone by now or may already
  // have a data set; both cases return its result unchanged.
  if (!live_object(o->id) || data_set_of(o)) return r;
  if (new_data_set(o)) o->flags_b |= FB_FOCUS_GROUP;
  return r;
}

// 395: every number of the table mapped to itself in the class, where it maps nothing yet.
MsgValue register_messages(MsgValue a1) {
  int cls = a(a1);
  // The running program's header must pass both tests before its class is touched; otherwise error
  // 4133 is set and no number is mapped.
  if (prog.header[PH_VERSION_FLAG] != 31 || !revision_in_range(prog.header, DATA_SET_REVISION_RANGE)) {
    set_error(REVISION_NOT_SUPPORTED);
    return mv_int(0);
  }
  if (!class_in_use(cls)) return mv_int(0);
  for (const DS_ROW_T& row : data_set_rows)
    if (find_class_message(cls, row.message) < 0) add_class_message(cls, row.message, row.message);
  return mv_int(0);
}

// A nested program starts without data sets and gets none of its caller's.
struct DATA_SETS_STATE_T {
  DATA_SET_T* all;
  DS_LIST_T<DATA_SET_T*> active;
  uint8_t found[VISITED_SET_SIZE];
};
void keep_data_sets(void* copy) {
  DATA_SETS_STATE_T* s = static_cast<DATA_SETS_STATE_T*>(copy);
  s->all = data_sets;
  s->active = active_data_sets;
  std::memcpy(s->found, found_files, sizeof s->found);
  // Emptied only after the copies are taken. The nested program then builds its own lists from
  // nothing and cannot reach the caller's through these globals.
  data_sets = nullptr;
  active_data_sets = DS_LIST_T<DATA_SET_T*>{};
  std::memset(found_files, 0, sizeof found_files);
}
void give_back_data_sets(const void* copy) {
  const DATA_SETS_STATE_T* s = static_cast<const DATA_SETS_STATE_T*>(copy);
  // Must come before the globals are restored: it frees the nested program's data sets, and after
  // the next line it would free the caller's.
  free_all_data_sets();
  data_sets = s->all;
  active_data_sets = s->active;
  std::memcpy(found_files, s->found, sizeof found_files);
}

}  // namespace

MsgValue DATA_SET_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // Handled before the data set is looked up, because construction is what creates it and
  // registration concerns a class. The record size is a constant and is also answered without a
  // data set.
  if (m == 219) return construct(o, a1, a2);
  if (m == 395) return register_messages(a1);
  if (m == 337) return mv_int(DATA_SET_RECORD_SIZE);
  DATA_SET_T* d = data_set_of(o);
  // The range is tested before the array is read, so negative numbers and those above the built-in
  // messages go to the default handling.
  DS_ROW_HANDLER answer = m >= 0 && m <= LAST_BUILTIN_MESSAGE ? rows().answer[m] : nullptr;
  if (!d || !answer) return default_message_handler(o, m, a1, a2);
  // Stays in scope until the answer returns, and so covers the further messages the answer sends.
  DS_BUSY_T busy;
  return answer(d, a1, a2);
}

void install_data_sets() {
  data_set_handler = DATA_SET_HANDLER;
  destroy_object_hook = forget_destroyed_object;
  // The size and the two functions belong together: the storage handed to them must be large
  // enough for the structure they cast it to.
  ui_state_ops.data_sets = {sizeof(DATA_SETS_STATE_T), keep_data_sets, give_back_data_sets};
}

}  // namespace qx
