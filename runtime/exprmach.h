// Inside the expression machine: the handler type and the handlers of the opcode table, the
// readers of inline operands (checked against the code's block), and the moves between the
// accumulator and the stack that the handler files share.
#pragma once
#include <cstdint>

namespace qx {

// A handler of the opcode table; `word` is the code word being run (its column is word & 7).
using EXPR_HANDLER = void (*)(uint16_t word);

constexpr int OPCODE_TABLE_SIZE = 323;
extern const EXPR_HANDLER opcode_table[OPCODE_TABLE_SIZE];

inline int column_of(uint16_t word) { return word & 7; }
inline int group_of(uint16_t word) { return word >> 3; }

// Error 50 with the code word being run in decimal as detail; the expression ends.
void code_fault();

// Copies the next n inline bytes of the code into `out` and moves past them; 0 after
// code_fault when they would leave the code's block.
int read_inline(void* out, uint32_t n);
// The next inline word.
int read_inline_word(uint16_t* word);
// The address of the next n inline bytes, moving past them (null after code_fault). Valid
// only until the evaluation stack next grows (code may live on it): copy before any push.
const uint8_t* inline_bytes(uint32_t n);
// Moves the code pointer from the jump word just read (at `from`, a byte offset of the code's
// block) forward by `distance` words; code_fault when that leaves the block.
void jump_from(uint32_t from, uint16_t distance);
// The byte offset of the code pointer in its block.
uint32_t code_offset();

// The value of type `type` on top (a string: valstr) into the accumulator's register for the
// type, popped; the accumulator's type becomes `type` (4 and 7 read as integers).
void pop_to_accumulator(int type);
// The accumulator's register for `type` pushed (a string stays in valstr, already counted).
void push_accumulator(int type);
// 1 when a string is on the machine; else error 50 "STACK" and the expression ends.
int string_on_top();
// Checks the stop flag after a load or a call: when set, abort_expression and 1.
int stopped_after_call();

// ---- the handlers, by file ----

void invalid_code(uint16_t word);

// Loads (groups 1-7).
void lit_string(uint16_t), lit_number(uint16_t), lit_integer(uint16_t), lit_real(uint16_t);
void field_text(uint16_t), field_number(uint16_t);
void message_send(uint16_t), user_function(uint16_t), operand_load(uint16_t);
void var_string(uint16_t), var_number(uint16_t), var_integer(uint16_t), var_real(uint16_t);
void var_indicator(uint16_t), stored_expression(uint16_t);

// Arithmetic, logic, comparisons and rounding (groups 8-23, 29).
void add_number(uint16_t), add_integer(uint16_t), add_real(uint16_t);
void sub_number(uint16_t), sub_integer(uint16_t), sub_real(uint16_t);
void mul_number(uint16_t), mul_integer(uint16_t), mul_real(uint16_t);
void div_string(uint16_t), div_number(uint16_t), div_integer(uint16_t), div_real(uint16_t);
void iand_integer(uint16_t), and_indicator(uint16_t), ior_integer(uint16_t), or_indicator(uint16_t);
void min_number(uint16_t), min_integer(uint16_t), min_real(uint16_t);
void max_number(uint16_t), max_integer(uint16_t), max_real(uint16_t);
void neg_number(uint16_t), neg_integer(uint16_t), neg_real(uint16_t), not_indicator(uint16_t);
void compare_string(uint16_t), compare_number(uint16_t), compare_integer(uint16_t);
void compare_real(uint16_t);
void abs_number(uint16_t), abs_integer(uint16_t), abs_real(uint16_t), round_real(uint16_t);

// Conversions, LENGTH and OUTPUT (groups 24-28, 30, 31).
void convert_column(uint16_t), length_string(uint16_t), output_column(uint16_t);

// Strings (groups 8-10 and 16 column 0; operations 42-62, 83-85).
void concat_string(uint16_t), join_trimmed(uint16_t), join_blank(uint16_t);
void rtrim_string(uint16_t);
void upper_string(uint16_t), lower_string(uint16_t), trim_string(uint16_t);
void ascii_code(uint16_t), character_string(uint16_t), position_in(uint16_t);
void left_string(uint16_t), right_string(uint16_t), pad_string(uint16_t), mid_string(uint16_t);
void eval_string(uint16_t), repeat_string(uint16_t), replace_first(uint16_t);
void replace_every(uint16_t), insert_string(uint16_t), remove_string(uint16_t);
void ltrim_string(uint16_t), center_string(uint16_t), overstrike_string(uint16_t);
void matches_pattern(uint16_t), contains_string(uint16_t);

// Mathematical and integer functions (operations 32-41, 47, 79-82, 86, 87).
void log_real(uint16_t), exp_real(uint16_t), sin_real(uint16_t), asin_real(uint16_t);
void cos_real(uint16_t), acos_real(uint16_t), tan_real(uint16_t), atan_real(uint16_t);
void sqrt_real(uint16_t), power_real(uint16_t), not_integer(uint16_t);
void hi_word(uint16_t), low_word(uint16_t), random_below(uint16_t), mod_integer(uint16_t);
void key_physical_of(uint16_t), key_logical_of(uint16_t);

// Jumps and the arguments of sends (operations 68-71, 73-78).
void and_jump(uint16_t), or_jump(uint16_t), jump_always(uint16_t), jump_if_false(uint16_t);
void push_argument_op(uint16_t), message_argument_op(uint16_t);
void message_address_op(uint16_t), push_string_argument(uint16_t);
void save_argument_count(uint16_t), restore_argument_count(uint16_t);

// The message-argument register's copy of a value passed by address (operation 75): taken
// by the next send, which frees it after the send returns.
extern void* message_argument_copy;
// The value type of the copy message_argument addresses; -1 while it holds an integer.
extern int message_argument_type;

}  // namespace qx
