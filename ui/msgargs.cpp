// Arguments and results between argument lists, the accumulator and message values.
#include "ui/msgargs.h"

#include <cstring>

#include "lib/memalloc.h"
#include "ui/msgdesc.h"
#include "ui/property.h"
#include "ui/uihooks.h"

namespace qx {

namespace {

// Moves values between the interpreter's argument lists and message values, with the shared
// accumulator in ui_hooks.acc as the stop between them. Fetching loads an entry into it and reads
// it out; storing and pushing fill it first and then call the hook that takes the value from
// there. Each load or conversion overwrites the accumulator, so nothing else may use it between
// the two steps.
constexpr size_t NUMBER_BYTES = 12;

int is_indicator_operand(int list, int n) {
  int type_byte = ui_hooks.arg_list_type(list, n);
  return (type_byte & 0x0F) == 8 && ((type_byte >> 4) & 7) == VT_INDICATOR;
}

void number_into_accumulator(MsgValue v, int type) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  if (v.kind == MV_NUMBER && v.number) {
    // The 12 bytes are copied as they are and only labelled with the type; a value of another kind
    // goes through its integer and is converted.
    std::memcpy(acc.number, v.number, NUMBER_BYTES);
    *acc.value_type = int16_t(type);
    return;
  }
  *acc.integer = mv_long(v);
  *acc.value_type = VT_INTEGER;
  ui_hooks.convert_value(VT_INTEGER, type);
}

void text_into_accumulator(MsgValue v) {
  MsgValue text = mv_text(mv_string(v));
  message_value_to_accumulator(text);
}

}  // namespace

MsgValue fetch_list_argument(int list, int n, int descriptor, void** copy) {
  *copy = nullptr;
  // Entry 0 is not an argument, so a list of 3 entries supplies arguments 1 and 2.
  if (ui_hooks.arg_list_count(list) <= n || !desc_arg_passed(descriptor, n)) return mv_int(0);
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  int type = desc_arg_type(descriptor, n);
  // The operand's own type is tested before the descriptor's type is used; masking turns -1 into
  // 255.
  if (is_indicator_operand(list, n)) {
    ui_hooks.arg_list_load(list, n, VT_INTEGER);
    return mv_int(*acc.integer & 0xFF);
  }
  if (type == VT_INTEGER) {
    ui_hooks.arg_list_load(list, n, VT_INTEGER);
    return mv_int(*acc.integer);
  }
  ui_hooks.arg_list_load(list, n, type);
  if (type == VT_STRING) {
    size_t len = *acc.valstr_length;
    char* text = nullptr;
    // Without memory the result points into the accumulator and holds only until that is next
    // filled; *copy stays null, so there is nothing to free.
    if (!mem_alloc(&text, len + 1)) return mv_text(acc.valstr);
    std::memcpy(text, acc.valstr, len);
    text[len] = 0;
    *copy = text;
    return mv_text(text);
  }
  uint8_t* number = nullptr;
  if (!mem_alloc(&number, NUMBER_BYTES)) return mv_number(acc.number);
  std::memcpy(number, acc.number, NUMBER_BYTES);
  *copy = number;
  return mv_number(number);
}

void store_list_result(int list, int n, MsgValue result, int type) {
  if (ui_hooks.arg_list_count(list) <= n) return;
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  if (is_indicator_operand(list, n)) {
    *acc.integer = mv_long(result) & 0xFF;
    *acc.value_type = VT_INTEGER;
    ui_hooks.arg_list_store(list, n, VT_INTEGER);
    return;
  }
  if (type == VT_STRING) {
    text_into_accumulator(result);
  } else if (type == VT_NUMBER || type == VT_DATE) {
    number_into_accumulator(result, type);
  } else {
    // An unlisted type is replaced as well, so the store call names the type the accumulator
    // really holds.
    type = VT_INTEGER;
    *acc.integer = mv_long(result);
    *acc.value_type = VT_INTEGER;
  }
  ui_hooks.arg_list_store(list, n, type);
}

void push_message_argument(MsgValue v, int type) {
  const UI_ACCUMULATOR_T& acc = ui_hooks.acc;
  // With a negative type, integers take the plain path below and other kinds are converted by
  // their own kind.
  if (type < 0 && v.kind == MV_INTEGER) type = VT_INTEGER;
  if (type < 0) {
    message_value_to_accumulator(v);
  } else if (type == VT_STRING) {
    text_into_accumulator(v);
  } else if (type == VT_NUMBER || type == VT_DATE) {
    number_into_accumulator(v, type);
  } else {
    *acc.integer = mv_long(v);
    *acc.value_type = VT_INTEGER;
  }
  ui_hooks.push_argument();
}

}  // namespace qx
