// Command group 3, the database commands 192 to 225: finds, clear, save, delete, relate,
// attach, the locks and the re-read, file modes, the finds along relations, and the commands
// that build, optimise and use constraint sets. Indicator 126 carries the outcome of finds and
// tests; every other command reports only through the pending error.
#include <cstring>
#include <iterator>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "runtime/dbcmd/constrn1.h"
#include "runtime/dbcmd/constrn2.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

uint8_t data_set_files[VISITED_SET_SIZE] = {};

namespace {

constexpr int IV_DB_PARAMETER = 90;

// Operand 1 as a database field: its file and field (the index number for index finds).
struct FILE_FIELD_T {
  int file, field;
};
FILE_FIELD_T operand_field(const uint8_t* descriptor) {
  decode_operand(descriptor);
  return {decoded.file, decoded.field};
}

int32_t operand_integer(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_INTEGER);
  return acc.integer;
}

void set_failed(bool failed) { indicator[IND_FAILED] = failed ? 1 : 0; }

bool find_mode_valid(int32_t mode) { return mode >= FIND_LT && mode <= FIND_GT; }

// A find by index: indicator 126 is the error flag; not found (25) and the ends of the index
// (41, 42) are then cleared, any other error stays pending. A mode outside 0..4 runs no find.
void index_find(int file, int designator, int32_t mode) {
  if (!find_mode_valid(mode)) {
    set_failed(true);
    return;
  }
  db_find(file, designator, int(mode));
  set_failed(error_pending());
  int e = error_number();
  if (e == 25 || e == 41 || e == 42) clear_error();
}

// 192: the main index of the field.
void find_by_field() {
  FILE_FIELD_T o = operand_field(cmdregs.op1);
  index_find(o.file, -o.field, operand_integer(cmdregs.op2));
}

void clear_record() { db_clear(operand_field(cmdregs.op1).file); }
void save_record() { db_save(operand_field(cmdregs.op1).file); }
void delete_record() { db_delete(operand_field(cmdregs.op1).file); }
void relate_record() { relate_file(operand_field(cmdregs.op1).file); }
void attach_record() { copy_parent_fields(operand_field(cmdregs.op1).file); }

// 198: the index number in the field part.
void find_by_index() {
  FILE_FIELD_T o = operand_field(cmdregs.op1);
  index_find(o.file, o.field, operand_integer(cmdregs.op2));
}

void lock_all() { lock_all_files(); }
void unlock_all() { unlock_all_files(); }

// 201: in multi-user mode lock-all and every open file re-read; the program unlocks with 200.
void reread_files() {
  if (multiuser_on()) lock_and_refresh_files();
}

void set_mode() {
  int file = operand_field(cmdregs.op1).file;
  set_file_mode(file, uint8_t(operand_integer(cmdregs.op2)));
}

// 204: the index designator in variable 90; every error becomes indicator 126 alone.
void find_by_designator() {
  int32_t file = operand_integer(cmdregs.op1);
  int32_t mode = operand_integer(cmdregs.op2);
  if (!find_mode_valid(mode)) {
    set_failed(true);
    return;
  }
  db_find(int(file), intvar[IV_DB_PARAMETER], int(mode));
  set_failed(error_pending());
  clear_error();
}

// 205: variable 90 = the first field of f related to p.
void related_field() {
  int32_t f = operand_integer(cmdregs.op1);
  int32_t p = operand_integer(cmdregs.op2);
  FCB_T* fb = open_file_block(int(f));
  int found = 0;
  for (int i = 1; fb && i <= fcb_nf(fb) && !found; ++i)
    if (field_related_file(fb, i) == p) found = i;
  intvar[IV_DB_PARAMETER] = found;
  set_failed(found == 0);
}

void select_set() { select_constraint_set(operand_integer(cmdregs.op1)); }

// 209: the text without its trailing characters below 33.
void value_constraint() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  FILE_FIELD_T o = operand_field(cmdregs.op1);
  load_operand_as(cmdregs.op2, VT_STRING);
  size_t n = strnlen(valstr, valstr_length);
  while (n > 0 && uint8_t(valstr[n - 1]) < 33) --n;
  valstr[n] = '\0';
  valstr_length = uint16_t(n);
  add_value_constraint(set, o.file, o.field, uint8_t(intvar[IV_DB_PARAMETER]), valstr);
}

void fields_constraint() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  FILE_FIELD_T a = operand_field(cmdregs.op1);
  FILE_FIELD_T b = operand_field(cmdregs.op2);
  add_field_constraint(set, a.file, a.field, uint8_t(intvar[IV_DB_PARAMETER]), b.file, b.field);
}

void relation_constraint() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  FILE_FIELD_T o = operand_field(cmdregs.op1);
  add_relation_constraint(set, o.file, o.field);
}

// 212: without a current set there is no relation constraint either.
void test_relation_constraint() {
  int32_t f = operand_integer(cmdregs.op1);
  int32_t p = operand_integer(cmdregs.op2);
  CONSTRAINT_SET_T* set = current_constraint_set;
  set_failed(!set || !has_relation_constraint(set, int(f), int(p)));
}

// 214: main file, mode from variable 90, ordering index (negative: chosen); the option off.
void set_set_ordering() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  int32_t f = operand_integer(cmdregs.op1);
  int32_t index = operand_integer(cmdregs.op2);
  if (f < 1 || f > MAX_FILES) {
    set_error(72);
    return;
  }
  set_ordering(set, int(f), intvar[IV_DB_PARAMETER], int(index), 0);
}

void optimise_set() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (set) set_failed(optimise_constraints(set) != 0);
}

void find_in_set() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (set) indicator[IND_FAILED] = uint8_t(constrained_find(set));
}

void relation_constraints() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  int32_t f = operand_integer(cmdregs.op1);
  int32_t p = operand_integer(cmdregs.op2);
  set_failed(add_relation_constraints(set, int(f), int(p)) != 0);
}

// 218: a set a data set owns stays.
void delete_set() {
  if (!ensure_constraint_set()) return;
  CONSTRAINT_SET_T* set = find_constraint_set(operand_integer(cmdregs.op1));
  if (set && !set->data_set_owned) free_constraint_set(set);
}

void expression_constraint() {
  CONSTRAINT_SET_T* set = ensure_constraint_set();
  if (!set) return;
  int32_t f = operand_integer(cmdregs.op1);
  decode_operand(cmdregs.op2);
  add_expression_constraint(set, int(f), uint16_t(decoded.value));
}

void prime_set() {
  if (CONSTRAINT_SET_T* set = ensure_constraint_set()) prime_ordering_index(set);
}

void put_set_values() {
  if (CONSTRAINT_SET_T* set = ensure_constraint_set()) put_constraint_values(set);
}

void test_set() {
  if (CONSTRAINT_SET_T* set = ensure_constraint_set()) set_failed(test_all_constraints(set) != 0);
}

// 224: s != 0 the relation visited-file set, s = 0 the data-set file set.
void test_file_set() {
  int32_t n = operand_integer(cmdregs.op1);
  int32_t s = operand_integer(cmdregs.op2);
  const uint8_t* set = s ? visited_files : data_set_files;
  bool in = n >= 0 && n <= 255 && (set[n >> 3] & (1u << (n & 7)));
  set_failed(!in);
}

void set_reread_check() { reread_flag = operand_integer(cmdregs.op1) != 0 ? 1 : 0; }

void nothing() {}

using DB_HANDLER = void (*)();

const DB_HANDLER database_commands[] = {
    find_by_field,            // 192 find by the field's main index, mode
    clear_record,             // 193 clear
    save_record,              // 194 save
    delete_record,            // 195 delete
    relate_record,            // 196 relate (position all parents)
    attach_record,            // 197 attach (copy the parents' fields)
    find_by_index,            // 198 find by index n, mode
    lock_all,                 // 199 lock all
    unlock_all,               // 200 unlock all
    reread_files,             // 201 re-read (multi-user: lock all and refresh)
    nothing,                  // 202
    set_mode,                 // 203 file mode flags
    find_by_designator,       // 204 find by the designator in variable 90
    related_field,            // 205 variable 90 = the field of f related to p
    nothing,                  // 206
    nothing,                  // 207
    select_set,               // 208 select constraint set n
    value_constraint,         // 209 field against a value
    fields_constraint,        // 210 field against a field
    relation_constraint,      // 211 relation of a field
    test_relation_constraint, // 212 indicator 126 = no relation constraint from f to p
    nothing,                  // 213
    set_set_ordering,         // 214 main file, mode, ordering index
    optimise_set,             // 215 optimise
    find_in_set,              // 216 constrained find
    relation_constraints,     // 217 relation constraints of f to p
    delete_set,               // 218 delete set n
    expression_constraint,    // 219 stored-expression constraint
    prime_set,                // 220 prime for a scan from either end
    nothing,                  // 221
    put_set_values,           // 222 constraint values into the buffers
    test_set,                 // 223 test every constraint
    test_file_set,            // 224 indicator 126 = file n not in a file set
    set_reread_check,         // 225 the re-read check switch
};

}  // namespace

void exec_database_command() {
  size_t i = size_t(cmdregs.command) - 192;
  if (i >= std::size(database_commands)) return;
  operand_field(cmdregs.op1);
  database_commands[i]();
}

}  // namespace qx
