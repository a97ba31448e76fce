// The string command group over data-area strings: one table of commands with their two
// strings, parameters and results, the integer results, the command-line words and the
// maximum string length with the cuts it implies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/dmdsetup.h"
#include "lib/errstat.h"
#include "runtime/interp.h"
#include "runtime/strgrp.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;

constexpr int NONE = -999;

class StringGroup : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
  void TearDown() override { set_maximum(2047); }

  // Runs `command` on S1 (operand 1) and S2 or the target (operand 2).
  void run(uint16_t command, const std::string& s1, const std::string& s2, int p = 0, int n = 0) {
    m = test::MEMORY_PROGRAM_T{};
    o1 = m.add_string(255, s1);
    o2 = m.add_string(255, s2);
    m.install();
    intvar[12] = p;
    intvar[13] = n;
    cmdregs.command = command;
    std::memcpy(cmdregs.op1, operand(SC_DATA_STRING, VT_STRING, o1).b, 3);
    std::memcpy(cmdregs.op2, operand(SC_DATA_STRING, VT_STRING, o2).b, 3);
    exec_string_command();
  }
  std::string item(uint16_t o) const {
    return std::string(reinterpret_cast<const char*>(&m.data[o]), m.data[o - 1]);
  }
  void set_maximum(int n) {
    clear_error();
    cmdregs.command = 590;
    intvar[202] = n;
    std::memcpy(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 202).b, 3);
    exec_string_command();
  }

  test::MEMORY_PROGRAM_T m;
  uint16_t o1 = 0, o2 = 0;
};

// Commands 576-581 and 584-589 with their results; the result lands in operand 1 for 579,
// 586, 588 and 589, else in operand 2. Variables 12 and 13 and indicator 126 where they are
// results (NONE: not looked at).
TEST_F(StringGroup, Table) {
  const struct {
    uint16_t command;
    const char* s1;
    const char* s2;
    int p, n;
    const char* result;
    int v12, v13, ind126;
  } cases[] = {
      {576, "abc", "", 5, 0, "abc  ", NONE, NONE, NONE},
      {576, "abcdef", "", 2, 0, "ab", NONE, NONE, NONE},
      {576, "abc", "", -4, 0, "", NONE, NONE, NONE},            // negative P is 0
      {577, "abcdef", "", 0, 0, "", NONE, NONE, NONE},
      {577, "abcdef", "", 3, 0, "abc", NONE, NONE, NONE},
      {577, "abcdef", "", 6, 0, "abcdef", NONE, NONE, NONE},
      {577, "abcdef", "", 9, 0, "abcdef", NONE, NONE, NONE},
      {578, "abcdef", "", 0, 0, "", NONE, NONE, NONE},
      {578, "abcdef", "", 0, 2, "ef", NONE, NONE, NONE},
      {578, "abcdef", "", 0, 20, "abcdef", NONE, NONE, NONE},
      {578, "abcdef", "", 0, -2, "", NONE, NONE, NONE},         // negative N is 0
      {579, "abc", "de", 0, 0, "abcde", NONE, NONE, NONE},
      {579, "", "de", 0, 0, "de", NONE, NONE, NONE},
      {580, "cd", "abcdef", 0, 0, nullptr, 3, 4, 0},
      {580, "ab", "abcdef", 0, 0, nullptr, 1, 6, 0},
      {580, "xy", "abcdef", 0, 0, nullptr, 0, 7, 1},
      {580, "", "abcdef", 0, 0, nullptr, 0, 7, 1},              // an empty needle: absent
      {580, "abcdefg", "abc", 0, 0, nullptr, 0, 4, 1},
      {581, "abcdef", "", 2, 3, "bcd", NONE, NONE, NONE},
      {581, "abcdef", "", 0, 3, "", NONE, NONE, NONE},
      {581, "abcdef", "", 7, 3, "", NONE, NONE, NONE},
      {581, "abcdef", "", 6, 5, "f", NONE, NONE, NONE},
      {581, "abcdef", "", 4, 0, "", NONE, NONE, NONE},
      {581, "abcdef", "", 2, -1, "", NONE, NONE, NONE},
      {585, "abc\x87z1", "", 0, 0, "ABC\x80Z1", NONE, NONE, NONE},  // CP850 c-cedilla
      {587, "  a b  ", "", 0, 0, "a b", NONE, NONE, NONE},
      {587, "   ", "", 0, 0, "", NONE, NONE, NONE},
      {588, "abcdef", "XY", 0, 0, "XYabcdef", NONE, NONE, NONE},
      {588, "abcdef", "XY", 1, 0, "XYabcdef", NONE, NONE, NONE},
      {588, "abcdef", "XY", 3, 0, "abXYcdef", NONE, NONE, NONE},
      {588, "abcdef", "XY", 6, 0, "abcdeXYf", NONE, NONE, NONE},
      {588, "abcdef", "XY", 7, 0, "abcdefXY", NONE, NONE, NONE},
      {588, "abcdef", "XY", -3, 0, "XYabcdef", NONE, NONE, NONE},
      {589, "abcdcd", "cd", 0, 0, "abcd", 3, NONE, 0},
      {589, "abcdef", "xy", 0, 0, "abcdef", 0, NONE, 1},
      {589, "abcdef", "", 0, 0, "abcdef", 0, NONE, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.command << " \"" << k.s1 << "\" \"" << k.s2 << "\" "
                                    << k.p << " " << k.n);
    test::reset_interpreter();
    run(k.command, k.s1, k.s2, k.p, k.n);
    EXPECT_FALSE(error_pending());
    bool into_op1 = k.command == 579 || k.command == 588 || k.command == 589;
    if (k.result) {
      EXPECT_EQ(item(into_op1 ? o1 : o2), k.result);
    }
    if (k.command == 580) {  // no store
      EXPECT_EQ(item(o1), k.s1);
      EXPECT_EQ(item(o2), k.s2);
    }
    if (k.v12 != NONE) {
      EXPECT_EQ(intvar[12], k.v12);
    }
    if (k.v13 != NONE) {
      EXPECT_EQ(intvar[13], k.v13);
    }
    if (k.ind126 != NONE) {
      EXPECT_EQ(indicator[IND_FAILED], k.ind126);
    }
  }
}

// 582 and 583 store integers, 584 a character whose length is 1 even for code 0.
TEST_F(StringGroup, IntegersAndCharacters) {
  auto integer = [&](uint16_t command, const std::string& s1) {
    run(command, s1, "");
    std::memcpy(cmdregs.op2, operand(SC_VARIABLE, VT_INTEGER, 200).b, 3);
    exec_string_command();
    return intvar[200];
  };
  EXPECT_EQ(integer(582, "abcd"), 4);
  EXPECT_EQ(integer(582, ""), 0);
  EXPECT_EQ(integer(583, "A"), 65);
  EXPECT_EQ(integer(583, "\xE9x"), 0xE9);  // never negative
  EXPECT_EQ(integer(583, ""), 0);
  for (int code : {65, 0, 0x1FF}) {
    run(584, "", "old");
    std::memcpy(cmdregs.op1, operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(code)).b, 3);
    exec_string_command();
    EXPECT_EQ(item(o2), std::string(1, char(code & 0xFF))) << code;
  }
}

// 586: blanks and commas before a word stay; the word's characters become blanks.
TEST_F(StringGroup, CommandLineWords) {
  std::memset(command_line, 0, COMMAND_LINE_SIZE);
  std::strcpy(command_line, "  A,B");
  run(586, "old", "");
  EXPECT_EQ(item(o1), "A");
  EXPECT_STREQ(command_line, "   ,B");
  run(586, "old", "");
  EXPECT_EQ(item(o1), "B");
  run(586, "old", "");
  EXPECT_EQ(item(o1), "");
}

// 590 refuses 255 and 32768 and empties both accumulators for 256 and 32767; 591 reads it;
// with 256 no result passes 256 characters.
TEST_F(StringGroup, MaximumLength) {
  set_valstr_text("kept");
  set_maximum(255);
  EXPECT_EQ(error_number(), 4126);
  set_maximum(32768);
  EXPECT_EQ(error_number(), 4125);
  EXPECT_EQ(max_string_length, 2047);
  EXPECT_EQ(valstr_length, 4);
  for (int n : {32767, 256}) {
    set_valstr_text("lost");
    set_maximum(n);
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(max_string_length, n);
    EXPECT_EQ(valstr_length, 0);
    EXPECT_EQ(altstr_length, 0);
    run(591, "", "");
    std::memcpy(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 201).b, 3);
    exec_string_command();
    EXPECT_EQ(intvar[201], n);
  }
  std::string s255(255, 'x');
  run(576, "abc", "", 1000);
  EXPECT_EQ(valstr_length, 256);
  run(579, s255, "abc");
  EXPECT_EQ(valstr_length, 256);
  EXPECT_EQ(std::string(valstr), s255 + "a");
  run(588, s255, "XYZ", 2);
  EXPECT_EQ(valstr_length, 256);
  EXPECT_EQ(std::string(valstr), "x" + std::string("XYZ") + std::string(252, 'x'));
}

}  // namespace
}  // namespace qx
