// Writing an entry form's fields back (message 187): each field of the page, as `how` and its
// entry flags choose, goes into its variable or into its database field, numbers and dates
// converted from the text as the user typed it.
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "ui/entry.h"
#include "ui/property.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

enum : int { HOW_CHANGED = 0, HOW_ENDING = 1, HOW_ALL = 2, HOW_IN_PLAY = 3 };

bool written(const ENTRY_FORM_T* f, const ENTRY_ITEM_T* e, int file, int how) {
  uint32_t flags = e->entry_flags;
  if (how == HOW_IN_PLAY && !variable_bound(e) && !file_in_play(f, e->file)) return false;
  bool forced = how == HOW_ENDING || how == HOW_ALL;
  if ((flags & EF_SHOWN_ONLY) && !forced) return false;
  if ((flags & EF_SHOWN_ONLY) && (flags & EF_PROTECTED)) return false;
  if (!variable_bound(e) && file != 0 && file != e->file) return false;
  return forced || (e->item.flags & MI_CHANGED) || (flags & EF_ALWAYS_WRITE);
}

// The string accumulator into the database field, converted by the field's type.
void store_in_field(const ENTRY_ITEM_T* e) {
  const char* text = ui_hooks.acc.valstr;
  int type = get_field_type(e->file, e->field);
  if (type == FT_N || type == FT_D) {
    uint8_t number[12];
    if (type == FT_N) number_from_text(text, number);
    else text_to_date(text, number);
    put_field_number(e->file, e->field, number);
  } else {
    put_field_string(e->file, e->field, text);
  }
}

}  // namespace

void write_back(ENTRY_FORM_T* f, int file, int how) {
  if (file < 0 || file > 255) return;
  FIELD_RANGE_T page = page_fields(f);
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  for (int n = page.first; n < page.end; ++n) {
    ENTRY_ITEM_T* e = entry_field(f, n);
    if (!e) break;
    if (!written(f, e, file, how)) continue;
    const char* text = (e->item.flags & MI_MARKER) ? ((e->item.flags & MI_MARKED) ? "1" : "0")
                                                   : (e->item.mi_name ? e->item.mi_name : "");
    size_t length = std::strlen(text);
    size_t room = size_t(ui_hooks.max_string_length());
    if (length > room) length = room;
    std::memmove(acc.valstr, text, length);
    acc.valstr[length] = 0;
    *acc.valstr_length = uint16_t(length);
    *acc.value_type = VT_STRING;
    if (variable_bound(e)) {
      ui_hooks.arg_list_store(field_list(e), 0, VT_STRING);
      continue;
    }
    if (how == HOW_ENDING) deactivate_record(e->file);
    store_in_field(e);
  }
}

}  // namespace qx
