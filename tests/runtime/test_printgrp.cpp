// The break test of the report output: two levels as one table of passes, 519 making every
// level break once (also for values whose first byte is 0), a level outside 0..20, and a text
// field longer than the 256-byte buffer, compared and kept as its first 255 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/isam/create.h"
#include "lib/isam/field.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/memalloc.h"
#include "runtime/interp.h"
#include "runtime/printgrp.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;

class BreakTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    EngineOnFakeFiles::SetUp();
    uint8_t zero[NUMBER_SIZE] = {};
    a = m.add_number(zero);
    b = m.add_number(zero);
    m.install();
  }
  void TearDown() override {
    for (void*& buffer : prog.report_break) mem_free(&buffer);
    prog = PROGRAM_T{};
    EngineOnFakeFiles::TearDown();
  }
  void set(uint16_t item, int32_t v) { number_from_long(v, &m.data[item - 1]); }
  void test_level(int level, const test::OPERAND_BYTES_T& value) {
    intvar[300] = level;
    cmdregs.command = 516;
    std::memcpy(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 300).b, 3);
    std::memcpy(cmdregs.op2, value.b, 3);
    exec_output_command();
  }
  void pass(int32_t va, int32_t vb) {
    set(a, va);
    set(b, vb);
    test_level(1, operand(SC_DATA_NUMBER, VT_NUMBER, a));
    test_level(2, operand(SC_DATA_NUMBER, VT_NUMBER, b));
  }
  void reset_breaks() {
    cmdregs.command = 519;
    exec_output_command();
  }

  test::MEMORY_PROGRAM_T m;
  uint16_t a = 0, b = 0;
};

// Level 1 over A, level 2 over B: a first test always breaks; the same value again does not,
// unless the level below broke in the same pass; after 519 every level breaks once, also for
// the number 0 whose first byte is 0.
TEST_F(BreakTest, TwoLevels) {
  const struct { int32_t a, b; bool reset; int ind1, ind2; } passes[] = {
      {0, 0, false, 1, 1}, {0, 0, false, 0, 0}, {0, 7, false, 0, 1}, {5, 7, false, 1, 1},
      {5, 7, false, 0, 0}, {5, 7, true, 1, 1},  {5, 7, false, 0, 0}, {0, 0, false, 1, 1},
      {0, 0, true, 1, 1},
  };
  int n = 0;
  for (const auto& p : passes) {
    SCOPED_TRACE(n++);
    if (p.reset) reset_breaks();
    indicator[0] = 0;
    pass(p.a, p.b);
    EXPECT_EQ(indicator[1], p.ind1);
    EXPECT_EQ(indicator[2], p.ind2);
  }
}

// Level 0 has no level below: indicator 127 (its "lower" in the table) does not make it break.
// A level outside 0..20 is error 44 and touches no indicator and no buffer.
TEST_F(BreakTest, LevelsAtTheEdges) {
  set(a, 3);
  test_level(0, operand(SC_DATA_NUMBER, VT_NUMBER, a));
  EXPECT_EQ(indicator[0], 1);
  indicator[127] = 1;
  indicator[128] = 1;
  test_level(0, operand(SC_DATA_NUMBER, VT_NUMBER, a));
  EXPECT_EQ(indicator[0], 0);
  test_level(20, operand(SC_DATA_NUMBER, VT_NUMBER, a));
  EXPECT_EQ(indicator[20], 1);
  for (int level : {-1, 21, 1000}) {
    clear_error();
    indicator[19] = 5;
    test_level(level, operand(SC_DATA_NUMBER, VT_NUMBER, a));
    EXPECT_EQ(error_number(), 44) << level;
    EXPECT_EQ(indicator[19], 5);
  }
  for (int level = 1; level < 20; ++level) EXPECT_EQ(prog.report_break[level], nullptr);
  clear_error();
}

// A T field of 510 bytes: its first 255 bytes are compared and kept (the 256-byte buffer is
// never passed); a change after them is no break.
TEST_F(BreakTest, LongTextField) {
  const char* listing =
      "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n----\r\n"
      "Root name       : LONG\r\nDisplay name    : Long\r\nLogical name    : LONG\r\n----\r\n"
      "Record length   : 640\r\nMaximum records : 100\r\nCompression     : NONE\r\n"
      "Re-use deleted  : YES\r\nRe-read option  : YES\r\nHeader checks   : YES\r\n\r\n"
      "No. Name Type Length Offset\r\n 1 CODE A 10 1 1\r\n 2 NOTE T 512 11\r\n\r\n"
      "Index Field Desc Case Segs\r\n 1 CODE NO NO - - 1\r\n ----\r\n";
  fake.put("filelist.cfg", std::string(2 * 128, '\0'));
  fake.put("LONG.DEF", listing);
  ASSERT_EQ(create_file_from_def(0, "LONG", "", false), 1) << error_number();
  ASSERT_EQ(db_open(1, 1, 8, 4), 0) << error_number();
  db_clear(1);
  std::string text(255, 'x');
  text += std::string(200, 'y');
  ASSERT_TRUE(put_field_text(1, 2, text.data(), text.size())) << error_number();
  auto note = test::field_operand(1, 2, SC_FIELD_TEXT, VT_STRING);
  test_level(3, note);
  EXPECT_FALSE(error_pending()) << error_number();
  EXPECT_EQ(indicator[3], 1);
  ASSERT_NE(prog.report_break[3], nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(prog.report_break[3])), std::string(255, 'x'));
  text.replace(300, 5, "zzzzz");
  ASSERT_TRUE(put_field_text(1, 2, text.data(), text.size()));
  test_level(3, note);
  EXPECT_EQ(indicator[3], 0);
  text[254] = 'w';
  ASSERT_TRUE(put_field_text(1, 2, text.data(), text.size()));
  test_level(3, note);
  EXPECT_EQ(indicator[3], 1);
}

}  // namespace
}  // namespace qx
