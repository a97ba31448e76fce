// The evaluation stack: growth while compiled code on it runs, strings of the largest
// maximum length spilled until the stack is full, the reserve of method calls, and code that
// the builder's checks would refuse (jumps and operands outside the code, pops below the
// entry, strings at depth 0, a stored expression that runs itself): an error, never a crash.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "tests/runtime/support/exprfix.h"
#include "tools/vrx/vrxcode.h"

namespace qx {
namespace {

class EvalStack : public ::testing::Test {
 protected:
  test::MEMORY_PROGRAM_T program;
  void SetUp() override { test::reset_expressions(); }
  void TearDown() override {
    prog = PROGRAM_T{};
    max_string_length = MAX_STRING_DEFAULT;
  }

  // A fresh block of the smallest size.
  void small_stack() {
    mem_free(&evalstk.base);
    evalstk.size = 0;
    init_eval_stack();
    ASSERT_EQ(evalstk.size, EVAL_STACK_MIN);
  }

  int run(const vrx::Expr& e) {
    clear_error();
    return test::run_code(program, e);
  }
};

// Text compiled onto the stack spills strings while it runs; the block grows under the
// running code, which the pointer registry moves with it.
TEST_F(EvalStack, CodeOnTheStackKeepsRunningWhenTheBlockGrows) {
  small_stack();
  std::string text = "'x'";
  std::string want = "x";
  for (char c = 'a'; c <= 'f'; ++c) {
    text = "REPEAT('" + std::string(1, c) + "', 1000) + (" + text + ")";
    want = std::string(1000, c) + want;
  }
  text_to_value(text.c_str(), VT_STRING);
  EXPECT_FALSE(error_pending()) << err_state.number << " " << err_state.detail;
  EXPECT_EQ(std::string(valstr, valstr_length), want.substr(want.size() - 2047));
  EXPECT_GT(evalstk.size, EVAL_STACK_MIN);
  EXPECT_EQ(evalstk.top, 0u);
}

// Strings of 32767 characters: one spilled fits, the next one does not: error 57, and
// nothing is written past the block.
TEST_F(EvalStack, LongestStringsSpillUntilTheStackIsFull) {
  uint32_t old_size = acc_string_size;
  char* old_valstr = valstr;
  char* old_altstr = altstr;
  ASSERT_TRUE(mem_alloc(&valstr, 32768));
  ASSERT_TRUE(mem_alloc(&altstr, 32768));
  acc_string_size = 32768;
  max_string_length = 32767;
  small_stack();
  std::string big(32767, 'q');
  vrx::Expr e;
  e.lit_string(big);
  e.lit_string(big);  // the first spilled
  e.lit_string(big);  // the second: no room
  e.lit_string("tail");
  e.group(8, 0);
  e.group(8, 0);
  e.group(8, 0);
  e.group(31, 0);
  e.end();
  run(e);
  EXPECT_EQ(error_number(), 57);
  EXPECT_EQ(evalstk.size, EVAL_STACK_MAX);
  EXPECT_EQ(acc.type, VT_STRING);
  EXPECT_EQ(evalstk.top, 0u);
  // One spill, then a two-string operation: the whole right string and a cut left one.
  vrx::Expr two;
  two.lit_string(big);
  two.lit_string("tail");
  two.group(8, 0);
  two.group(31, 0);
  two.end();
  run(two);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(std::string(valstr, valstr_length), std::string(32763, 'q') + "tail");
  mem_free(&valstr);
  mem_free(&altstr);
  valstr = old_valstr;
  altstr = old_altstr;
  acc_string_size = old_size;
}

// Method calls keep their state on the stack; the reserve refuses what does not fit.
TEST_F(EvalStack, ReserveAndSlots) {
  evalstk.top = 8;
  EXPECT_EQ(eval_stack_reserve(10), 2);
  EXPECT_EQ(evalstk.top, 20u);
  uint8_t* slot = eval_stack_slot(2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot, evalstk.base + 8);
  EXPECT_EQ(eval_stack_slot(-1), nullptr);
  EXPECT_EQ(eval_stack_slot(EVAL_STACK_MAX), nullptr);
  eval_stack_set_depth(2);
  EXPECT_EQ(evalstk.top, 8u);
  EXPECT_EQ(eval_stack_reserve(70000), 2);
  EXPECT_EQ(error_number(), 57);
  EXPECT_EQ(evalstk.top, 8u);
  evalstk.top = 0;
}

// Code that the builder's checks refuse: each ends the expression with an error, the stack
// back at its entry top.
TEST_F(EvalStack, RefusedCodeEndsWithAnError) {
  auto jump_out = [] {
    vrx::Expr e;
    e.lit_integer(1);
    e.word(70 + 224);
    e.word(0x7000);  // far beyond the code
    e.group(31, 3);
    e.end();
    return e;
  };
  auto literal_past_the_end = [] {
    vrx::Expr e;
    e.word(8);      // a string literal
    e.word(60000);  // of 60000 bytes
    return e;
  };
  auto number_past_the_end = [] {
    vrx::Expr e;
    e.word(9);  // a number literal without its 12 bytes
    e.word(1);
    return e;
  };
  auto pop_below_the_entry = [] {
    vrx::Expr e;
    e.lit_integer(1);
    e.group(8, 3);  // needs two integers
    e.group(31, 3);
    e.end();
    return e;
  };
  auto string_at_depth_0 = [] {
    vrx::Expr e;
    e.single(42);  // UPPERCASE without a string
    e.group(31, 0);
    e.end();
    return e;
  };
  auto two_strings_at_depth_1 = [] {
    vrx::Expr e;
    e.lit_integer(1);
    e.lit_integer(2);
    e.lit_string("a");
    e.group(19, 0);  // an EQ of strings with one string and integers below
    e.group(31, 3);
    e.end();
    return e;
  };
  auto output_without_string = [] {
    vrx::Expr e;
    e.lit_integer(1);
    e.group(31, 0);
    e.end();
    return e;
  };
  auto no_end_word = [] {
    vrx::Expr e;
    e.lit_integer(1);
    e.group(31, 3);
    return e;  // the data area ends here
  };
  const struct { const char* name; std::function<vrx::Expr()> code; const char* detail; } cases[] = {
      {"jump out of the code", jump_out, "294"},
      {"string literal past the end", literal_past_the_end, "8"},
      {"number literal past the end", number_past_the_end, "9"},
      {"pop below the entry", pop_below_the_entry, "STACK"},
      {"string operation at depth 0", string_at_depth_0, "STACK"},
      {"two strings at depth 1", two_strings_at_depth_1, "STACK"},
      {"output without a string", output_without_string, "STACK"},
      {"no end word", no_end_word, "251"},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    run(k.code());
    EXPECT_EQ(error_number(), 50) << k.name;
    EXPECT_STREQ(err_state.detail, k.detail) << k.name;
    EXPECT_EQ(evalstk.top, 0u) << k.name;
    EXPECT_EQ(evalstk.string_depth, 0) << k.name;
  }
}

// A stored expression that runs itself ends with the stack error when the machine stack
// runs short, and the program stops.
TEST_F(EvalStack, StoredExpressionRunningItself) {
  size_t at = program.data.size();
  vrx::Expr e;
  e.stored(3, uint16_t(at));
  e.group(31, 3);
  e.end();
  run(e);
  EXPECT_EQ(error_number(), 89);
  EXPECT_EQ(interp.stop, 1);
  EXPECT_EQ(evalstk.top, 0u);
  EXPECT_EQ(machine.code, nullptr);
}

// Stored expressions that each run the next one twice would take 2^40 runs: the count of
// nested runs is bounded, and the program stops as it does for runaway recursion.
TEST_F(EvalStack, StoredExpressionsThatFanOut) {
  const int levels = 40;
  std::vector<size_t> at(levels + 1);
  std::vector<std::vector<uint8_t>> code(levels + 1);
  size_t place = program.data.size() + 64;
  // Each level's code has the same size (4 words), so the places are known in advance.
  for (int i = 0; i <= levels; ++i) at[i] = place + size_t(i) * 14;
  program.data.resize(at[levels] + 14, 0);
  for (int i = 0; i <= levels; ++i) {
    vrx::Expr e;
    if (i == levels) {
      e.lit_integer(1);
      e.group(31, 3);
      e.end();
      e.word(0);  // after the end word, to keep the size
      e.word(0);
    } else {
      e.stored(3, uint16_t(at[i + 1]));
      e.stored(3, uint16_t(at[i + 1]));
      e.group(8, 3);
      e.group(31, 3);
      e.end();
    }
    std::vector<uint8_t> b = e.bytes();
    ASSERT_EQ(b.size(), 14u);
    std::copy(b.begin(), b.end(), program.data.begin() + long(at[i]));
  }
  vrx::Expr top;
  top.stored(3, uint16_t(at[0]));
  top.group(31, 3);
  top.end();
  run(top);
  EXPECT_EQ(error_number(), 89);
  EXPECT_EQ(interp.stop, 1);
  EXPECT_EQ(evalstk.top, 0u);
  // Six levels are 63 nested runs: well within the bound.
  test::reset_expressions();
  clear_error();
  vrx::Expr six;
  six.stored(3, uint16_t(at[levels - 6]));
  six.group(31, 3);
  six.end();
  run(six);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(acc.integer, 64);
}

// A data-area string that converts itself: compiled and run again at each conversion, until
// the evaluation stack or the machine stack has no room left.
TEST_F(EvalStack, StringConvertingItself) {
  uint16_t o = program.add_string(40, "");
  std::string text = "INTEGER(|VS" + std::to_string(o) + ")";
  program.data[o - 1] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), program.data.begin() + o);
  program.install();
  text_to_value(text.c_str(), VT_INTEGER);
  EXPECT_TRUE(error_number() == 57 || error_number() == 89) << error_number();
  EXPECT_EQ(evalstk.top, 0u);
  EXPECT_EQ(machine.code, nullptr);
}

}  // namespace
}  // namespace qx
