// The operand layer: loads and stores by storage class, class 8's variables and indicator
// references, indirect windows, and data-area and argument-list places outside their blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "runtime/argstack.h"
#include "runtime/interp.h"
#include "runtime/intvar.h"
#include "runtime/operand.h"
#include "runtime/rthooks.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;
using test::valstr_text;

class Operand : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
  void TearDown() override {
    prog = PROGRAM_T{};
    reset_key_tables();
  }
};

int32_t load_int(const test::OPERAND_BYTES_T& o) {
  load_operand_as(o.p(), VT_INTEGER);
  return acc.integer;
}

void store_int(const test::OPERAND_BYTES_T& o, int32_t v) {
  acc.integer = v;
  store_operand(o.p(), VT_INTEGER);
}

// Class 8 as a table: what each variable number loads, and what a store does (error 91 where
// nothing can be stored, the value read back otherwise).
TEST_F(Operand, VariablesAndSystemVariables) {
  terminal.date_flags = 0x82;
  screen.attribute = ATTR_LEAVE;
  const struct { uint16_t v; int32_t preset; int32_t load; int32_t store; int store_error; } cases[] = {
      {0, 11, 11, 5, 0},          {383, -4, -4, 77, 0},       {384, 0, 0, 1, 91},
      {0x7FFF, 0, 0, 1, 91},      {0xA001, 0, 0, 1, 91},      {0xA002, 0, 0x82, 1, 91},
      {0xA003, 0, 79, 0, 91},     {0xA004, 0, 24, 0, 91},     {0xA005, 0, 0, 0, 91},
      {0xC001, 0, int16_t(ATTR_LEAVE), 0, 91},  {0xC004, 0, 2047, 0, 91},
      {0xC008, 0, 0, 0, 91},      {0xB000, 0, 0, 0, 91},      {0xD001, 0, 0, 0, 91},
      {0xFFFF, 0, 0, 0, 91},
  };
  for (const auto& k : cases) {
    clear_error();
    if (k.v < INT_VARIABLES) intvar[k.v] = k.preset;
    auto o = operand(SC_VARIABLE, VT_INTEGER, k.v);
    EXPECT_EQ(load_int(o), k.load) << std::hex << k.v;
    store_int(o, k.store);
    EXPECT_EQ(error_number(), k.store_error) << std::hex << k.v;
    clear_error();
    if (!k.store_error) {
      EXPECT_EQ(load_int(o), k.store) << std::hex << k.v;
    }
  }
  // The pending flag and number read as they are, the number sign-extended.
  set_error(0x7FFE);
  EXPECT_EQ(load_int(operand(SC_VARIABLE, VT_INTEGER, 0xA001)), 1);
  EXPECT_EQ(load_int(operand(SC_VARIABLE, VT_INTEGER, 0xC000)), 0x7FFE);
  clear_error();
}

// Key-map variables: a load gives the logical key a code maps to; a store of a key number
// 256..319 maps the code, any other value is error 91.
TEST_F(Operand, KeyMapVariables) {
  const uint16_t code = KC_F1 + 4 + KC_CTRL + KC_ALT;
  auto f5 = operand(SC_VARIABLE, VT_INTEGER, uint16_t(0x8000 | code));
  EXPECT_EQ(load_int(f5), code);  // not mapped: the code itself
  store_int(f5, KN_BASE + 63);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(logical_key_table[63], code);
  EXPECT_EQ(load_int(f5), KN_BASE + 63);
  store_int(f5, KN_BASE + 64);
  EXPECT_EQ(error_number(), 91);
  clear_error();
  store_int(f5, 255);
  EXPECT_EQ(error_number(), 91);
}

// Indicator references: bit 7 negates a load; a store takes the whole value word, so that
// 0x80 is indicator 128 and a negated reference or anything above 128 is error 91.
TEST_F(Operand, IndicatorReferences) {
  indicator[5] = 3;
  EXPECT_EQ(load_int(operand(SC_VARIABLE, VT_INDICATOR, 5)), 3);
  EXPECT_EQ(load_int(operand(SC_VARIABLE, VT_INDICATOR, 0x85)), 0);
  EXPECT_EQ(load_int(operand(SC_VARIABLE, VT_INDICATOR, 0x86)), 1);
  const struct { uint16_t word; int error; int written; } stores[] = {
      {0, 0, 0}, {127, 0, 127}, {128, 0, 128}, {0x81, 91, -1}, {0xFF, 91, -1}, {300, 91, -1},
  };
  for (const auto& k : stores) {
    clear_error();
    std::memset(indicator, 0, sizeof indicator);
    acc.integer = 9;
    store_operand(operand(SC_VARIABLE, VT_INDICATOR, k.word).p(), VT_INTEGER);
    EXPECT_EQ(error_number(), k.error) << k.word;
    for (int i = 0; i < INDICATORS; ++i) EXPECT_EQ(indicator[i], i == k.written ? 1 : 0) << k.word;
  }
}

TEST_F(Operand, ImmediatesAndEmptyOperands) {
  EXPECT_EQ(load_int(operand(SC_IMMEDIATE, VT_INTEGER, 0xFFFE)), -2);
  EXPECT_EQ(load_int(operand(SC_IMMEDIATE, VT_INTEGER, 0x7FFF)), 32767);
  store_int(operand(SC_IMMEDIATE, VT_INTEGER, 4), 1);
  EXPECT_EQ(error_number(), 91);
  clear_error();
  set_valstr_text("old");
  acc.integer = 5;
  EXPECT_EQ(load_operand(operand(SC_NONE, VT_INTEGER, 0).p()), VT_INTEGER);
  EXPECT_EQ(acc.integer, 0);
  EXPECT_EQ(valstr_text(), "");
  EXPECT_TRUE(number_is_zero(acc.number));
}

// Data-area items: strings are cut to their capacity on store; every item must lie wholly in
// the data area, else error 35, the neutral value, and nothing is written.
TEST_F(Operand, DataAreaItems) {
  test::MEMORY_PROGRAM_T p;
  uint16_t s = p.add_string(5, "abc");
  uint8_t n12[12];
  number_from_text("-12.5", n12);
  uint16_t num = p.add_number(n12);
  uint16_t real = p.add_real(2.75);
  p.install();

  load_operand_as(operand(SC_DATA_STRING, VT_STRING, s).p(), VT_STRING);
  EXPECT_EQ(valstr_text(), "abc");
  set_valstr_text("longer text");
  store_operand(operand(SC_DATA_STRING, VT_STRING, s).p(), VT_STRING);
  EXPECT_EQ(p.data[s - 1], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&p.data[s]), 6), std::string("longe\0", 6));
  EXPECT_EQ(load_int(operand(SC_DATA_NUMBER, VT_NUMBER, num)), -12);
  load_operand(operand(SC_DATA_REAL, VT_REAL, real).p());
  EXPECT_EQ(acc.real, 2.75);
  acc.real = -1.5;
  store_operand(operand(SC_DATA_REAL, VT_REAL, real).p(), VT_REAL);
  load_operand(operand(SC_DATA_REAL, VT_REAL, real).p());
  EXPECT_EQ(acc.real, -1.5);
  EXPECT_FALSE(error_pending());

  const uint32_t size = prog.data_size;
  const struct { uint8_t sc; uint16_t offset; } outside[] = {
      {SC_DATA_STRING, 0}, {SC_DATA_STRING, 1}, {SC_DATA_STRING, uint16_t(size + 2)},
      {SC_DATA_NUMBER, 0}, {SC_DATA_NUMBER, uint16_t(size - 9)}, {SC_DATA_REAL, uint16_t(size - 5)},
      {SC_DATA_REAL, 0xFFFF},
  };
  std::vector<uint8_t> before = p.data;
  for (const auto& k : outside) {
    clear_error();
    set_valstr_text("x");
    acc.integer = 3;
    acc.real = 9;
    load_operand(operand(k.sc, k.sc == SC_DATA_STRING ? VT_STRING : VT_NUMBER, k.offset).p());
    EXPECT_EQ(error_number(), 35) << int(k.sc) << " at " << k.offset;
    EXPECT_EQ(valstr_text(), "");
    EXPECT_EQ(acc.real, 0);
    clear_error();
    set_valstr_text("x");
    store_operand(operand(k.sc, VT_STRING, k.offset).p(), VT_STRING);
    EXPECT_EQ(error_number(), 35) << int(k.sc) << " at " << k.offset;
  }
  EXPECT_EQ(p.data, before);
  clear_error();
  // A capacity byte that reaches past the area: the store writes nothing.
  p.data[s - 2] = uint8_t(size - s + 1);
  set_valstr_text("abc");
  store_operand(operand(SC_DATA_STRING, VT_STRING, s).p(), VT_STRING);
  EXPECT_EQ(error_number(), 35);
  clear_error();
  // A damaged length byte that reaches past the area: the load refuses it.
  p.data[s - 2] = 5;
  p.data[s - 1] = 250;
  load_operand(operand(SC_DATA_STRING, VT_STRING, s).p());
  EXPECT_EQ(error_number(), 35);
}

// Argument lists: the count byte and the descriptors must lie in the area.
TEST_F(Operand, ArgumentLists) {
  test::MEMORY_PROGRAM_T p;
  p.arglist = {0, 2, 0x07, 0x00, 0x37, 0x05, 0x00, 0x38, 0};  // list at 1: 7, variable 5
  p.install();
  intvar[5] = 99;
  EXPECT_EQ(arg_list_count(1), 2);
  EXPECT_EQ(arg_list_int(1, 0), 7);
  EXPECT_EQ(arg_list_int(1, 1), 99);
  acc.integer = 4;
  arg_list_store(1, 1, VT_INTEGER);
  EXPECT_EQ(intvar[5], 4);
  arg_list_load_at(2, VT_INTEGER);
  EXPECT_EQ(acc.integer, 7);
  EXPECT_FALSE(error_pending());

  EXPECT_EQ(arg_list_count(9), 0);
  EXPECT_EQ(error_number(), 35);
  clear_error();
  acc.integer = 5;
  EXPECT_EQ(arg_list_int(1, 2), 0);  // past the area's end
  EXPECT_EQ(error_number(), 35);
  clear_error();
  arg_list_store(1, 2, VT_INTEGER);
  EXPECT_EQ(error_number(), 35);
  EXPECT_EQ(intvar[5], 4);
}

// Indirect windows: the window base is added; a number outside 1..the window count is error
// 12 before its record is read, and window 0's record gives the class.
TEST_F(Operand, IndirectWindows) {
  test::MEMORY_PROGRAM_T p;
  p.add_window(WINDOW_TYPE_TEXT);
  p.add_window(WINDOW_TYPE_DATE);
  p.add_window(2, WINDOW_INPUT_REAL);
  p.add_window(2);
  p.install();
  static int loaded_window, loaded_class;
  runtime_hooks.load_window_text = [](int w) { loaded_window = w, loaded_class = 3; };
  runtime_hooks.load_window_number = [](int w, int type) {
    loaded_window = w, loaded_class = type == VT_DATE ? -4 : 4;
  };
  runtime_hooks.load_window_real = [](int w) { loaded_window = w, loaded_class = 13; };
  const struct { uint16_t window; int32_t base; int klass; int type; int error; } cases[] = {
      {1, 0, 3, VT_STRING, 0},   {1, 1, -4, VT_DATE, 0},   {1, 2, 13, VT_REAL, 0},
      {4, 0, 4, VT_NUMBER, 0},   {2, 3, 4, VT_NUMBER, 12}, {0, 0, 4, VT_NUMBER, 12},
      {1, -5, 4, VT_NUMBER, 12}, {0xFFFF, 0, 4, VT_NUMBER, 12},
  };
  for (const auto& k : cases) {
    clear_error();
    intvar[IV_WINDOW_BASE] = k.base;
    loaded_window = loaded_class = -99;
    EXPECT_EQ(load_operand(operand(SC_WINDOW_TEXT, VT_STRING, k.window, true).p()), k.type);
    EXPECT_EQ(loaded_class, k.klass) << k.window << "+" << k.base;
    EXPECT_EQ(loaded_window, int(k.window) + k.base);
    EXPECT_EQ(error_number(), k.error) << k.window << "+" << k.base;
  }
  // It is record 0's type byte that decides, not the descriptor's.
  p.windows[WN_TYPE] = WINDOW_TYPE_TEXT;
  clear_error();
  intvar[IV_WINDOW_BASE] = 5;
  EXPECT_EQ(load_operand(operand(SC_WINDOW_NUMBER, VT_NUMBER, 0, true).p()), VT_STRING);
  EXPECT_EQ(error_number(), 12);
}

// Without the window and expression modules the hooks give the neutral values.
TEST_F(Operand, UnfilledHooks) {
  set_valstr_text("x");
  EXPECT_EQ(load_operand(operand(SC_WINDOW_TEXT, VT_STRING, 1).p()), VT_STRING);
  EXPECT_EQ(valstr_text(), "");
  test::MEMORY_PROGRAM_T p;
  p.data = {0, 0, 0, 0};
  p.install();
  EXPECT_EQ(load_operand(operand(SC_EXPRESSION, VT_INTEGER, 1).p()), VT_INTEGER);
  EXPECT_EQ(error_number(), 54);
}

}  // namespace
}  // namespace qx
