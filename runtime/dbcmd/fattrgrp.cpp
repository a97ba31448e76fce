// Command group 13, file attributes (833 to 841): record counts, the maximum record count,
// index definitions and field attributes, files created from definition listings, and a
// field's relation changed in memory. Integer variables 15, 16, 12 and 13 are the registers.
#include <cstring>
#include <iterator>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/create.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/lock.h"
#include "runtime/dbcmd/dbcmd.h"
#include "runtime/interp.h"
#include "runtime/operand.h"

namespace qx {

namespace {

constexpr int IV_PARAMETER = 12, IV_RESULT = 13;
constexpr int32_t MAX_RECORDS_LIMIT = 0xFEFFFF;

// The open file of number n, else null with error 72.
FCB_T* open_file_or_72(int64_t n) {
  FCB_T* f = (n >= 1 && n <= MAX_FILES) ? open_file_block(int(n)) : nullptr;
  if (!f) set_error(72);
  return f;
}

void store_text(const uint8_t* descriptor, const char* text, size_t n) {
  set_valstr(text, n);
  store_operand(descriptor, VT_STRING);
}

void store_integer(const uint8_t* descriptor, int32_t v) {
  acc.integer = v;
  store_operand(descriptor, VT_INTEGER);
}

// 833: counts of file variable 15.
void record_counts() {
  FCB_T* f = open_file_or_72(intvar[IV_CURRENT_FILE]);
  if (!f) return;
  intvar[IV_PARAMETER] = fcb_nf(f);
  std::string in_use = std::to_string(fcb_u32(f, H_IN_USE));
  std::string maximum = std::to_string(fcb_u32(f, H_MAX_RECORDS));
  store_text(cmdregs.op1, in_use.c_str(), in_use.size());
  store_text(cmdregs.op2, maximum.c_str(), maximum.size());
}

// 835: the new maximum, checked against the highest record under lock-all.
void set_maximum() {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  FCB_T* f = open_file_or_72(acc.integer);
  if (!f) return;
  uint8_t wanted[NUMBER_SIZE], low[NUMBER_SIZE], high[NUMBER_SIZE];
  load_operand_number_to(cmdregs.op2, wanted);
  if (error_pending()) return;
  number_from_long(1, low);
  number_from_long(MAX_RECORDS_LIMIT, high);
  if (number_compare(wanted, low) == 0 || number_compare(wanted, high) == 4) {
    set_error(4129);
    return;
  }
  int32_t maximum = number_to_long(wanted);
  lock_all_files();
  if (!error_pending() && read_dynamic_header(f) == 0) {
    if (maximum < int32_t(fcb_u32(f, H_HIGHEST))) {
      set_error(4128);
    } else {
      fcb_set_u32(f, H_MAX_RECORDS, uint32_t(maximum));
      write_dynamic_header(f);
    }
  }
  unlock_all_files();
}

// 836 and 841: index i of file variable 15; only its real segments, one byte each.
void index_bytes(size_t first, bool set_count) {
  load_operand_as(cmdregs.op1, VT_INTEGER);
  int32_t i = acc.integer;
  FCB_T* f = open_file_or_72(intvar[IV_CURRENT_FILE]);
  if (!f) return;
  if (i < 1 || i > MAX_INDEXES) {
    set_error(79);
    return;
  }
  const uint8_t* def = index_def(f, int(i));
  if (set_count) intvar[IV_RESULT] = def[0];
  int count = def[0] & INDEX_COUNT_MASK;
  if (count > MAX_SEGMENTS) count = MAX_SEGMENTS;
  store_text(cmdregs.op2, reinterpret_cast<const char*>(def + first), size_t(count));
}

void index_fields() { index_bytes(1, true); }
void index_flags() { index_bytes(17, false); }

// 837: field (variable 15, variable 16).
void field_attributes() {
  FCB_T* f = open_file_or_72(intvar[IV_CURRENT_FILE]);
  if (!f) return;
  int32_t m = intvar[IV_CURRENT_FIELD];
  if (m < 0 || m > fcb_nf(f)) {
    set_error(77);
    return;
  }
  int field = int(m);
  store_integer(cmdregs.op1, field_type(f, field));
  store_integer(cmdregs.op2, field_main_index(f, field));
  intvar[IV_RESULT] = field_length(f, field);
  intvar[IV_CURRENT_FILE] = field_related_file(f, field);
  intvar[IV_CURRENT_FIELD] = field_related_field(f, field);
}

// 838 and 839: file variable 15 (0: the listing's own number).
void create_from_listing(bool keep_layout) {
  int32_t n = intvar[IV_CURRENT_FILE];
  if (n < 0 || n > MAX_FILES) {
    set_error(72);
    return;
  }
  load_operand_as(cmdregs.op1, VT_STRING);
  std::string name(valstr, strnlen(valstr, valstr_length));
  load_operand_as(cmdregs.op2, VT_STRING);
  std::string prefix(valstr, strnlen(valstr, valstr_length));
  if (error_pending()) return;
  create_file_from_def(int(n), name.c_str(), prefix.c_str(), keep_layout);
}

void create_new_layout() { create_from_listing(false); }
void create_keep_layout() { create_from_listing(true); }

// 840: the relation of operand 1's field becomes operand 2's file and field, in memory only.
void change_relation() {
  if (error_pending()) return;
  decode_operand(cmdregs.op1);
  int a = decoded.file, field = decoded.field;
  decode_operand(cmdregs.op2);
  int p = decoded.file, parent_field = decoded.field;
  FCB_T* f = open_file_block(a);
  if (!f || field <= 0 || field > fcb_nf(f)) {
    set_error(72);
    return;
  }
  FCB_T* fp = open_file_block(p);
  if (fp && (parent_field < 0 || parent_field > fcb_nf(fp))) {
    set_error(77);
    return;
  }
  field_def(f, field)[5] = uint8_t(p);
  field_def(f, field)[6] = uint8_t(parent_field);
}

void nothing() {}

using FILE_ATTRIBUTE_HANDLER = void (*)();

const FILE_ATTRIBUTE_HANDLER file_attribute_commands[] = {
    record_counts,       // 833 nf, records in use, maximum
    nothing,             // 834
    set_maximum,         // 835 the maximum record count
    index_fields,        // 836 an index's segment fields
    field_attributes,    // 837 a field's type, main index, length and relation
    create_new_layout,   // 838 create from a listing
    create_keep_layout,  // 839 create from a listing, keeping the layout
    change_relation,     // 840 a field's relation in memory
    index_flags,         // 841 an index's segment flags
};

}  // namespace

void exec_file_attribute_command() {
  size_t i = size_t(cmdregs.command) - 833;
  if (i < std::size(file_attribute_commands)) file_attribute_commands[i]();
}

}  // namespace qx
