// What the entry forms' modules share: the form and its fields, the logical page, the files
// in play, the entry flags' meaning for moves and protection, the program hooks, and the
// table of what the forms ask of the interpreter.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "lib/isam/record.h"
#include "ui/entry.h"
#include "ui/image.h"
#include "ui/msgutil.h"
#include "ui/ui_class.h"

namespace qx {

// Holds the helpers that decide which fields a form works on and what their flags allow. Fields
// are reached by index, the page range limits them, and the in-play bitmap and the record state of
// a field's file feed the validation and protection tests. The one global is this hook table;
// defaults are put in it during static initialization, so calls through it work before a program
// installs its own functions.
ENTRY_HOOKS_T entry_hooks;

namespace {

bool indicators[129];
int no_list_field(int, int, int*, int*) { return 0; }
int no_window_check(int, const char*) { return 0; }
void own_indicator(int n, int on) {
  if (n >= 0 && n < int(std::size(indicators))) indicators[n] = on != 0;
}
int32_t no_integer_variable(int) { return 0; }

}  // namespace

// The initializer is positional, so its order must match the members of ENTRY_HOOKS_T.
void entry_hooks_defaults() {
  entry_hooks = {no_list_field, no_window_check, own_indicator, no_integer_variable};
}

namespace {
struct Init {
  Init() { entry_hooks_defaults(); }
} init;
}  // namespace

// The cast relies on the menu being the first member of ENTRY_FORM_T, and on the base class test.
ENTRY_FORM_T* entry_form_of(OBJECT_T* o) {
  MENU_OBJECT_T* m = menu_of(o);
  int base = m ? object_base_class(o) : 0;
  return base == 21 || base == 22 ? reinterpret_cast<ENTRY_FORM_T*>(m) : nullptr;
}

// The -99 of an empty pending key is caught first, so it never reaches the item search as an
// index.
ENTRY_ITEM_T* entry_field(ENTRY_FORM_T* f, int n) {
  MENU_ITEM_T* item = n == -99 ? nullptr : nth_item_quiet(&f->menu, n);
  return item ? as_entry(item) : nullptr;
}

FIELD_RANGE_T page_fields(ENTRY_FORM_T* f) {
  int count = f->menu.item_count;
  // With 10 items, offset 8 and count 5, the range is 8 to min(10, 13) = 10. An offset beyond the
  // items gives an empty range.
  int first = std::min<int>(f->menu.index_offset, count);
  int n = f->menu.offset_switch ? f->menu.offset_switch : count - first;
  return {first, std::min(count, first + n)};
}

int fields_per_record(ENTRY_FORM_T* f) {
  FIELD_RANGE_T r = page_fields(f);
  return r.end - r.first;
}

bool file_in_play(const ENTRY_FORM_T* f, int file) {
  // File 10 is bit 2 of byte 1.
  return file >= 0 && file <= 255 && (f->in_play[file >> 3] & (1u << (file & 7)));
}
void clear_files_in_play(ENTRY_FORM_T* f) { std::memset(f->in_play, 0, sizeof f->in_play); }
void take_visited_files(ENTRY_FORM_T* f) { std::memcpy(f->in_play, visited_files, sizeof f->in_play); }

bool file_holds_record(const ENTRY_ITEM_T* e) {
  return !variable_bound(e) && record_status(e->file) > RS_DELETED;
}

bool changed_key_field(const ENTRY_ITEM_T* e) {
  return (e->entry_flags & (EF_KEY | EF_KEY_GE)) && (e->item.flags & MI_CHANGED);
}
// GE wins when both key flags are set.
int key_find_mode(const ENTRY_ITEM_T* e) { return (e->entry_flags & EF_KEY_GE) ? 3 : 2; }

bool field_enterable(const ENTRY_ITEM_T* e) {
  if (!e) return false;
  if (e->entry_flags & EF_PROTECTED) return false;
  return !((e->entry_flags & EF_PROTECTED_FOUND) && file_holds_record(e));
}

void recompute_disabled(ENTRY_ITEM_T* e) {
  if (field_enterable(e)) e->item.flags &= uint8_t(~MI_DISABLED);
  else e->item.flags |= MI_DISABLED;
}

void set_entry_flags(ENTRY_ITEM_T* e, uint32_t flags) {
  e->entry_flags = flags;
  if (flags & EF_PROGRAM_FLAG) e->item.flags |= MI_PROGRAM;
  else e->item.flags &= uint8_t(~MI_PROGRAM);
  // This must come after the new flags are stored, because the enterable test reads them.
  recompute_disabled(e);
}

bool validation_off(const ENTRY_FORM_T* f) { return f->menu.paint_flags & PF_NO_VALIDATE; }

int32_t form_hook(ENTRY_FORM_T* f, int message, int field) {
  // Without a hook message the answer is 0, which callers take as consent.
  if (message == 0) return 0;
  return send_ints(form_object(f), message, field);
}

}  // namespace qx
