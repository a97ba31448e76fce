// ATOM_HANDLER: arrays of value cells set, read, inserted, deleted, truncated and sorted by
// message. All cells of one array lie in one block that stays below 64 KB of 5-byte cells, as
// the stored programs expect: the bounds give error 67 as they always did.
#include "ui/atomic.h"

#include <algorithm>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "ui/handlers.h"
#include "ui/msgrows.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

constexpr int BOUNDS_ERROR = 67;
constexpr int64_t CELL_BYTES = 5;        // a value cell as the bounds count it
constexpr int64_t BLOCK_LIMIT = 65536;   // one block below 64 KB
constexpr int64_t SET_OVERHEAD = 38;     // setting element i needs 5 x i + 38 below the limit
constexpr int64_t INSERT_LIMIT = 65535;  // inserting before i needs 5 x i + 5 below this
constexpr int LIST_VALUE = 2;            // argument 2 of the sending instruction's list

// The most cells one block may hold (5-byte cells below 64 KB).
constexpr int MAX_CELLS = int((BLOCK_LIMIT - 1) / CELL_BYTES);

// Gives the block room for n cells: it grows by half again as much as it holds (at most to
// the cells one block may hold); an array that becomes empty goes back to a 1-byte block.
// Error 10 leaves it as it was.
bool resize_cells(ATOM_T* a, int n) {
  if (n > 0 && n <= a->room) return true;
  int room = n > 0 ? std::min(std::max(n, a->room + a->room / 2), MAX_CELLS) : 0;
  size_t bytes = room > 0 ? size_t(room) * sizeof(VALUE_CELL_T) : 1;
  void* block = mem_realloc(a->data_ptr, bytes);
  if (!block) return false;
  a->data_ptr = static_cast<VALUE_CELL_T*>(block);
  a->room = uint16_t(room);
  return true;
}

void clear_cells(VALUE_CELL_T* cells, int n) {
  for (int k = 0; k < n; ++k) cells[k] = VALUE_CELL_T{};
}

// A count whose cells make 64 KB or more cannot be held in one block.
bool count_fits(int64_t n) { return n * CELL_BYTES < BLOCK_LIMIT; }

// The accumulator as integer 0.
void accumulator_zero() {
  *ui_hooks.acc.integer = 0;
  *ui_hooks.acc.value_type = VT_INTEGER;
}

// The list the message came from, when it has an argument 2; -1 for a direct send or a
// shorter list.
int value_list() {
  int list = dispatch.handler_list;
  return list >= 0 && ui_hooks.arg_list_count(list) > LIST_VALUE ? list : -1;
}

// Argument 2 of the sending instruction's list, in its own type, into the accumulator;
// integer 0 without one.
void load_list_value() {
  int list = value_list();
  if (list >= 0) ui_hooks.arg_list_load(list, LIST_VALUE, -1);
  else accumulator_zero();
}

// Element i into the accumulator converted to `type`; the empty value of that type outside
// the range.
void load_element(ATOM_T* a, int32_t i, int type) {
  if (VALUE_CELL_T* cell = atom_element(a, i)) {
    load_value_cell(cell, type);
    return;
  }
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  if (type == VT_STRING) {
    acc.valstr[0] = 0;
    *acc.valstr_length = 0;
  } else if (type == VT_NUMBER) {
    number_clear(acc.number);
  } else {
    *acc.integer = 0;
  }
  *acc.value_type = int16_t(type);
}

using ATOM_ANSWER = MsgValue (*)(ATOM_T* a, int m, MsgValue a1, MsgValue a2);

MsgValue as_string(ATOM_T* a, int, MsgValue a1, MsgValue) {
  load_element(a, mv_long(a1), VT_STRING);
  return mv_text(ui_hooks.acc.valstr);
}
MsgValue as_number(ATOM_T* a, int, MsgValue a1, MsgValue) {
  load_element(a, mv_long(a1), VT_NUMBER);
  return mv_number(ui_hooks.acc.number);
}
MsgValue as_integer(ATOM_T* a, int, MsgValue a1, MsgValue) {
  load_element(a, mv_long(a1), VT_INTEGER);
  return mv_int(*ui_hooks.acc.integer);
}

// 154: element i, in its own type, into argument 2 of the sending instruction's list.
MsgValue into_list(ATOM_T* a, int, MsgValue a1, MsgValue) {
  int list = value_list();
  if (list < 0) return mv_int(0);
  VALUE_CELL_T* cell = atom_element(a, mv_long(a1));
  if (cell) load_value_cell(cell, -1);
  else accumulator_zero();
  ui_hooks.arg_list_store(list, LIST_VALUE, *ui_hooks.acc.value_type);
  return mv_int(0);
}

MsgValue set_text(ATOM_T* a, int, MsgValue a1, MsgValue a2) {
  message_value_to_accumulator(mv_text(mv_string(a2)));
  atom_set(a, mv_long(a1));
  return mv_int(0);
}
MsgValue set_from_list(ATOM_T* a, int, MsgValue a1, MsgValue) {
  load_list_value();
  atom_set(a, mv_long(a1));
  return mv_int(0);
}
// 56: the index is argument 1, the low word of the packed first argument.
MsgValue insert_from_list(ATOM_T* a, int, MsgValue a1, MsgValue) {
  load_list_value();
  atom_insert(a, mv_lo(a1));
  return mv_int(0);
}

MsgValue count(ATOM_T* a, int, MsgValue, MsgValue) { return mv_int(a->count); }
MsgValue remove(ATOM_T* a, int, MsgValue a1, MsgValue) {
  atom_delete(a, mv_long(a1));
  return mv_int(0);
}
MsgValue truncate(ATOM_T* a, int m, MsgValue a1, MsgValue) {
  atom_truncate(a, m == 59 ? 0 : mv_long(a1));
  return mv_int(0);
}
MsgValue sort(ATOM_T* a, int, MsgValue a1, MsgValue) {
  atom_sort(a, mv_long(a1) != 0);
  return mv_int(0);
}

MsgValue destroy(ATOM_T* a, int m, MsgValue a1, MsgValue a2) {
  atom_release(a);
  return default_message_handler(&a->base, m, a1, a2);
}

MsgValue construct(ATOM_T* a, int, MsgValue, MsgValue) {
  atom_release(a);
  if (!mem_alloc(&a->data_ptr, 1)) internal_error("atomic : 214 ( ( ( ATOM_T * ) object )->data_ptr != 0L )");
  a->count = 0;
  set_activation_mode(&a->base, 1);
  a->base.flags_a = uint8_t((a->base.flags_a & ~FA_DELEGATION) | DELEGATE_IGNORE);
  return mv_int(0);
}

MsgValue record_size(ATOM_T*, int, MsgValue, MsgValue) { return mv_int(ATOM_RECORD_SIZE); }

MsgValue to_default(ATOM_T* a, int m, MsgValue a1, MsgValue a2) {
  return default_message_handler(&a->base, m, a1, a2);
}

struct ATOM_ROW_T {
  int message;
  ATOM_ANSWER answer;
};
const ATOM_ROW_T atom_rows[] = {
    {17, as_string}, {228, as_string}, {232, as_string},   // element as a string
    {229, as_number}, {230, as_number},                    // as a number
    {231, as_integer},                                     // as an integer
    {154, into_list},                                      // into the list, own type
    {18, set_text},                                        // := a text
    {155, set_from_list},                                  // := the list's value
    {21, count},
    {56, insert_from_list},
    {58, remove},
    {22, truncate}, {59, truncate},
    {60, sort},
    {204, destroy},
    {219, construct},
    {337, record_size},
    // what every object answers
    {1, to_default}, {2, to_default}, {3, to_default}, {28, to_default}, {30, to_default},
    {106, to_default}, {163, to_default}, {164, to_default}, {168, to_default},
    {169, to_default}, {170, to_default}, {195, to_default}, {202, to_default},
    {216, to_default}, {218, to_default}, {252, to_default}, {315, to_default},
    {316, to_default}, {317, to_default}, {318, to_default}, {455, to_default},
};

}  // namespace

ATOM_T* atom_of(OBJECT_T* o) {
  const CLASS_T* c = o ? class_record(o->cls) : nullptr;
  return c && class_kind(*c) == KIND_ARRAY ? reinterpret_cast<ATOM_T*>(o) : nullptr;
}

VALUE_CELL_T* atom_element(ATOM_T* a, int32_t i) {
  return i >= 0 && i < a->count && a->data_ptr ? &a->data_ptr[i] : nullptr;
}

int atom_set(ATOM_T* a, int32_t i) {
  if (i < 0 || CELL_BYTES * i + SET_OVERHEAD >= BLOCK_LIMIT || !count_fits(int64_t(i) + 1)) {
    set_error(BOUNDS_ERROR);
    return 0;
  }
  if (i >= a->count) {
    if (!resize_cells(a, i + 1)) return 0;
    clear_cells(a->data_ptr + a->count, i + 1 - a->count);
    a->count = uint16_t(i + 1);
  }
  store_value_cell(&a->data_ptr[i]);
  return 1;
}

int atom_insert(ATOM_T* a, int32_t i) {
  if (i < 0 || CELL_BYTES * i + 5 >= INSERT_LIMIT || !count_fits(int64_t(a->count) + 1)) {
    set_error(BOUNDS_ERROR);
    return 0;
  }
  if (i > a->count) i = a->count;
  if (!resize_cells(a, a->count + 1)) return 0;
  VALUE_CELL_T* cells = a->data_ptr;
  std::memmove(cells + i + 1, cells + i, size_t(a->count - i) * sizeof *cells);
  clear_cells(cells + i, 1);
  a->count++;
  store_value_cell(&cells[i]);
  return 1;
}

void atom_delete(ATOM_T* a, int32_t i) {
  VALUE_CELL_T* cell = atom_element(a, i);
  if (!cell) return;
  release_value_cell(cell);
  std::memmove(cell, cell + 1, size_t(a->count - i - 1) * sizeof *cell);
  a->count--;
  resize_cells(a, a->count);
}

void atom_truncate(ATOM_T* a, int32_t n) {
  if (n < 0 || n >= a->count) return;
  for (int k = n; k < a->count; ++k) release_value_cell(&a->data_ptr[k]);
  a->count = uint16_t(n);
  resize_cells(a, n);
}

void atom_release(ATOM_T* a) {
  for (int k = 0; a->data_ptr && k < a->count; ++k) release_value_cell(&a->data_ptr[k]);
  mem_free(&a->data_ptr);
  a->count = 0;
  a->room = 0;
}

MsgValue ATOM_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  ATOM_T* a = atom_of(o);
  if (!a) return default_message_handler(o, m, a1, a2);
  static const MESSAGE_ROWS_T<ATOM_ANSWER> rows(atom_rows);
  if (ATOM_ANSWER answer = rows.find(m)) return answer(a, m, a1, a2);
  if (delegation_mode(o) == DELEGATE_IGNORE) return mv_int(0);
  return default_message_handler(o, m, a1, a2);
}

}  // namespace qx
