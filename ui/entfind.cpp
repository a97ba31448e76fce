// Record lookups of entry forms: when a key field changes, its file is found through the
// field's main index with the values of the form (or along a relation from another file),
// the parents are positioned, and the files in play follow; and the files in play chosen by
// relation (messages 211 and 453).
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "ui/entry.h"
#include "ui/msgutil.h"

namespace qx {

namespace {

constexpr int NO_PATH = 87;
constexpr int IND_FAILED = 126;     // the last find failed
constexpr int IND_FOUND_OTHER = 9;  // the other file of an entry find was found
constexpr int IV_OTHER_FILE = 8;
constexpr int WRITE_BACK = 187;
constexpr int ENDING = 1;           // write back, ending the records first

bool file_number(int file) { return file >= 0 && file <= 255; }

// The failed find's error held back while the record that was there is read again.
void find_again_by_number(int file) {
  ERROR_STATE_T failed = err_state;
  clear_error();
  db_find(file, 0, FIND_EQ);
  err_state = failed;
}

// A find that did not find turns into indicator 126 alone, as the find commands do.
bool not_found_error(int n) { return n == 25 || n == 41 || n == 42; }

}  // namespace

int look_up_record(ENTRY_FORM_T* f, int mode, bool along_relation, int relate) {
  OBJECT_T* o = form_object(f);
  ENTRY_ITEM_T* key = entry_field(f, f->pending_key);
  ENTRY_ITEM_T* current = f->menu.current_item ? as_entry(f->menu.current_item) : nullptr;
  if (error_pending() || !key || variable_bound(key) || (current && variable_bound(current))) return 0;
  // 1.
  int file = key->file, field = key->field;
  f->pending_key = NO_PENDING_KEY;
  clear_files_in_play(f);
  int id = o->id;
  int searched = file;  // the file whose record comes back after a failure
  bool was_active;
  // 2. Along a relation from another file.
  if (along_relation && relate != file) {
    if (!file_number(relate)) {
      set_error(NO_PATH);
      entry_hooks.set_indicator(IND_FAILED, 1);
      return 0;
    }
    searched = relate;
    was_active = record_status(relate) > RS_DELETED;
    send_ints(o, WRITE_BACK, 0, ENDING);
    if (!still_alive(o, id)) return 0;
    clear_visited_files();
    if (!error_pending() && find_relation_path(relate, file, field, mode, true) >= 0 &&
        !error_pending()) {
      file = relate;
    } else {
      set_error(NO_PATH);
    }
  } else {
    // 3. By the key field's main index.
    was_active = record_status(file) > RS_DELETED;
    deactivate_record(file);
    copy_parent_fields(file);
    send_ints(o, WRITE_BACK, file, ENDING);
    if (!still_alive(o, id)) return 0;
    db_find(file, -field, mode);
  }
  // 4. A failure: the record that was there comes back, the error stays.
  bool failed = error_pending();
  entry_hooks.set_indicator(IND_FAILED, failed ? 1 : 0);
  if (failed) {
    if (was_active) find_again_by_number(searched);
    if (not_found_error(err_state.number)) clear_error();
    return 0;
  }
  // 5. The parents, and the files in play.
  relate_file(file);
  take_visited_files(f);
  if (file == entry_hooks.integer_variable(IV_OTHER_FILE)) entry_hooks.set_indicator(IND_FOUND_OTHER, 1);
  return 1;
}

void play_related_files(ENTRY_FORM_T* f, int file) {
  clear_files_in_play(f);
  if (!file_number(file)) return;
  clear_visited_files();
  mark_visited_file(file);
  relate_parents(file, false);
  take_visited_files(f);
}

void play_path_files(ENTRY_FORM_T* f, int file, int n) {
  clear_files_in_play(f);
  ENTRY_ITEM_T* e = entry_field(f, n);
  if (!e || variable_bound(e) || !file_number(file) || error_pending()) return;
  // Each step finds the field that starts the rest of the path; its parent is the next file.
  uint8_t on_path[32] = {};
  int a = file;
  for (int step = 0; step < 256; ++step) {
    on_path[a >> 3] |= uint8_t(1u << (a & 7));
    if (a == e->file) break;
    clear_visited_files();
    int i = find_relation_path(a, e->file, e->field, FIND_EQ, false);
    if (i <= 0 || error_pending() || !select_field(a, i)) {
      clear_error();
      return;
    }
    a = selected_field.related_file;
  }
  for (int k = 0; k < 32; ++k) f->in_play[k] = on_path[k];
}

}  // namespace qx
