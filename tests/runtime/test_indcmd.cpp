// The indicator commands as tables: comparisons of every type and relation, condition
// triples in both modes, text containment and patterns, negation and unused operations.
#include <gtest/gtest.h>

#include "lib/bcdnum.h"
#include "runtime/indcmd.h"
#include "runtime/interp.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;
using test::OPERAND_BYTES_T;

class IndicatorCommands : public ::testing::Test {
 protected:
  void SetUp() override { test::reset_interpreter(); }
  void TearDown() override { prog = PROGRAM_T{}; }

  // Runs operation `op` into indicator 50 (negated on request); returns the indicator.
  int run(int op, const OPERAND_BYTES_T& a, const OPERAND_BYTES_T& b, bool negate = false) {
    indicator[50] = 7;
    cmdregs.command = uint16_t(0x4000 | (negate ? 0x2000 : 0) | (50 << 6) | op);
    std::copy(a.b, a.b + 3, cmdregs.op1);
    std::copy(b.b, b.b + 3, cmdregs.op2);
    exec_indicator_command();
    return indicator[50];
  }
  OPERAND_BYTES_T str(const std::string& s) {
    return operand(SC_DATA_STRING, VT_STRING, mem.add_string(int(s.size()), s));
  }
  OPERAND_BYTES_T num(const char* text) {
    uint8_t n[NUMBER_SIZE];
    number_from_text(text, n);
    return operand(SC_DATA_NUMBER, VT_NUMBER, mem.add_number(n));
  }
  OPERAND_BYTES_T real(double x) { return operand(SC_DATA_REAL, VT_REAL, mem.add_real(x)); }
  static OPERAND_BYTES_T imm(int v) { return operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(v)); }

  test::MEMORY_PROGRAM_T mem;
};

enum { LT = 0, LE = 1, EQ = 2, GE = 3, GT = 4, NE = 5 };
enum { S = 0, N = 1, I = 2, R = 3 };

TEST_F(IndicatorCommands, Comparisons) {
  // The operands are made first: the data area must not move while they are in use.
  auto ab = str("AB"), ab_blanks = str("AB  "), ac = str("AC"), ab_bang = str("AB!");
  auto n15 = num("1.5"), n2 = num("2"), neg = num("-3");
  auto r25 = real(2.5), r3 = real(3.0);
  mem.install();
  const struct { int type, relation; OPERAND_BYTES_T a, b; int expected; } cases[] = {
      {S, EQ, ab, ab_blanks, 1},  // trailing blanks do not count, for EQ too
      {S, NE, ab, ab_blanks, 0},  {S, LT, ab, ac, 1},        {S, GT, ab, ac, 0},
      {S, LT, ab, ab_bang, 1},    {S, GE, ab_bang, ab, 1},   {S, LE, ab, ab_blanks, 1},
      {N, LE, n15, n2, 1},        {N, GT, n15, n2, 0},       {N, LT, neg, n15, 1},
      {N, EQ, n2, n2, 1},         {N, NE, n2, n15, 1},
      {I, GT, imm(5), imm(3), 1}, {I, LT, imm(-2), imm(3), 1}, {I, GE, imm(3), imm(3), 1},
      {I, EQ, imm(3), imm(4), 0},
      {R, NE, r25, r25, 0},       {R, LT, r25, r3, 1},       {R, GE, r3, r25, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.relation * 4 + c.type, c.a, c.b), c.expected) << c.type << " " << c.relation;
    EXPECT_EQ(run(c.relation * 4 + c.type, c.a, c.b, true), !c.expected);
  }
}

TEST_F(IndicatorCommands, TextsAndPatterns) {
  auto hello = str("hello"), ell = str("ell"), elk = str("elk"), help = str("help me"),
       p1 = str("h?l*x"), p2 = str("h?x*"), p3 = str("ab?"), abc = str("abc"), ab = str("ab"),
       ab_blanks = str("ab  "), abcd = str("abcd");
  mem.install();
  const struct { int op; OPERAND_BYTES_T a, b; int expected; } cases[] = {
      {48, ell, hello, 1},   {48, elk, hello, 0},    {48, hello, ell, 0},
      {49, p1, help, 1},     {55, p2, help, 0},      {63, p3, abc, 1},
      {49, ab, ab_blanks, 1},  // compared by collation: trailing blanks do not count
      {49, p3, abcd, 0},     {49, abc, ab, 0},
      {24, hello, hello, 0}, {40, hello, hello, 0},  // unused operations give 0
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.op, c.a, c.b), c.expected) << c.op;
}

// Triples are tested third byte first, then the first and the second, up to a zero byte; an
// empty triple is true under AND and false under OR.
TEST_F(IndicatorCommands, ConditionTriples) {
  indicator[1] = 1;
  indicator[2] = 0;
  const struct { uint8_t t[3]; int and_mode; int expected; } cases[] = {
      {{0, 0, 0}, 1, 1},      {{0, 0, 0}, 0, 0},
      {{1, 2, 0}, 1, 1},      // a zero third byte ends the test before anything is tested
      {{1, 2, 0}, 0, 0},
      {{1, 0x82, 1}, 1, 1},   {{2, 0, 1}, 1, 0},    {{2, 1, 1}, 1, 0},
      {{2, 2, 2}, 0, 0},      {{2, 1, 2}, 0, 1},    {{0x81, 0, 2}, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(test_condition_triple(c.t, c.and_mode), c.expected)
        << int(c.t[0]) << " " << int(c.t[1]) << " " << int(c.t[2]) << " and " << c.and_mode;

  // The command: operand 1 by bit 2 of the operation, operand 2 by bit 1, joined by bit 0.
  OPERAND_BYTES_T empty{{0, 0, 0}}, one{{1, 0, 0}};
  EXPECT_EQ(run(32, empty, one), 0);  // {1, 0, 0}: its zero third byte ends it at once
  OPERAND_BYTES_T holds{{0, 0, 1}}, fails{{0, 0, 2}};
  EXPECT_EQ(run(32, holds, fails), 1);  // OR, OR, joined by OR
  EXPECT_EQ(run(33, holds, fails), 0);  // joined by AND
  EXPECT_EQ(run(39, empty, empty), 1);  // AND, AND, AND: empty triples are true
  EXPECT_EQ(run(38, holds, empty), 1);  // AND, AND, joined by OR
  EXPECT_EQ(run(35, empty, holds), 0);  // OR(empty) = 0 joined by AND
}

}  // namespace
}  // namespace qx
