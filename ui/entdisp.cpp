// Showing the record buffers in an entry form's fields (message 190) and clearing the fields
// (191, 196): a database field reads in its display form (numbers and dates as the program
// would show them), a variable-bound field reads its variable; a marker field is marked by
// the value.
#include <cstdlib>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/memalloc.h"
#include "ui/entry.h"
#include "ui/msgutil.h"
#include "ui/property.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Callers save the id before their first send, because a message handler may destroy the form in
// the middle of a loop.
bool alive(ENTRY_FORM_T* f, int id) { return still_alive(form_object(f), id); }

// Text longer than the accumulator's maximum is cut to fit. The copy is a memmove because
// field_value_text passes the accumulator's own buffer as the source.
void set_text(const char* text, size_t n) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  size_t room = size_t(ui_hooks.max_string_length());
  if (n > room) n = room;
  std::memmove(acc.valstr, text, n);
  acc.valstr[n] = 0;
  *acc.valstr_length = uint16_t(n);
  *acc.value_type = VT_STRING;
}

void trim_accumulator() {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  size_t n = *acc.valstr_length;
  while (n > 0 && acc.valstr[n - 1] == ' ') --n;
  acc.valstr[n] = 0;
  *acc.valstr_length = uint16_t(n);
}

// A marker field's numeric value is non-zero.
bool marked_by(const char* text) { return std::strtol(text, nullptr, 10) != 0; }

}  // namespace

// The result is left in the shared accumulator as a string without trailing blanks, so a caller
// must use or copy it before anything else loads the accumulator.
void field_value_text(const ENTRY_ITEM_T* e) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  if (variable_bound(e)) {
    ui_hooks.arg_list_load(field_list(e), 0, VT_STRING);
  } else {
    int type = get_field_type(e->file, e->field);
    if (type == FT_N || type == FT_D) {
      // A number or date that cannot be read is converted from a cleared number, not from what the
      // accumulator held before.
      if (!get_field_number(e->file, e->field, acc.number)) number_clear(acc.number);
      int from = type == FT_N ? VT_NUMBER : VT_DATE;
      *acc.value_type = int16_t(from);
      ui_hooks.convert_value(from, VT_STRING);
    } else {
      int room = ui_hooks.max_string_length() + 1;
      int n = get_field_text(e->file, e->field, acc.valstr, size_t(room));
      set_text(acc.valstr, n > 0 ? size_t(n) : 0);
    }
  }
  trim_accumulator();
}

void show_record(ENTRY_FORM_T* f, bool all) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  FIELD_RANGE_T page = page_fields(f);
  for (int n = page.first; n < page.end && alive(f, id); ++n) {
    ENTRY_ITEM_T* e = entry_field(f, n);
    if (!e) break;
    // Without `all`, a database field is skipped unless its file is in play; variable-bound fields
    // are shown either way.
    if (!all && !variable_bound(e) && !file_in_play(f, e->file)) continue;
    field_value_text(e);
    if (e->item.flags & MI_MARKER) {
      send_ints(o, 38, n, marked_by(ui_hooks.acc.valstr) ? 1 : 0);
    } else {
      // The message gets a private copy, since its handling can run code that reuses the
      // accumulator.
      char* disp_val = nullptr;
      if (!mem_strdup(&disp_val, ui_hooks.acc.valstr)) internal_error("entdisp : 97 ( disp_val != 0L )");
      send_message(o, 18, mv_int(n), mv_text(disp_val));
      mem_free(&disp_val);
    }
    if (alive(f, id)) send_ints(o, 146, n, 0);
  }
}

void clear_fields(ENTRY_FORM_T* f, bool full) {
  OBJECT_T* o = form_object(f);
  int id = o->id;
  bool any_kept = false;
  FIELD_RANGE_T page = page_fields(f);
  for (int n = page.first; n < page.end && alive(f, id); ++n) {
    ENTRY_ITEM_T* e = entry_field(f, n);
    if (!e) break;
    // EF_KEEP holds in both modes, EF_KEEP_PARTLY only when `full` is false.
    bool kept = (e->entry_flags & EF_KEEP) || (!full && (e->entry_flags & EF_KEEP_PARTLY));
    any_kept = any_kept || kept;
    if (!kept) {
      if (e->item.flags & MI_MARKER) send_ints(o, 38, n, 0);
      else send_message(o, 18, mv_int(n), mv_text(""));
    }
    if (!alive(f, id)) return;
    // The item is looked up again after the send instead of trusting `e`. Its changed bit is set
    // last, so it overrides what the send left there.
    if (ENTRY_ITEM_T* again = entry_field(f, n)) {
      if (kept) again->item.flags |= MI_CHANGED;
      else again->item.flags &= uint8_t(~MI_CHANGED);
      recompute_disabled(again);
    }
  }
  // One kept field on the page suppresses this message; a page without fields still sends it.
  if (!any_kept && alive(f, id)) send_ints(o, 101, 0);
}

}  // namespace qx
