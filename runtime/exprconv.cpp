// The machine's conversions (groups 24-28: to STRING, DATE, INTEGER, NUMBER, REAL through the
// accumulator's conversion table), LENGTH (group 30) and OUTPUT (group 31), which pops the
// expression's result into the accumulator.
#include "lib/errstat.h"
#include "runtime/convert.h"
#include "runtime/evalstk.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"

namespace qx {

namespace {

// The value type each conversion group produces.
int conversion_target(int group) {
  switch (group) {
    case 24: return VT_STRING;
    case 25: return VT_DATE;
    case 26: return VT_INTEGER;
    case 27: return VT_NUMBER;
    default: return VT_REAL;
  }
}

}  // namespace

// A string (the top string) is converted where it lies and then dropped; any other value is
// popped into the accumulator first. An indicator converts as the integer it is.
void convert_column(uint16_t word) {
  int from = column_of(word), to = conversion_target(group_of(word));
  if (from == VT_STRING) {
    if (!string_on_top()) return;
    acc.type = VT_STRING;
    convert_value(VT_STRING, to);
    pop_string();
    push_accumulator(to);
    return;
  }
  pop_to_accumulator(from);
  if (evalstk.aborted) return;
  if (from == VT_INDICATOR) from = VT_INTEGER;
  if (to == VT_STRING) spill_string();
  convert_value(from, to);
  push_accumulator(to);
}

void length_string(uint16_t) {
  int32_t n = valstr_length;
  pop_string();
  push_integer(n);
}

// The result into the accumulator: a string stays in valstr (no string below it comes back),
// an indicator takes type 6 with its value in the integer register.
void output_column(uint16_t word) {
  int type = column_of(word);
  if (type == VT_STRING) {
    if (evalstk.string_depth == 0) {
      stack_fault();
      return;
    }
    --evalstk.string_depth;
    acc.type = VT_STRING;
    return;
  }
  pop_to_accumulator(type);
}

}  // namespace qx
