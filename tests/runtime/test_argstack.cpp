// The argument stack: pushes with heap copies, call frames and their slots through storage
// class 14 (direct and indirect), error 57 for slots outside the frame or the stack, stores
// that reuse or replace a copy, and growth past the first 128 slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "runtime/argstack.h"
#include "runtime/interp.h"
#include "runtime/operand.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;
using test::valstr_text;

class ArgStack : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
};

void push_text(const std::string& s) {
  set_valstr(s.data(), s.size());
  acc.type = VT_STRING;
  push_argument();
}

void push_int(int32_t v) {
  acc.integer = v;
  acc.type = VT_INTEGER;
  push_argument();
}

std::string slot_text(int16_t v, bool indirect = false) {
  load_operand_as(operand(SC_ARG_SLOT, VT_STRING, uint16_t(v), indirect).p(), VT_STRING);
  return valstr_text();
}

int32_t slot_int(int16_t v, bool indirect = false) {
  load_operand_as(operand(SC_ARG_SLOT, VT_INTEGER, uint16_t(v), indirect).p(), VT_INTEGER);
  return acc.integer;
}

// Arguments pushed first to last: v = -2 is the last pushed, -(count + 1) the first; the
// locals follow the frame as empty strings; beyond them and the arguments lies error 57.
TEST_F(ArgStack, FrameSlots) {
  push_text("first");
  push_int(42);
  push_text("");
  uint8_t n[12];
  number_from_text("1.25", n);
  std::memcpy(acc.number, n, 12);
  acc.type = VT_NUMBER;
  push_argument();
  EXPECT_EQ(arg_count, 4);
  push_frame(2);
  EXPECT_EQ(arg_count, 0);
  EXPECT_EQ(arg_top, 8);
  EXPECT_EQ(arg_frame_base, 6);

  EXPECT_EQ(slot_text(-2), "1.25");
  EXPECT_EQ(slot_text(-3), "");
  EXPECT_EQ(slot_int(-4), 42);
  EXPECT_EQ(slot_text(-5), "first");
  EXPECT_EQ(slot_text(1), "");
  EXPECT_EQ(slot_text(2), "");
  EXPECT_EQ(slot_int(0), 4);  // the count itself
  EXPECT_FALSE(error_pending());

  const int16_t outside[] = {-6, 3, -100, 200};
  for (int16_t v : outside) {
    clear_error();
    acc.integer = 7;
    EXPECT_EQ(slot_int(v), 0) << v;
    EXPECT_EQ(error_number(), 57) << v;
  }
  // Stores into the count and the saved frame base are refused; so is one outside.
  const int16_t refused[] = {0, -1, -6, 3};
  for (int16_t v : refused) {
    clear_error();
    acc.integer = 5;
    store_operand(operand(SC_ARG_SLOT, VT_INTEGER, uint16_t(v)).p(), VT_INTEGER);
    EXPECT_EQ(error_number(), 57) << v;
  }
  clear_error();
  EXPECT_EQ(slot_int(0), 4);

  // A local takes an integer, then a string, then a longer string (new copy), then a string
  // of the same length (the copy reused).
  acc.integer = 11;
  store_operand(operand(SC_ARG_SLOT, VT_INTEGER, 1).p(), VT_INTEGER);
  EXPECT_EQ(slot_int(1), 11);
  set_valstr_text("ab");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 1).p(), VT_STRING);
  intptr_t copy = argstackval[7];
  set_valstr_text("cd");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 1).p(), VT_STRING);
  EXPECT_EQ(argstackval[7], copy);
  EXPECT_EQ(slot_text(1), "cd");
  set_valstr_text("a longer text");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 1).p(), VT_STRING);
  EXPECT_EQ(slot_text(1), "a longer text");
  set_valstr_text("");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 1).p(), VT_STRING);
  EXPECT_EQ(argstackval[7], 0);  // the empty string has no copy
  EXPECT_FALSE(error_pending());

  pop_frame();
  EXPECT_EQ(arg_top, 0);
  EXPECT_EQ(arg_frame_base, 0);
  EXPECT_EQ(arg_count, 0);
}

// Nested frames come back in order; pop_frame_links restores without freeing.
TEST_F(ArgStack, NestedFrames) {
  push_int(1);
  push_frame(1);
  push_int(2);
  push_int(3);
  push_frame(0);
  EXPECT_EQ(slot_int(-2), 3);
  EXPECT_EQ(slot_int(-3), 2);
  pop_frame();
  EXPECT_EQ(slot_int(-2), 1);
  EXPECT_EQ(arg_count, 0);
  push_frame(0);
  pop_frame_links();
  EXPECT_EQ(slot_int(-2), 1);
  pop_frame();
  EXPECT_EQ(arg_top, 0);
  pop_frame();  // no frame left: nothing
  EXPECT_EQ(arg_top, 0);
}

// With the indirect bit the slot named holds the complement of the slot to use; the slot it
// names and the slot it leads to must both be inside the stack.
TEST_F(ArgStack, IndirectSlots) {
  push_text("arg");
  push_frame(3);
  acc.integer = ~int32_t(-2);  // local 1 -> the argument
  store_operand(operand(SC_ARG_SLOT, VT_INTEGER, 1).p(), VT_INTEGER);
  acc.integer = ~int32_t(3);   // local 2 -> local 3
  store_operand(operand(SC_ARG_SLOT, VT_INTEGER, 2).p(), VT_INTEGER);
  acc.integer = ~int32_t(9);   // local 3 -> above the top
  store_operand(operand(SC_ARG_SLOT, VT_INTEGER, 3).p(), VT_INTEGER);
  EXPECT_EQ(slot_text(1, true), "arg");
  set_valstr_text("via 2");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 2, true).p(), VT_STRING);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(slot_text(3), "via 2");

  acc.integer = ~int32_t(9);
  store_operand(operand(SC_ARG_SLOT, VT_INTEGER, 3).p(), VT_INTEGER);
  EXPECT_EQ(slot_int(3, true), 0);  // leads above the top
  EXPECT_EQ(error_number(), 57);
  clear_error();
  EXPECT_EQ(slot_int(7, true), 0);  // the slot itself is above the top
  EXPECT_EQ(error_number(), 57);
  clear_error();
  set_valstr_text("x");
  store_operand(operand(SC_ARG_SLOT, VT_STRING, 7, true).p(), VT_STRING);
  EXPECT_EQ(error_number(), 57);
  clear_error();
  pop_frame();
}

// Past 128 slots both arrays double; every value survives (checked under the sanitizers).
TEST_F(ArgStack, GrowsPastItsFirstCapacity) {
  ASSERT_EQ(arg_capacity, ARG_STACK_START);
  for (int i = 0; i < 300; ++i) push_text("value " + std::to_string(i));
  EXPECT_EQ(arg_capacity, 512);
  push_frame(0);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(slot_text(int16_t(-2 - i)), "value " + std::to_string(299 - i));
  pop_frame();
  EXPECT_EQ(arg_top, 0);
  push_empty_values(3);
  EXPECT_EQ(arg_top, 3);
  EXPECT_EQ(arg_count, 0);
  clear_arg_stack();
}

}  // namespace
}  // namespace qx
