// Entry forms: menus (class 21) and lists (class 22) whose items are fields bound to database
// fields or program variables. The form record, the entry flags, the logical page of fields
// the form works on, and the routines its handler's modules share: field moves and
// validation (entmove), showing and clearing (entdisp), writing back (entsave), record
// lookups (entfind) and the definition of fields (entdef).
#pragma once
#include <cstdint>

#include "ui/item.h"

namespace qx {

// Entry flags, by bit.
enum : uint32_t {
  EF_KEY = 1u << 0,              // key field: a change looks the record up (find mode EQ)
  EF_LOOKUP = 1u << 1,           // error 90 unless its file has a record
  EF_SHOWN_ONLY = 1u << 2,       // not written back unless forced
  EF_PROTECTED = 1u << 3,
  EF_PROTECTED_FOUND = 1u << 4,  // protected while its file holds a record
  EF_KEEP = 1u << 5,             // kept when the form is cleared
  EF_KEEP_PARTLY = 1u << 6,      // kept, except by the full clear
  EF_ALWAYS_WRITE = 1u << 7,
  EF_KEY_GE = 1u << 8,           // key field: find mode GE
  EF_VARIABLE = 1u << 9,         // bound to a program variable (argument 0 of its list)
  EF_REF1_RESOLVED = 1u << 10,
  EF_REF2_RESOLVED = 1u << 11,
  EF_NO_DECIMALS = 1u << 12,     // the field window holds a number without decimals
  EF_PROGRAM_FLAG = 1u << 29,    // copied into the item's program flag
};

constexpr int NO_PENDING_KEY = -99;

// The record of an entry form: the menu object, then the form's own state. Every menu and
// list object is allocated this large, so that a class change among menus never outgrows it.
struct ENTRY_FORM_T {
  MENU_OBJECT_T menu;
  int16_t pending_key;   // the field that triggered the last lookup, -99 none
  uint8_t in_play[32];   // the files in play, bit n = file n
};

// The object as an entry form (a menu or list of base class 21 or 22), else null.
ENTRY_FORM_T* entry_form_of(OBJECT_T* object);
inline OBJECT_T* form_object(ENTRY_FORM_T* f) { return &f->menu.base; }
// Field n (0-based), null when there is none.
ENTRY_ITEM_T* entry_field(ENTRY_FORM_T* f, int n);
inline ENTRY_ITEM_T* as_entry(MENU_ITEM_T* item) { return reinterpret_cast<ENTRY_ITEM_T*>(item); }

// The fields of the logical page: first..end-1, clipped to the items (the index offset is the
// first field; the offset switch the count, 0 for all items from the first).
struct FIELD_RANGE_T {
  int first, end;
};
FIELD_RANGE_T page_fields(ENTRY_FORM_T* f);
// The fields per record of a form of several records (the page's count), 0 for none.
int fields_per_record(ENTRY_FORM_T* f);

// Files in play.
bool file_in_play(const ENTRY_FORM_T* f, int file);
void clear_files_in_play(ENTRY_FORM_T* f);
// The engine's visited-file set becomes the form's files in play.
void take_visited_files(ENTRY_FORM_T* f);

inline bool variable_bound(const ENTRY_ITEM_T* e) { return e->entry_flags & EF_VARIABLE; }
// A variable-bound field's argument list (argument 0 is the variable).
inline int field_list(const ENTRY_ITEM_T* e) { return e->file << 8 | e->field; }
// 1 when the field's file has a record (its record state above 1).
bool file_holds_record(const ENTRY_ITEM_T* e);
// A key field (bit 0 or 8) whose text changed, and the find mode a change looks the record
// up with (EQ, GE for bit 8).
bool changed_key_field(const ENTRY_ITEM_T* e);
int key_find_mode(const ENTRY_ITEM_T* e);
// Enterable: a field that is not protected, nor protected-once-found while its file holds a
// record (no field is enterable).
bool field_enterable(const ENTRY_ITEM_T* e);
// The entry flags set: the item's program flag from bit 29, its disabled flag from whether
// it is enterable.
void set_entry_flags(ENTRY_ITEM_T* e, uint32_t flags);
void recompute_disabled(ENTRY_ITEM_T* e);
// Validation suppressed (paint flags bit 0).
bool validation_off(const ENTRY_FORM_T* f);

// Sends `message` (when non-zero) to the form with the field's index as argument 1 and
// answers the result (the hooks 198, 199 and 200).
int32_t form_hook(ENTRY_FORM_T* f, int message, int field);

// ---- entmove ----
// Message 144: the move from field `from` to field `to`; answers the field to make current.
int move_between_fields(ENTRY_FORM_T* f, int from, int to);
// Messages 271 / 272: the next / previous enterable field after the current one, -1 none.
int next_enterable(ENTRY_FORM_T* f, int from, int step);
// Messages 52 / 115.
void next_field(ENTRY_FORM_T* f, bool forward);
// Validation of field n; `forced` ignores whether its file is in play. 1 when valid.
bool validate_field(ENTRY_FORM_T* f, int n, bool forced);
// Message 192: 1 when a field of the page is invalid (it becomes current).
int validate_page(ENTRY_FORM_T* f);
// Leaving field n: a changed key field with validation on looks the record up (248).
void leave_key_field(ENTRY_FORM_T* f, int n);

// ---- entdisp ----
// Message 190: the record buffers (or variables) shown in the page's fields whose file is in
// play, all of them when `all`.
void show_record(ENTRY_FORM_T* f, bool all);
// Messages 191 / 196: the fields that are not kept cleared.
void clear_fields(ENTRY_FORM_T* f, bool full);
// The field's value as text (a database field in its display form, trailing blanks cut)
// into the string accumulator.
void field_value_text(const ENTRY_ITEM_T* e);

// ---- entsave ----
// Message 187: the page's fields written into the record buffers (or variables).
void write_back(ENTRY_FORM_T* f, int file, int how);

// ---- entfind ----
// Messages 188 / 189 / 248: the record looked up through the pending key field with `mode`;
// with `along_relation` (189) first along a relation from file `relate` (outside 0..255:
// error 87). Nothing while an error is pending or when the current field is variable-bound.
// Indicator 126 tells whether it failed; answers 1 when the record was found.
int look_up_record(ENTRY_FORM_T* f, int mode, bool along_relation, int relate);
// Message 211's a2 and 190's recomputation: the files related to `file` are in play.
void play_related_files(ENTRY_FORM_T* f, int file);
// Message 453: the files on the relation path from `file` to field n's file are in play.
void play_path_files(ENTRY_FORM_T* f, int file, int n);

// ---- entdef ----
// Command 1115: the next entry item of the form from the argument list.
void next_entry_item(OBJECT_T* object, int list);
// The retry of the entry items' object references; the number still waiting.
int resolve_entry_refs(OBJECT_T* object);

// What the entry forms ask of the interpreter. QXRUN fills it; until then no argument is a
// database field, every text passes the window checks and the indicators and integer
// variables are the table's own.
struct ENTRY_HOOKS_T {
  // Argument b of the list as a database field operand: 1 with its file and field.
  int (*list_field)(int list, int b, int* file, int* field);
  // The text checked against window w (a window of the program) as data entry would check
  // it, with the error trap run on a failure; non-zero when invalid.
  int (*check_window_text)(int window, const char* text);
  void (*set_indicator)(int n, int on);
  int32_t (*integer_variable)(int n);
};
extern ENTRY_HOOKS_T entry_hooks;
void entry_hooks_defaults();

}  // namespace qx
