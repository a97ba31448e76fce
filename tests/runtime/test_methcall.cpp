// Method calls and user functions over code in memory, with a method-return command standing
// in for the object group's: the result, the caller's registers, altstr and the evaluation
// stack kept around a call from an expression (also when the method lowers the maximum string
// length, and with no room left: error 57, nothing runs), variable 88, the error-label modes,
// and a STOP inside. Also the nested run refused while records are locked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/lock.h"
#include "lib/memalloc.h"
#include "runtime/argstack.h"
#include "runtime/cmdloop.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/methcall.h"
#include "runtime/nestrun.h"
#include "tests/runtime/support/exprfix.h"

namespace qx {
namespace {

using test::INSTRUCTION_T;
using test::operand;

constexpr uint16_t METHOD_RETURN = 1104;
constexpr uint16_t SET_MAX_LENGTH = 590;

// The object group's method return: the stop flag 2 ends the method's command loop.
void fake_object_group() {
  if (cmdregs.command == METHOD_RETURN) interp.stop = 2;
}

// The string group's new maximum length: the buffers shrink to 301 bytes.
void fake_string_group() {
  if (cmdregs.command != SET_MAX_LENGTH) return;
  valstr = static_cast<char*>(mem_realloc(valstr, 301));
  altstr = static_cast<char*>(mem_realloc(altstr, 301));
  acc_string_size = 301;
  max_string_length = 300;
  valstr[std::min<size_t>(valstr_length, 300)] = altstr[std::min<size_t>(altstr_length, 300)] = '\0';
}

void set_buffers(uint32_t size) {
  valstr = static_cast<char*>(mem_realloc(valstr, size));
  altstr = static_cast<char*>(mem_realloc(altstr, size));
  acc_string_size = size;
  max_string_length = uint16_t(size - 1);
}

INSTRUCTION_T command(uint16_t word, test::OPERAND_BYTES_T a = {}, test::OPERAND_BYTES_T b = {}) {
  INSTRUCTION_T i;
  i.command = word;
  i.op1 = a;
  i.op2 = b;
  return i;
}
test::OPERAND_BYTES_T imm(int v) { return operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(v)); }
test::OPERAND_BYTES_T var(int v) { return operand(SC_VARIABLE, VT_INTEGER, uint16_t(v)); }

// The method at 1: a string comparison that loads operand 1 into altstr, then the method
// return with 77; the method at 4 lowers the maximum string length first; at 7 a STOP; at 9
// an error.
const INSTRUCTION_T kCompareIntoAltstr = command(0x4000 | (50 << 6) | 8, imm(1), imm(2));

class MethodCall : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_expressions();
    set_buffers(32768);
    command_groups[17] = fake_object_group;
    command_groups[9] = fake_string_group;
    test::install_code({
        kCompareIntoAltstr, command(131, var(200), imm(0)), command(METHOD_RETURN, imm(77)),
        command(SET_MAX_LENGTH), command(METHOD_RETURN, imm(5)), command(0),
        command(64), command(0),
        command(71, imm(300), imm(0)), command(131, var(201), imm(0)),
        command(METHOD_RETURN, imm(1)),
    });
    // The caller: instruction 6, about to go on with 7.
    cmdregs.current = 6;
    cmdregs.pc = 7;
    cmdregs.command = 1105;
    cmdregs.op1[0] = 0x11;
    cmdregs.op2[2] = 0x22;
    intvar[88] = 900;
  }
  void TearDown() override {
    command_groups[17] = nullptr;
    command_groups[9] = nullptr;
    set_buffers(ACC_STRING_SIZE);
    in_expression = 0;
    test::free_code();
    prog = PROGRAM_T{};
  }
  void expect_caller_registers() {
    EXPECT_EQ(cmdregs.current, 6);
    EXPECT_EQ(cmdregs.pc, 7);
    EXPECT_EQ(cmdregs.command, 1105);
    EXPECT_EQ(cmdregs.op1[0], 0x11);
    EXPECT_EQ(cmdregs.op2[2], 0x22);
    EXPECT_EQ(intvar[88], 900);
    EXPECT_EQ(arg_top, 0);  // the call's frame is closed
  }
};

TEST_F(MethodCall, FromAnExpressionAltstrAndTheStackComeBack) {
  const std::string long_text(32767, 'q');
  std::memcpy(altstr, long_text.data(), long_text.size() + 1);
  altstr_length = uint16_t(long_text.size());
  acc.integer2 = 4444;
  in_expression = 1;
  const uint32_t top = evalstk.top;
  call_method(500, 1);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(acc.type, VT_INTEGER);
  EXPECT_EQ(acc.integer, 77);  // the method return's operand 1
  EXPECT_EQ(intvar[200], 1);
  EXPECT_EQ(std::string(altstr, altstr_length), long_text);
  EXPECT_EQ(acc.integer2, 4444);
  EXPECT_EQ(evalstk.top, top);
  EXPECT_EQ(in_expression, 0);
  EXPECT_EQ(interp.stop, 0);
  expect_caller_registers();
}

TEST_F(MethodCall, AMethodThatLowersTheMaximumCutsTheSavedAltstr) {
  std::string text(2000, 'z');
  std::memcpy(altstr, text.data(), text.size() + 1);
  altstr_length = uint16_t(text.size());
  in_expression = 1;
  const uint32_t top = evalstk.top;
  call_method(0, -4);  // the absolute value of the label
  EXPECT_EQ(acc.integer, 5);
  EXPECT_EQ(altstr_length, 300);
  EXPECT_EQ(std::string(altstr), std::string(300, 'z'));
  EXPECT_EQ(evalstk.top, top);
}

TEST_F(MethodCall, NoRoomOnTheEvaluationStackRunsNothing) {
  std::memset(altstr, 'r', 32767);
  altstr[32767] = '\0';
  altstr_length = 32767;
  in_expression = 1;
  eval_stack_reserve(40000);
  const uint32_t top = evalstk.top;
  call_method(500, 1);
  EXPECT_EQ(error_number(), 57);
  EXPECT_EQ(intvar[200], 0);
  EXPECT_EQ(evalstk.top, top);
  expect_caller_registers();
}

// Outside an expression only the registers come back; variable 101 picks the error label
// during the call, and a STOP ends the caller too.
TEST_F(MethodCall, ErrorLabelModesAndStop) {
  intvar[IV_ERROR_LABEL] = 8;  // a label that would run as a subroutine
  intvar[IV_ERROR_LABEL_MODE] = 1;
  call_method(0, 9);
  EXPECT_EQ(err_state.number, 300);  // only indicator 127: the error stays pending
  EXPECT_EQ(indicator[IND_ERROR_TRAPPED], 1);
  EXPECT_EQ(intvar[201], 1);
  EXPECT_EQ(intvar[IV_ERROR_LABEL], 8);
  EXPECT_EQ(intvar[IV_ERROR_LABEL_MODE], 1);
  expect_caller_registers();

  clear_error();
  indicator[IND_ERROR_TRAPPED] = 0;
  EXPECT_EQ(call_user_function(7), 0);  // STOP: no result, the stop flag stays for the caller
  EXPECT_EQ(interp.stop, 1);
  call_method(0, 1);                    // nothing runs while the run stops
  EXPECT_EQ(intvar[200], 0);
}

TEST_F(MethodCall, UserFunctionResults) {
  EXPECT_EQ(call_user_function(1), 77);
  EXPECT_EQ(intvar[88], 900);  // no message: variable 88 is left alone
  set_valstr_text("text");
  acc.type = VT_STRING;
  test::install_code({command(METHOD_RETURN, operand(SC_NONE, VT_STRING, 0))});
  EXPECT_EQ(call_user_function(1), reinterpret_cast<intptr_t>(valstr));
  EXPECT_EQ(acc.type, VT_STRING);
}

TEST(NestedRun, RefusedWhileRecordsAreLocked) {
  test::reset_interpreter();
  lock_all_count = 1;
  intvar[200] = 5;
  run_subprogram("X", 0);
  EXPECT_EQ(error_number(), 24);
  EXPECT_EQ(interp.nesting_depth, 0);
  EXPECT_EQ(intvar[200], 5);
  lock_all_count = 0;
  clear_error();
}

}  // namespace
}  // namespace qx
