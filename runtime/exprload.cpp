// The machine's loads (groups 1-7): literals, fields, message sends, user functions, operand
// descriptors, data-area constants and variables, and stored expressions. Every load that can
// run other code first spills the top string, so that an outer expression's string survives.
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/memalloc.h"
#include "lib/strutil.h"
#include "runtime/convert.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"
#include "runtime/intvar.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"
#include "ui/msgdesc.h"

namespace qx {

namespace {

// A column's value type for conversions: an indicator converts as an integer.
int conversion_type(int type) { return type == VT_INDICATOR ? VT_INTEGER : type; }

// The accumulator (of value type `from`) converted to `to`; the accumulator's type is `to`.
void convert_to_column(int from, int to) {
  if (conversion_type(from) != conversion_type(to))
    convert_value(conversion_type(from), conversion_type(to));
  acc.type = int16_t(to);
}

// After a call that spilled the top string: the accumulator (of value type `from`) becomes
// the column's value on the machine. A string result is the new top string; any other result
// gives the outer string back to valstr and is pushed.
void finish_call(int from, int column) {
  convert_to_column(from, column);
  if (column == VT_STRING) return;
  pop_string();
  push_accumulator(column);
}

// Bytes [first, first + n) lie in the data area.
bool in_data(int64_t first, int64_t n) {
  return prog.data && first >= 0 && n >= 0 && first + n <= int64_t(data_area_bytes());
}

}  // namespace

void pop_to_accumulator(int type) {
  switch (type) {
    case VT_STRING: break;
    case VT_NUMBER:
    case VT_DATE: pop_number(acc.number); break;
    case VT_REAL: acc.real = pop_real(); break;
    default: acc.integer = pop_integer(); break;
  }
  acc.type = int16_t(type);
}

void push_accumulator(int type) {
  switch (type) {
    case VT_STRING: break;
    case VT_NUMBER:
    case VT_DATE: push_number(acc.number); break;
    case VT_REAL: push_real(acc.real); break;
    default: push_integer(acc.integer); break;
  }
}

// ---- group 1: literals ----

// A 16-bit length and the bytes, padded to an even count; cut to the maximum string length.
void lit_string(uint16_t) {
  uint16_t n;
  if (!read_inline_word(&n)) return;
  spill_string();
  const uint8_t* bytes = inline_bytes((uint32_t(n) + 1) & ~1u);
  if (bytes) set_valstr(reinterpret_cast<const char*>(bytes), n);
}

void lit_number(uint16_t) {
  uint8_t n[NUMBER_SIZE];
  if (read_inline(n, NUMBER_SIZE)) push_number(n);
}

void lit_integer(uint16_t) {
  uint8_t b[4];
  if (read_inline(b, 4)) push_integer(int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                               uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
}

void lit_real(uint16_t) {
  uint8_t b[8];
  if (!read_inline(b, 8)) return;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  double x;
  std::memcpy(&x, &bits, 8);
  push_real(x);
}

// ---- group 2: fields ----

void field_text(uint16_t) {
  uint16_t file, field;
  if (!read_inline_word(&file) || !read_inline_word(&field)) return;
  spill_string();
  int n = get_field_text(file, field, valstr, string_limit() + 1);
  valstr_length = n > 0 ? uint16_t(n) : 0;
  valstr[valstr_length] = '\0';
}

void field_number(uint16_t) {
  uint16_t file, field;
  if (!read_inline_word(&file) || !read_inline_word(&field)) return;
  uint8_t n[NUMBER_SIZE];
  if (!get_field_number(file, field, n)) number_clear(n);
  push_number(n);
}

// ---- groups 3 and 4: message sends and user functions ----

void message_send(uint16_t word) {
  uint16_t inline_message;
  if (!read_inline_word(&inline_message)) return;
  int32_t object = pop_integer();
  if (evalstk.aborted) return;
  int message = int16_t(inline_message);
  spill_string();
  // The register is cleared before the send, so that a send inside the handler cannot take
  // the value this one carries; its copy lives until the send returns.
  intptr_t argument = message_argument;
  void* copy = message_argument_copy;
  intptr_t kind = copy ? 1 + message_argument_type : 0;
  message_argument = 0;
  message_argument_copy = nullptr;
  message_argument_type = -1;
  CALL_LEVEL_T level = begin_call_from_expression();
  intptr_t result =
      runtime_hooks.send_message ? runtime_hooks.send_message(object, message, argument, kind) : 0;
  end_call_from_expression(level);
  mem_free(&copy);
  if (stopped_after_call()) return;
  int type = VT_INTEGER;
  if (message >= 0 && message <= LAST_BUILTIN_MESSAGE)
    type = desc_result_type(message_descriptor(message));
  if (type == VT_STRING) {
    set_valstr_text(result ? reinterpret_cast<const char*>(result) : "");
  } else if (type == VT_NUMBER) {
    if (result) std::memcpy(acc.number, reinterpret_cast<const uint8_t*>(result), NUMBER_SIZE);
    else number_clear(acc.number);
  } else {
    acc.integer = int32_t(result);
  }
  acc.type = int16_t(type);
  finish_call(type, column_of(word));
}

void user_function(uint16_t word) {
  uint16_t label;
  if (!read_inline_word(&label)) return;
  spill_string();
  CALL_LEVEL_T level = begin_call_from_expression();
  if (runtime_hooks.call_user_function) {
    runtime_hooks.call_user_function(label);
  } else {
    set_error(50);
    set_error_detail(long_to_text(word).c_str());
    set_valstr("", 0);
    acc.integer = 0;
    acc.type = VT_STRING;
  }
  end_call_from_expression(level);
  if (stopped_after_call()) return;
  finish_call(acc.type, column_of(word));
}

// ---- group 5: operand descriptors ----

void operand_load(uint16_t word) {
  uint8_t descriptor[4];
  if (!read_inline(descriptor, 4)) return;
  int column = column_of(word);
  spill_string();
  load_operand_as(descriptor, conversion_type(column));
  if (stopped_after_call()) return;
  acc.type = int16_t(column);
  if (column == VT_STRING) return;
  pop_string();
  push_accumulator(column);
}

// ---- group 6: data-area constants, integer variables and indicators ----

// A string at offset o: its length byte at o - 1, its bytes from o.
void var_string(uint16_t) {
  uint16_t o;
  if (!read_inline_word(&o)) return;
  if (!in_data(int64_t(o) - 1, 1) || !in_data(o, prog.data[o - 1])) {
    code_fault();
    return;
  }
  spill_string();
  set_valstr(reinterpret_cast<const char*>(prog.data + o), prog.data[o - 1]);
}

void var_number(uint16_t) {
  uint16_t o;
  if (!read_inline_word(&o)) return;
  if (!in_data(o, NUMBER_SIZE)) {
    code_fault();
    return;
  }
  uint8_t n[NUMBER_SIZE];
  std::memcpy(n, prog.data + o, NUMBER_SIZE);
  push_number(n);
}

// Variables 0..383, or a system variable for a negative number (0x8000..0x9FFF, which the
// system-variable table leaves undefined, read 0). 384..32767 name nothing.
void var_integer(uint16_t) {
  uint16_t v;
  if (!read_inline_word(&v)) return;
  if (v < INT_VARIABLES) push_integer(intvar[v]);
  else if (v >= 0x8000) push_integer(read_system_variable(v));
  else code_fault();
}

void var_real(uint16_t) {
  uint16_t o;
  if (!read_inline_word(&o)) return;
  if (!in_data(o, 8)) {
    code_fault();
    return;
  }
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | prog.data[o + i];
  double x;
  std::memcpy(&x, &bits, 8);
  push_real(x);
}

void var_indicator(uint16_t) {
  uint16_t reference;
  if (!read_inline_word(&reference)) return;
  if (reference > 0xFF) {
    code_fault();
    return;
  }
  push_integer(load_indicator(reference));
}

// ---- group 7: stored expressions ----

void stored_expression(uint16_t word) {
  uint16_t o;
  if (!read_inline_word(&o)) return;
  if (!in_data(o, 1)) {
    code_fault();
    return;
  }
  spill_string();
  eval_expression(prog.data + o);
  if (stopped_after_call()) return;
  int column = column_of(word);
  if (column == VT_STRING) return;
  pop_string();
  push_accumulator(column);
}

}  // namespace qx
