// The expression machine's run loop, its opcode table and the readers of inline operands.
// Code is outside data: every word and inline operand is read only inside the code's block,
// and jumps go forward only, so every run ends.
#include "runtime/expr.h"

#include <cstring>

#include "lib/errstat.h"
#include "lib/ptrreg.h"
#include "lib/strutil.h"
#include "platform/stackroom.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"
#include "runtime/rthooks.h"

namespace qx {

MACHINE_T machine;
uint16_t in_expression = 0;

namespace {

// Machine stack that a nested run must leave for the deepest work it does without nesting
// again (a compilation with its bounded nesting, a conversion, a send's handler).
constexpr size_t EXPRESSION_STACK_MARGIN = 128 * 1024;

// Expression runs nested in one another without a command level between them (stored
// expressions, conversions of text, EVAL). Stored expressions that each run others twice
// would take exponential time without a bound; legitimate nesting stays far below it.
constexpr uint32_t NESTED_RUN_LIMIT = 65536;

uint32_t nested_runs = 0;       // runs nested since the outermost one of this level began
uint32_t expression_depth = 0;  // expressions running at this level

// The zero word that an ended expression's code pointer rests on.
uint8_t zero_word[2] = {0, 0};

uint8_t* region_base(CODE_REGION region) {
  switch (region) {
    case REGION_DATA: return prog.data;
    case REGION_STACK: return evalstk.base;
    default: return nullptr;
  }
}

// 1 when n bytes of code follow the code pointer inside its block.
inline int code_has(uint32_t n) {
  const uint8_t* base = region_base(machine.region);
  if (!base || machine.code < base) return 0;
  uintptr_t at = uintptr_t(machine.code - base);
  return at <= machine.limit && machine.limit - at >= n;
}

// The block that holds `code`, its offset there and the limit the code may not pass.
CODE_REGION locate_code(const uint8_t* code, uint32_t* offset, uint32_t* limit) {
  uintptr_t p = uintptr_t(code);
  if (code && evalstk.base && p >= uintptr_t(evalstk.base) &&
      p - uintptr_t(evalstk.base) < evalstk.top) {
    *offset = uint32_t(p - uintptr_t(evalstk.base));
    *limit = evalstk.top;
    return REGION_STACK;
  }
  if (code && prog.data && p >= uintptr_t(prog.data) &&
      p - uintptr_t(prog.data) < data_area_bytes()) {
    *offset = uint32_t(p - uintptr_t(prog.data));
    *limit = data_area_bytes();
    return REGION_DATA;
  }
  return REGION_NONE;
}

void empty_accumulator() {
  set_valstr("", 0);
  acc.integer = 0;
  acc.real = 0;
  std::memset(acc.number, 0, sizeof acc.number);
  acc.type = VT_STRING;
}

// Too little machine stack for another nested run: the program ends with the stack error.
void stack_exhausted() {
  set_error(89);
  interp.stop = 1;
  empty_accumulator();
}

constexpr uint8_t KEEP = 0xFF;

// The value type that code word w leaves on top, KEEP for the words that push nothing new.
constexpr uint8_t leaves_type(int w) {
  if (w < 8) return KEEP;
  if (w < 256) {
    int g = w >> 3, c = w & 7;
    if (g >= 17 && g <= 22) return VT_INTEGER;
    switch (g) {
      case 24: return VT_STRING;
      case 25: return VT_DATE;
      case 26: return VT_INTEGER;
      case 27: return VT_NUMBER;
      case 28: return VT_REAL;
      case 29: case 30: return VT_INTEGER;
      case 31: return KEEP;
      default: return uint8_t(c);
    }
  }
  int op = w - 224;
  if (op <= 41) return VT_REAL;
  if (op == 45 || op == 47 || op == 49 || op == 68 || op == 69 || op == 77) return VT_INTEGER;
  if (op <= 62 || op == 83) return VT_STRING;
  if ((op >= 79 && op <= 82) || (op >= 84 && op <= 87)) return VT_INTEGER;
  return KEEP;
}

constexpr auto leaves_types = [] {
  struct { uint8_t t[OPCODE_TABLE_SIZE]; } table{};
  for (int w = 0; w < OPCODE_TABLE_SIZE; ++w) table.t[w] = leaves_type(w);
  return table;
}();

void run_code() {
  for (;;) {
    if (evalstk.aborted) return;
    if (!code_has(2)) {
      code_fault();
      return;
    }
    uint16_t w = uint16_t(machine.code[0] | (machine.code[1] << 8));
    machine.code += 2;
    if (w == 0) return;
    machine.word = w;
    if (w >= OPCODE_TABLE_SIZE) {
      invalid_code(w);
      return;
    }
    opcode_table[w](w);
    if (leaves_types.t[w] != KEEP) machine.last_type = leaves_types.t[w];
  }
}

}  // namespace

// ---- the opcode table: word = group x 8 + column for groups 1-31, op + 224 for 32-98 ----

#define N invalid_code
const EXPR_HANDLER opcode_table[] = {
    // columns: 0 string, 1 number, 2 date, 3 integer, 4 -, 5 real, 6 indicator, 7 -
    N, N, N, N, N, N, N, N,                                             // 0: no group
    lit_string, lit_number, lit_number, lit_integer, N, lit_real, lit_integer, N,  // 1 literal
    field_text, field_number, field_number, N, N, N, N, N,              // 2 field
    message_send, message_send, message_send, message_send, N, message_send, message_send, N,
    user_function, user_function, user_function, user_function, N, user_function,
    user_function, N,                                                   // 4 user function
    operand_load, operand_load, operand_load, operand_load, N, operand_load, operand_load, N,
    var_string, var_number, var_number, var_integer, N, var_real, var_indicator, N,  // 6
    stored_expression, stored_expression, stored_expression, stored_expression, N,
    stored_expression, stored_expression, N,                            // 7 stored expression
    concat_string, add_number, add_number, add_integer, N, add_real, N, N,     // 8 +
    join_trimmed, sub_number, sub_number, sub_integer, N, sub_real, N, N,      // 9 -
    join_blank, mul_number, mul_number, mul_integer, N, mul_real, N, N,        // 10 *
    div_string, div_number, div_number, div_integer, N, div_real, N, N,        // 11 /
    N, N, N, iand_integer, N, N, and_indicator, N,                      // 12 IAND
    N, N, N, ior_integer, N, N, or_indicator, N,                        // 13 IOR
    N, min_number, min_number, min_integer, N, min_real, N, N,          // 14 MIN
    N, max_number, max_number, max_integer, N, max_real, N, N,          // 15 MAX
    rtrim_string, neg_number, neg_number, neg_integer, N, neg_real, not_indicator, N,  // 16
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 17 LT
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 18 LE
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 19 EQ
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 20 GE
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 21 GT
    compare_string, compare_number, compare_number, compare_integer, N, compare_real,
    compare_integer, N,                                                 // 22 NE
    N, abs_number, abs_number, abs_integer, N, abs_real, N, N,          // 23 ABS
    N, convert_column, convert_column, convert_column, N, convert_column, convert_column, N,
    convert_column, N, N, convert_column, N, convert_column, convert_column, N,  // 25 to DATE
    convert_column, convert_column, convert_column, N, N, convert_column, N, N,  // 26 to INTEGER
    convert_column, N, N, convert_column, N, convert_column, convert_column, N,  // 27 to NUMBER
    convert_column, convert_column, convert_column, convert_column, N, N, convert_column, N,
    N, N, N, N, N, round_real, N, N,                                    // 29 ROUND
    length_string, N, N, N, N, N, N, N,                                 // 30 LENGTH
    output_column, output_column, output_column, output_column, N, output_column,
    output_column, N,                                                   // 31 OUTPUT
    // single operations 32-98
    log_real, exp_real, sin_real, asin_real, cos_real, acos_real, tan_real, atan_real,  // 32
    sqrt_real, power_real, upper_string, lower_string, trim_string, ascii_code,         // 40
    character_string, not_integer,                                                      // 46
    concat_string, position_in, left_string, right_string, pad_string, mid_string,     // 48
    eval_string, repeat_string,                                                         // 54
    replace_first, replace_every, insert_string, remove_string, ltrim_string,          // 56
    rtrim_string, center_string, N,                                                    // 61
    N, N, N, N, and_jump, or_jump, jump_always, jump_if_false,                         // 64
    N, push_argument_op, message_argument_op, message_address_op, push_string_argument,  // 72
    save_argument_count, restore_argument_count, hi_word,                              // 77
    low_word, random_below, mod_integer, overstrike_string, matches_pattern,           // 80
    contains_string, key_physical_of, key_logical_of,                                  // 85
    N, N, N, N, N, N, N, N, N, N, N,                                                   // 88-98
};
#undef N

// ---- inline operands ----

void code_fault() {
  set_error(50);
  set_error_detail(long_to_text(machine.word).c_str());
  abort_expression();
}

void invalid_code(uint16_t word) {
  machine.word = word;
  code_fault();
}

int read_inline(void* out, uint32_t n) {
  if (!code_has(n)) {
    code_fault();
    return 0;
  }
  std::memcpy(out, machine.code, n);
  machine.code += n;
  return 1;
}

int read_inline_word(uint16_t* word) {
  uint8_t b[2];
  if (!read_inline(b, 2)) return 0;
  *word = uint16_t(b[0] | (b[1] << 8));
  return 1;
}

const uint8_t* inline_bytes(uint32_t n) {
  if (!code_has(n)) {
    code_fault();
    return nullptr;
  }
  const uint8_t* p = machine.code;
  machine.code += n;
  return p;
}

uint32_t code_offset() {
  const uint8_t* base = region_base(machine.region);
  return base ? uint32_t(machine.code - base) : 0;
}

void jump_from(uint32_t from, uint16_t distance) {
  uint64_t target = uint64_t(from) + 2 * uint64_t(distance);
  uint8_t* base = region_base(machine.region);
  if (!base || target + 2 > machine.limit) {
    code_fault();
    return;
  }
  machine.code = base + target;
}

int stopped_after_call() {
  if (!interp.stop) return 0;
  abort_expression();
  return 1;
}

// ---- running ----

void abort_expression() {
  machine.code = zero_word;
  machine.region = REGION_NONE;
  evalstk.aborted = 1;
  empty_accumulator();
}

void eval_expression(const uint8_t* code) {
  if (plat::stack_room() < EXPRESSION_STACK_MARGIN) {
    stack_exhausted();
    return;
  }
  // Step 1: the outer expression's code pointer (registered, so that it follows its block
  // when the block moves), string depth and entry top.
  if (expression_depth == 0) nested_runs = 0;
  else if (++nested_runs > NESTED_RUN_LIMIT) {
    stack_exhausted();
    return;
  }
  ++expression_depth;
  bool nested = machine.code != nullptr;
  MACHINE_T outer = machine;
  uint32_t outer_entry = evalstk.entry_top;
  uint16_t outer_depth = evalstk.string_depth;
  uint8_t outer_aborted = evalstk.aborted;
  if (nested) pointer_registry_add(reinterpret_cast<void**>(&outer.code));
  evalstk.string_depth = 0;
  evalstk.aborted = 0;

  uint32_t offset = 0, limit = 0;
  CODE_REGION region = locate_code(code, &offset, &limit);
  // Step 2: room first; the block may move, so the code is found again by its offset.
  if (ensure_eval_stack(0)) {
    set_error(57);
  } else {
    uint32_t entry = evalstk.top;
    evalstk.entry_top = entry;
    machine.region = region;
    machine.limit = limit;
    machine.word = 0;
    uint8_t* base = region_base(region);
    machine.code = base ? base + offset : zero_word;
    // Step 3.
    if (region == REGION_NONE) code_fault();
    else run_code();
    if (evalstk.aborted) empty_accumulator();
    // Step 4.
    if (evalstk.top != entry && !error_pending() && !interp.stop) {
      set_error(50);
      set_error_detail("STACK");
    }
    evalstk.top = entry;
  }
  // Step 5.
  if (nested) pointer_registry_remove(reinterpret_cast<void**>(&outer.code));
  machine = outer;
  evalstk.entry_top = outer_entry;
  evalstk.string_depth = outer_depth;
  evalstk.aborted = outer_aborted;
  --expression_depth;
}

CALL_LEVEL_T begin_call_from_expression() {
  CALL_LEVEL_T level = {expression_depth, nested_runs, in_expression};
  expression_depth = 0;
  in_expression = 1;
  return level;
}

void end_call_from_expression(const CALL_LEVEL_T& level) {
  expression_depth = level.depth;
  nested_runs = level.runs;
  in_expression = level.in_expression;
}

int run_stored_expression(uint32_t offset) {
  const uint8_t* code = prog.data && offset < data_area_bytes() ? prog.data + offset : nullptr;
  eval_expression(code);
  return acc.type;
}

void install_expression_hooks() {
  runtime_hooks.init_eval_stack = init_eval_stack;
  runtime_hooks.run_stored_expression = run_stored_expression;
  runtime_hooks.compile_and_run = compile_and_run;
}

}  // namespace qx
