// Operand descriptors: decoding and resolving, and the load and store tables by storage class.
// Data-area and argument-list places are checked against their blocks before they are read or
// written; a place outside is error 35.
#include "runtime/operand.h"

#include <cstring>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "runtime/argstack.h"
#include "runtime/convert.h"
#include "runtime/interp.h"
#include "runtime/intvar.h"
#include "runtime/rthooks.h"

namespace qx {

namespace {

using LOAD_HANDLER = int (*)();
using STORE_HANDLER = void (*)();

// Number and date classes keep a descriptor's type 1 or 2; anything else reads as a number.
int number_type() { return decoded.value_type == VT_DATE ? VT_DATE : VT_NUMBER; }

int neutral(int type) {
  set_valstr("", 0);
  number_clear(acc.number);
  acc.integer = 0;
  acc.real = 0;
  acc.type = int16_t(type);
  return type;
}

// Error 35 unless bytes [first, end) lie inside the data area.
bool data_place(int64_t first, int64_t end) {
  if (first >= 0 && end <= int64_t(data_area_bytes()) && first <= end) return true;
  set_error(35);
  return false;
}

// A field number outside 0..255 (an indirect field past the base) names no field.
bool field_in_range() {
  if (decoded.field >= 0 && decoded.field <= 255) return true;
  set_error(77);
  return false;
}

// ---- loads ----

int load_nothing() { return neutral(decoded.value_type); }

int load_field_text() {
  if (!field_in_range()) return neutral(VT_STRING);
  uint32_t size = uint32_t(max_string_length) + 1;
  if (size > acc_string_size) size = acc_string_size;
  int n = get_field_text(decoded.file, decoded.field, valstr, size);
  valstr_length = n > 0 ? uint16_t(n) : 0;
  valstr[valstr_length] = '\0';
  acc.type = VT_STRING;
  return VT_STRING;
}

int load_field_number() {
  int type = number_type();
  if (!field_in_range()) return neutral(type);
  if (!get_field_number(decoded.file, decoded.field, acc.number)) number_clear(acc.number);
  acc.type = int16_t(type);
  return type;
}

int load_window_text() {
  set_valstr("", 0);
  if (runtime_hooks.load_window_text) runtime_hooks.load_window_text(decoded.value);
  acc.type = VT_STRING;
  return VT_STRING;
}

int load_window_number() {
  int type = number_type();
  number_clear(acc.number);
  if (runtime_hooks.load_window_number) runtime_hooks.load_window_number(decoded.value, type);
  acc.type = int16_t(type);
  return type;
}

int load_data_string() {
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 2, o) || !data_place(o - 2, o + prog.data[o - 1])) return neutral(VT_STRING);
  set_valstr(reinterpret_cast<const char*>(prog.data + o), prog.data[o - 1]);
  acc.type = VT_STRING;
  return VT_STRING;
}

int load_data_number() {
  int type = number_type();
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 1, o - 1 + int64_t(NUMBER_SIZE))) return neutral(type);
  std::memcpy(acc.number, prog.data + o - 1, NUMBER_SIZE);
  acc.type = int16_t(type);
  return type;
}

int load_immediate() {
  acc.integer = int16_t(uint16_t(decoded.value));
  acc.type = VT_INTEGER;
  return VT_INTEGER;
}

int load_variable() {
  uint16_t v = uint16_t(decoded.value);
  if (decoded.value_type == VT_INDICATOR) {
    acc.integer = load_indicator(v);
    acc.type = VT_INDICATOR;
    return VT_INDICATOR;
  }
  acc.integer = load_integer_variable(v);
  acc.type = VT_INTEGER;
  return VT_INTEGER;
}

// Classes 9, 10 and 15 name nothing: the accumulator's values stay.
int load_unused() {
  acc.type = decoded.value_type;
  return acc.type;
}

int load_data_real() {
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 1, o + 7)) return neutral(VT_REAL);
  uint64_t bits = get_le64(prog.data + o - 1);
  std::memcpy(&acc.real, &bits, 8);
  acc.type = VT_REAL;
  return VT_REAL;
}

int load_expression() {
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 1, o)) return neutral(VT_INTEGER);
  if (!runtime_hooks.run_stored_expression) {
    set_error(54);
    return neutral(VT_INTEGER);
  }
  int type = runtime_hooks.run_stored_expression(uint32_t(o - 1));
  if (type == VT_INDICATOR) type = VT_INTEGER;
  acc.type = int16_t(type);
  return type;
}

int load_window_real() {
  acc.real = 0;
  if (runtime_hooks.load_window_real) runtime_hooks.load_window_real(decoded.value);
  acc.type = VT_REAL;
  return VT_REAL;
}

// A slot's value word is a signed 16-bit slot number relative to the frame base.
int16_t slot_number() { return int16_t(uint16_t(decoded.value)); }

int load_slot() {
  int32_t s = arg_slot_index(slot_number(), false);
  if (!s) return neutral(VT_INTEGER);
  return load_arg_slot(s);
}

const LOAD_HANDLER load_by_class[16] = {
    load_nothing,        // 0 nothing
    load_field_text,     // 1 field as text
    load_field_number,   // 2 field as number or date
    load_window_text,    // 3 window as text
    load_window_number,  // 4 window as number or date
    load_data_string,    // 5 data-area string
    load_data_number,    // 6 data-area number or date
    load_immediate,      // 7 immediate integer
    load_variable,       // 8 variable or indicator
    load_unused,         // 9
    load_unused,         // 10
    load_data_real,      // 11 data-area real
    load_expression,     // 12 stored expression
    load_window_real,    // 13 window as real
    load_slot,           // 14 argument-stack slot
    load_unused,         // 15
};

// ---- stores ----

void store_nothing() {}

void store_field_text() {
  if (field_in_range()) put_field_text(decoded.file, decoded.field, valstr, valstr_length);
}

void store_field_number() {
  if (field_in_range()) put_field_number(decoded.file, decoded.field, acc.number);
}

void store_window_text() {
  if (runtime_hooks.store_window_text) runtime_hooks.store_window_text(decoded.value);
}

void store_window_number() {
  if (runtime_hooks.store_window_number)
    runtime_hooks.store_window_number(decoded.value, number_type());
}

// The text cut to the capacity byte at o - 2; the length byte, the bytes and a zero.
void store_data_string() {
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 2, o)) return;
  uint8_t capacity = prog.data[o - 2];
  if (!data_place(o - 2, o + capacity + 1)) return;
  size_t n = valstr_length < capacity ? valstr_length : capacity;
  prog.data[o - 1] = uint8_t(n);
  std::memcpy(prog.data + o, valstr, n);
  prog.data[o + int64_t(n)] = 0;
}

void store_data_number() {
  int64_t o = uint16_t(decoded.value);
  if (data_place(o - 1, o - 1 + int64_t(NUMBER_SIZE)))
    std::memcpy(prog.data + o - 1, acc.number, NUMBER_SIZE);
}

void store_immediate() { set_error(91); }

void store_variable() {
  uint16_t v = uint16_t(decoded.value);
  if (decoded.value_type == VT_INDICATOR) store_indicator(v, acc.integer);
  else store_integer_variable(v, acc.integer);
}

void store_data_real() {
  int64_t o = uint16_t(decoded.value);
  if (!data_place(o - 1, o + 7)) return;
  uint64_t bits;
  std::memcpy(&bits, &acc.real, 8);
  put_le64(prog.data + o - 1, bits);
}

void store_window_real() {
  if (runtime_hooks.store_window_real) runtime_hooks.store_window_real(decoded.value);
}

void store_slot() {
  int32_t s = arg_slot_index(slot_number(), true);
  if (s) store_arg_slot(s, acc.type);
}

const STORE_HANDLER store_by_class[16] = {
    store_nothing,        // 0 nothing
    store_field_text,     // 1 field as text
    store_field_number,   // 2 field as number or date
    store_window_text,    // 3 window as text
    store_window_number,  // 4 window as number or date
    store_data_string,    // 5 data-area string
    store_data_number,    // 6 data-area number or date
    store_immediate,      // 7 immediate: error 91
    store_variable,       // 8 variable or indicator
    store_nothing,        // 9
    store_nothing,        // 10
    store_data_real,      // 11 data-area real
    store_nothing,        // 12 stored expression
    store_window_real,    // 13 window as real
    store_slot,           // 14 argument-stack slot
    store_nothing,        // 15
};

// The class a window's type byte gives.
uint8_t window_class(const uint8_t* record, uint8_t* type) {
  if (!record || record[WN_TYPE] == WINDOW_TYPE_TEXT) {
    *type = VT_STRING;
    return SC_WINDOW_TEXT;
  }
  if (record[WN_TYPE] == WINDOW_TYPE_DATE) {
    *type = VT_DATE;
    return SC_WINDOW_NUMBER;
  }
  if (get_le16(record + WN_INPUT) & WINDOW_INPUT_REAL) {
    *type = VT_REAL;
    return SC_WINDOW_REAL;
  }
  *type = VT_NUMBER;
  return SC_WINDOW_NUMBER;
}

}  // namespace

void decode_operand(const uint8_t* d) {
  decoded.file = d[0];
  decoded.field = d[1];
  decoded.value = get_le16(d);
  decoded.type_byte = d[2];
  decoded.storage_class = d[2] & 0x0F;
  decoded.value_type = (d[2] >> 4) & 7;
  decoded.failed = 0;
  if (d[2] & OPERAND_INDIRECT) resolve_indirect_operand();
}

void resolve_indirect_operand() {
  uint8_t sc = decoded.storage_class;
  if (sc == SC_FIELD_TEXT || sc == SC_FIELD_NUMBER) {
    decoded.field += intvar[IV_FIELD_BASE];
    if (decoded.file == 0 || decoded.file == 255) decoded.file = intvar[IV_CURRENT_FILE];
    if (decoded.field < 0 || decoded.field > 255) return;  // the load or store reports it
    switch (get_field_type(decoded.file, decoded.field)) {
      case 0: case 5: case 6:  // A, T, B
        decoded.storage_class = SC_FIELD_TEXT;
        decoded.value_type = VT_STRING;
        break;
      case 1:
        decoded.storage_class = SC_FIELD_NUMBER;
        decoded.value_type = VT_NUMBER;
        break;
      case 2:
        decoded.storage_class = SC_FIELD_NUMBER;
        decoded.value_type = VT_DATE;
        break;
      default: break;
    }
    return;
  }
  if (sc == SC_ARG_SLOT) {
    int32_t s = arg_slot_index(int16_t(uint16_t(decoded.value)), false);
    if (!s) {
      decoded.failed = 1;
      return;
    }
    decoded.value = int16_t(~uint16_t(argstackval[s] & 0xFFFF));
    return;
  }
  // A window, relative to the window base.
  int64_t w = int64_t(uint16_t(decoded.value)) + intvar[IV_WINDOW_BASE];
  const uint8_t* record = nullptr;
  if (w < 1 || w > prog.window_count) {
    set_error(12);
    record = window_record(0);
  } else {
    record = window_record(int(w));
  }
  decoded.value = int32_t(w < INT32_MIN ? INT32_MIN : w > INT32_MAX ? INT32_MAX : w);
  decoded.storage_class = window_class(record, &decoded.value_type);
}

int load_operand(const uint8_t* descriptor) {
  decode_operand(descriptor);
  if (decoded.failed) return neutral(VT_INTEGER);
  return load_by_class[decoded.storage_class & 0x0F]();
}

void load_operand_as(const uint8_t* descriptor, int type) {
  int from = load_operand(descriptor);
  if (from != type) convert_value(from, type);
  acc.type = int16_t(type);
}

int16_t load_operand_int(const uint8_t* descriptor) {
  load_operand_as(descriptor, VT_INTEGER);
  return int16_t(acc.integer);
}

void load_operand_number_to(const uint8_t* descriptor, uint8_t* destination) {
  load_operand_as(descriptor, VT_NUMBER);
  std::memcpy(destination, acc.number, NUMBER_SIZE);
}

void store_operand(const uint8_t* descriptor, int type) {
  decode_operand(descriptor);
  // The conversion may compile and run an expression that decodes operands of its own.
  DECODED_OPERAND_T target = decoded;
  if (target.failed) return;
  acc.type = int16_t(type);
  if (type != target.value_type) convert_value(type, target.value_type);
  decoded = target;
  store_by_class[target.storage_class & 0x0F]();
}

void store_string_operand(const uint8_t* descriptor) {
  set_valstr_length();
  store_operand(descriptor, VT_STRING);
}

void set_valstr_length() {
  if (!valstr || acc_string_size == 0) return;
  valstr_length = uint16_t(strnlen(valstr, acc_string_size - 1));
  valstr[valstr_length] = '\0';
}

}  // namespace qx
