// The command loop over an instruction array in memory: the conditions, GOSUB and RETURN with
// the return stack's edges, the counters and their limits, options, STOP and CHAIN.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "runtime/cmdloop.h"
#include "runtime/interp.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::INSTRUCTION_T;
using test::operand;

class CmdLoop : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
  void TearDown() override { test::free_code(); }
};

test::OPERAND_BYTES_T imm(int16_t v) { return operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(v)); }
test::OPERAND_BYTES_T var(uint16_t v) { return operand(SC_VARIABLE, VT_INTEGER, v); }

enum : uint16_t { STOP = 64, GOTO = 65, GOSUB = 66, RETURN = 67, CHAIN = 69, ERROR = 71,
                  SETOPT = 74, CLROPT = 75, MOVE_I = 130, INC = 131, DEC = 135 };

// One instruction with conditions moves 1 into variable 5 when they hold.
TEST_F(CmdLoop, Conditions) {
  const struct { uint8_t c[3]; int on[3]; bool runs; } cases[] = {
      {{0, 5, 6}, {-1, -1, -1}, true},     // a 0 byte ends the testing: 5 and 6 are off
      {{5, 0, 6}, {5, -1, -1}, true},
      {{5, 0, 6}, {-1, -1, -1}, false},
      {{0x80, 0, 0}, {-1, -1, -1}, true},  // indicator 0 off
      {{0x80, 0, 0}, {0, -1, -1}, false},
      {{5, 0x86, 7}, {5, 7, -1}, true},
      {{5, 0x86, 7}, {5, 6, 7}, false},
      {{5, 0x86, 7}, {5, -1, -1}, false},
  };
  for (const auto& k : cases) {
    test::reset_interpreter();
    for (int i : k.on)
      if (i >= 0) indicator[i] = 1;
    INSTRUCTION_T move{MOVE_I, imm(1), var(5), {k.c[0], k.c[1], k.c[2]}};
    test::install_code({move, {STOP}});
    run_commands();
    EXPECT_EQ(intvar[5], k.runs ? 1 : 0) << int(k.c[0]) << " " << int(k.c[1]) << " " << int(k.c[2]);
  }
}

// 18 nested GOSUBs work; the 19th pushes and raises 97; past it (or with a depth whose slot
// lies outside the variables) nothing is written.
TEST_F(CmdLoop, ReturnStackDepth) {
  test::install_code({{GOSUB, imm(1)}});
  for (int i = 1; i <= 18; ++i) {
    cmdregs.pc = 1;
    fetch_command();
    unpack_command();
    dispatch_command();
    ASSERT_FALSE(error_pending()) << i;
  }
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 18);
  EXPECT_EQ(intvar[78], 2);
  cmdregs.pc = 1;
  fetch_command();
  unpack_command();
  dispatch_command();
  EXPECT_EQ(error_number(), 97);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 19);
  EXPECT_EQ(intvar[79], 2);
  clear_error();
  intvar[80] = 1234;
  dispatch_command();
  EXPECT_EQ(error_number(), 97);
  EXPECT_EQ(intvar[80], 1234);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 19);
  clear_error();
  intvar[IV_RETURN_DEPTH] = -100;  // slot -39
  dispatch_command();
  EXPECT_EQ(error_number(), 97);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], -100);
  clear_error();
  intvar[IV_RETURN_DEPTH] = INT_MAX;
  dispatch_command();
  EXPECT_EQ(error_number(), 97);
}

// RETURN pops one entry, to its label when operand 1 is one; at depth d it clears the
// key-label depth and the handler depth that equal d; below the stack it keeps the arithmetic
// of variable 60 + d; outside the variables it is error 97 and changes nothing.
TEST_F(CmdLoop, Return) {
  test::install_code({{GOSUB, imm(4)}, {MOVE_I, imm(7), var(5)}, {STOP},
                      {RETURN}});
  run_commands();
  EXPECT_EQ(intvar[5], 7);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 0);
  EXPECT_EQ(intvar[IV_GOSUB_ORIGIN], 1);

  test::install_code({{GOSUB, imm(4)}, {MOVE_I, imm(7), var(5)}, {STOP},
                      {RETURN, imm(3)}});
  intvar[5] = 0;
  intvar[IV_KEY_LABEL_DEPTH] = 1;
  interp.handler_depth = 1;
  run_commands();
  EXPECT_EQ(intvar[5], 0);  // went to 3 instead
  EXPECT_EQ(intvar[IV_KEY_LABEL_DEPTH], 0);
  EXPECT_EQ(interp.handler_depth, 0);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 0);

  // Depth 0: the counter comes from variable 60 itself, the depth becomes -1; then 59.
  test::install_code({{RETURN}});
  intvar[59] = 1;
  fetch_command();
  unpack_command();
  dispatch_command();
  EXPECT_EQ(cmdregs.pc, 0);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], -1);
  dispatch_command();
  EXPECT_EQ(cmdregs.pc, 1);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], -2);
  intvar[IV_RETURN_DEPTH] = 400;
  cmdregs.pc = 9;
  dispatch_command();
  EXPECT_EQ(error_number(), 97);
  EXPECT_EQ(cmdregs.pc, 9);
  EXPECT_EQ(intvar[IV_RETURN_DEPTH], 400);
}

// Counters: indicator 122 once the counter passes the limit (equal is not past); 32-bit
// wrap; a value word above 383 is error 91 and changes nothing.
TEST_F(CmdLoop, CounterLimits) {
  const struct { uint16_t command; uint16_t v; int32_t start; int16_t limit; int32_t after; int ind; int error; } cases[] = {
      {INC, 200, 4, 5, 5, 0, 0},        {INC, 200, 5, 5, 6, 1, 0},
      {DEC, 200, 6, 5, 5, 0, 0},        {DEC, 200, 5, 5, 4, 1, 0},
      {INC, 383, INT_MAX, 0, INT_MIN, 0, 0}, {DEC, 383, INT_MIN, 0, INT_MAX, 0, 0},
      {INC, 384, 0, 0, 0, 7, 91},       {INC, 0x9000, 0, 0, 0, 7, 91},
  };
  for (const auto& k : cases) {
    test::reset_interpreter();
    if (k.v < INT_VARIABLES) intvar[k.v] = k.start;
    indicator[IND_COUNTER] = 7;
    display.current_page = 1;  // a trapped error stays on the bottom line, without a pause
    test::install_code({{k.command, var(k.v), imm(k.limit)}, {STOP}});
    run_commands();
    if (k.v < INT_VARIABLES) {
      EXPECT_EQ(intvar[k.v], k.after) << k.v;
    }
    EXPECT_EQ(indicator[IND_COUNTER], k.ind) << k.v << " from " << k.start;
    EXPECT_EQ(intvar[IV_ERROR_NUMBER], k.error);
  }
}

// Options 74 and 75 touch one bit, 31 included; STOP clears the chain options only outside a
// nested run; CHAIN replaces the command line (cut to 127) and ORs its options.
TEST_F(CmdLoop, OptionsStopAndChain) {
  interp.option_word = 0x00FF0000;
  test::install_code({{SETOPT, imm(31)}, {CLROPT, imm(16)}, {SETOPT, imm(33)}, {STOP}});
  run_commands();
  EXPECT_EQ(interp.option_word, 0x80FE0002u);

  interp.chain_options = 5;
  test::install_code({{STOP}});
  interp.nesting_depth = 1;
  run_commands();
  EXPECT_EQ(interp.chain_options, 5);
  interp.nesting_depth = 0;
  test::install_code({{STOP}});
  run_commands();
  EXPECT_EQ(interp.chain_options, 0);

  test::MEMORY_PROGRAM_T p;
  std::string line(200, 'w');
  line.replace(0, 6, "NEXT 1");
  uint16_t text = p.add_string(255, line.substr(0, 200));
  p.install();
  interp.chain_options = 1;
  test::install_code({{CHAIN, operand(SC_DATA_STRING, VT_STRING, text), imm(4)}, {MOVE_I, imm(1), var(5)}});
  run_commands();
  EXPECT_EQ(std::string(command_line), line.substr(0, 127));
  EXPECT_EQ(interp.chain_options, 5);
  EXPECT_EQ(intvar[5], 0);
  EXPECT_EQ(cmdregs.command, CHAIN);
}

// A counter past the last instruction, or below 0, ends the loop at the next fetch.
TEST_F(CmdLoop, EndOfCode) {
  test::install_code({{GOTO, imm(50)}, {MOVE_I, imm(1), var(5)}});
  run_commands();
  EXPECT_EQ(interp.stop, 1);
  EXPECT_EQ(intvar[5], 0);
  EXPECT_EQ(cmdregs.current, 50);
  test::install_code({{GOTO, imm(-1)}});
  run_commands();
  EXPECT_EQ(cmdregs.current, -1);
  EXPECT_FALSE(error_pending());
}

}  // namespace
}  // namespace qx
