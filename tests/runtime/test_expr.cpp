// The expression machine on code made by the builder's assembler: the opcode table against
// the builder's own code table, a row per group, column and operation, the comparisons of
// every column, the edges of integers, reals and mathematical functions, strings past the
// maximum length, the data-area loads and the invalid code words.
#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <functional>
#include <set>
#include <string>

#include "lib/bcdnum.h"
#include "lib/dates.h"
#include "lib/errstat.h"
#include "lib/keytab.h"
#include "lib/natset.h"
#include "runtime/evalstk.h"
#include "runtime/expr.h"
#include "runtime/exprmach.h"
#include "runtime/interp.h"
#include "tests/runtime/support/exprfix.h"
#include "tools/vrx/vrxcode.h"

namespace qx {
namespace {

using test::accumulator_text;

// Code written operation by operation; out() ends it with OUTPUT in a column.
struct Code {
  // The helpers below append to this one expression and return the object itself, so a chain reads
  // in the order the machine runs it: operands first, then the operation that takes them.
  vrx::Expr e;
  Code& i(int32_t v) { e.lit_integer(v); return *this; }
  // An indicator goes through the same integer literal, with another type. The value is passed on
  // as given, not brought down to 0 or 1: the ior.b row pushes 5 this way and expects 1 from the
  // operation.
  Code& b(int32_t v) { e.lit_integer(v, VT_INDICATOR); return *this; }
  Code& n(const char* text) { e.lit_number(test::packed(text).b); return *this; }
  // A date literal is a 12-byte value stored as a number literal with the date type. The outcome
  // of text_to_date is not looked at, so the text must be a valid month/day/year date such as
  // 02/29/1992.
  Code& d(const char* text) {
    uint8_t day[12];
    text_to_date(text, day);
    e.lit_number(day, VT_DATE);
    return *this;
  }
  Code& r(double x) { e.lit_real(x); return *this; }
  Code& s(const std::string& text) { e.lit_string(text); return *this; }
  // The group picks the operation and the column picks the operand type: 0 string, 1 number, 2
  // date, 3 integer, 5 real, 6 indicator. Both are narrowed to a byte, so keep them within 0 to
  // 255.
  Code& g(int group, int column) { e.group(uint8_t(group), uint8_t(column)); return *this; }
  // For operations that exist for one type and so have no column; the numbers used with it in this
  // suite start at 32.
  Code& op(int single) { e.single(uint8_t(single)); return *this; }
  Code& out(int column) {
    // Group 31 is OUTPUT. It must stay directly before the end word, because the table test finds
    // the result column by looking at the second word from the end. Nothing may be appended to the
    // expression after this call.
    e.group(31, uint8_t(column));
    e.end();
    return *this;
  }
};

// Fixture with one program and a clean expression state per test. SetUp runs once for a whole
// test, so a test that loops over cases repeats the reset itself and, unless its cases share a
// data area, assigns a new program too.
class Machine : public ::testing::Test {
 protected:
  test::MEMORY_PROGRAM_T program;
  void SetUp() override { test::reset_expressions(); }
  // The global prog outlives the fixture and its program member, so it is set back to an empty
  // program here and the next test does not start with this one installed.
  void TearDown() override { prog = PROGRAM_T{}; }

  // Runs the code; its result as text, with the accumulator's type in *type.
  std::string run(const Code& c, int* type = nullptr) {
    // The value stays in the global accumulator after the run, which is why the text is fetched
    // separately and why callers can still inspect acc, the error state and the stack once this
    // returns.
    int t = test::run_code(program, c.e);
    if (type) *type = t;
    return accumulator_text();
  }
};

// Every code word that the builder knows has a handler here, and no other.
TEST_F(Machine, OpcodeTableMatchesTheBuildersTable) {
  for (int w = 1; w < OPCODE_TABLE_SIZE; ++w) {
    // A null entry has to stop the test: it also differs from invalid_code, so the comparison
    // below would count it as a real handler.
    ASSERT_NE(opcode_table[w], nullptr) << w;
    // Comparing the two truth values catches a mismatch in both directions: a word the builder
    // accepts but the machine refuses, and a handler for a word the builder does not know.
    EXPECT_EQ(vrx::code_info(uint16_t(w)).valid, opcode_table[w] != invalid_code) << w;
  }
}

// A row per group, column and operation: the code, the text of its result and the result's
// type (the OUTPUT column).
TEST_F(Machine, GroupsColumnsAndOperations) {
  // Operands are pushed left to right, so 2, 5 and subtract give -3. Some rows pin less obvious
  // rules: EVAL works from left to right, so 2 + 3 * 4 is 20; integer division and modulo truncate
  // towards zero, so -7 by 3 leaves -1; the square root of -4 is 2; CHAR uses the low byte, so
  // 0x142 gives 0x42, a B. MID takes text, length, start, whereas REMOVE takes text, start,
  // length.
  const struct { const char* name; std::function<Code()> code; const char* want; } cases[] = {
      {"lit.s", [] { return Code().s("abc").out(0); }, "abc"},
      {"lit.n", [] { return Code().n("-1.5").out(1); }, "-1.5"},
      {"lit.d", [] { return Code().d("02/29/1992").out(2); }, "02/29/1992"},
      {"lit.i", [] { return Code().i(-7).out(3); }, "-7"},
      {"lit.r", [] { return Code().r(2.5).out(5); }, "2.5"},
      {"lit.b", [] { return Code().b(1).out(6); }, "1"},
      {"add.s", [] { return Code().s("ab ").s("cd").g(8, 0).out(0); }, "ab cd"},
      {"add.n", [] { return Code().n("1.25").n("2.5").g(8, 1).out(1); }, "3.75"},
      {"add.d", [] { return Code().d("01/30/1990").n("3").g(8, 2).out(2); }, "02/02/1990"},
      {"add.i", [] { return Code().i(2).i(3).g(8, 3).out(3); }, "5"},
      {"add.r", [] { return Code().r(0.5).r(2).g(8, 5).out(5); }, "2.5"},
      {"sub.s", [] { return Code().s("ab  ").s("  cd").g(9, 0).out(0); }, "abcd"},
      {"sub.n", [] { return Code().n("1").n("2.5").g(9, 1).out(1); }, "-1.5"},
      {"sub.d", [] { return Code().d("03/01/1992").d("02/28/1992").g(9, 2).out(1); }, "2"},
      {"sub.i", [] { return Code().i(2).i(5).g(9, 3).out(3); }, "-3"},
      {"sub.r", [] { return Code().r(1).r(0.25).g(9, 5).out(5); }, "0.75"},
      {"mul.s", [] { return Code().s("ab  ").s("  cd").g(10, 0).out(0); }, "ab cd"},
      {"mul.s empty left", [] { return Code().s("  ").s(" cd").g(10, 0).out(0); }, "cd"},
      {"mul.n", [] { return Code().n("1.5").n("-2").g(10, 1).out(1); }, "-3"},
      {"mul.d", [] { return Code().n("367").n("2").g(10, 2).out(1); }, "734"},
      {"mul.i", [] { return Code().i(6).i(7).g(10, 3).out(3); }, "42"},
      {"mul.r", [] { return Code().r(1.5).r(3).g(10, 5).out(5); }, "4.5"},
      {"div.n", [] { return Code().n("7").n("2").g(11, 1).out(1); }, "3.5"},
      {"div.d", [] { return Code().n("367").n("2").g(11, 2).out(1); }, "183.5"},
      {"div.i", [] { return Code().i(-7).i(2).g(11, 3).out(3); }, "-3"},
      {"div.r", [] { return Code().r(7).r(2).g(11, 5).out(5); }, "3.5"},
      {"iand.i", [] { return Code().i(12).i(10).g(12, 3).out(3); }, "8"},
      {"iand.b", [] { return Code().b(1).b(0).g(12, 6).out(6); }, "0"},
      {"ior.i", [] { return Code().i(12).i(3).g(13, 3).out(3); }, "15"},
      {"ior.b", [] { return Code().b(0).b(5).g(13, 6).out(6); }, "1"},
      {"min.n", [] { return Code().n("2").n("-1.5").g(14, 1).out(1); }, "-1.5"},
      {"min.d", [] { return Code().d("01/02/1990").d("01/01/1990").g(14, 2).out(2); }, "01/01/1990"},
      {"min.i", [] { return Code().i(4).i(9).g(14, 3).out(3); }, "4"},
      {"min.r", [] { return Code().r(4).r(-9).g(14, 5).out(5); }, "-9"},
      {"max.n", [] { return Code().n("2").n("-1.5").g(15, 1).out(1); }, "2"},
      {"max.d", [] { return Code().d("01/02/1990").d("01/01/1990").g(15, 2).out(2); }, "01/02/1990"},
      {"max.i", [] { return Code().i(4).i(9).g(15, 3).out(3); }, "9"},
      {"max.r", [] { return Code().r(4).r(-9).g(15, 5).out(5); }, "4"},
      {"neg.s", [] { return Code().s(" ab  ").g(16, 0).out(0); }, " ab"},
      {"neg.n", [] { return Code().n("1.5").g(16, 1).out(1); }, "-1.5"},
      {"neg.n zero", [] { return Code().n("0").g(16, 1).out(1); }, "0"},
      {"neg.d", [] { return Code().n("5").g(16, 2).out(1); }, "-5"},
      {"neg.i", [] { return Code().i(5).g(16, 3).out(3); }, "-5"},
      {"neg.r", [] { return Code().r(5).g(16, 5).out(5); }, "-5"},
      {"neg.b", [] { return Code().b(0).g(16, 6).out(6); }, "1"},
      {"abs.n", [] { return Code().n("-2.25").g(23, 1).out(1); }, "2.25"},
      {"abs.d", [] { return Code().n("-3").g(23, 2).out(1); }, "3"},
      {"abs.i", [] { return Code().i(-3).g(23, 3).out(3); }, "3"},
      {"abs.r", [] { return Code().r(-0.5).g(23, 5).out(5); }, "0.5"},
      {"tostr.n", [] { return Code().n("100").g(24, 1).out(0); }, "100"},
      {"tostr.d", [] { return Code().d("12/31/1999").g(24, 2).out(0); }, "12/31/1999"},
      {"tostr.i", [] { return Code().i(-42).g(24, 3).out(0); }, "-42"},
      {"tostr.r", [] { return Code().r(1e20).g(24, 5).out(0); }, "1e+20"},
      {"tostr.b", [] { return Code().b(1).g(24, 6).out(0); }, "1"},
      {"todate.s", [] { return Code().s("01/02/1990").g(25, 0).out(2); }, "01/02/1990"},
      {"todate.i", [] { return Code().i(3).g(25, 3).out(1); }, "3"},
      {"todate.r", [] { return Code().r(3.5).g(25, 5).out(1); }, "3.5"},
      {"todate.b", [] { return Code().b(1).g(25, 6).out(1); }, "1"},
      {"toint.s", [] { return Code().s("12+30").g(26, 0).out(3); }, "42"},
      {"toint.n", [] { return Code().n("-2.9").g(26, 1).out(3); }, "-2"},
      {"toint.d", [] { return Code().n("367.5").g(26, 2).out(3); }, "367"},
      {"toint.r", [] { return Code().r(2.9).g(26, 5).out(3); }, "2"},
      {"tonum.s", [] { return Code().s("1.25").g(27, 0).out(1); }, "1.25"},
      {"tonum.i", [] { return Code().i(-8).g(27, 3).out(1); }, "-8"},
      {"tonum.r", [] { return Code().r(0.125).g(27, 5).out(1); }, "0.125"},
      {"tonum.b", [] { return Code().b(1).g(27, 6).out(1); }, "1"},
      {"toreal.s", [] { return Code().s("2.5").g(28, 0).out(5); }, "2.5"},
      {"toreal.n", [] { return Code().n("0.75").g(28, 1).out(5); }, "0.75"},
      {"toreal.d", [] { return Code().n("2").g(28, 2).out(5); }, "2"},
      {"toreal.i", [] { return Code().i(3).g(28, 3).out(5); }, "3"},
      {"toreal.b", [] { return Code().b(1).g(28, 6).out(5); }, "1"},
      {"round 2.5", [] { return Code().r(2.5).g(29, 5).out(3); }, "3"},
      {"round -2.5", [] { return Code().r(-2.5).g(29, 5).out(3); }, "-3"},
      {"length", [] { return Code().s("abcd").g(30, 0).out(3); }, "4"},
      {"log", [] { return Code().r(1).op(32).out(5); }, "0"},
      {"exp", [] { return Code().r(0).op(33).out(5); }, "1"},
      {"sin", [] { return Code().r(0).op(34).out(5); }, "0"},
      {"asin", [] { return Code().r(1).op(35).out(5); }, "1.5708"},
      {"cos", [] { return Code().r(0).op(36).out(5); }, "1"},
      {"acos", [] { return Code().r(1).op(37).out(5); }, "0"},
      {"tan", [] { return Code().r(0).op(38).out(5); }, "0"},
      {"atan", [] { return Code().r(1).op(39).out(5); }, "0.785398"},
      {"sqrt", [] { return Code().r(-4).op(40).out(5); }, "2"},
      {"power", [] { return Code().r(2).r(10).op(41).out(5); }, "1024"},
      {"upper", [] { return Code().s("abc\x84").op(42).out(0); }, "ABC\x8e"},
      {"lower", [] { return Code().s("ABC").op(43).out(0); }, "abc"},
      {"trim", [] { return Code().s("  a b  ").op(44).out(0); }, "a b"},
      {"ascii", [] { return Code().s("A").op(45).out(3); }, "65"},
      {"ascii empty", [] { return Code().s("").op(45).out(3); }, "0"},
      {"char", [] { return Code().i(0x142).op(46).out(0); }, "B"},
      {"not", [] { return Code().i(0).op(47).out(3); }, "1"},
      {"append", [] { return Code().s("ab").s("cd").op(48).out(0); }, "abcd"},
      {"pos", [] { return Code().s("cd").s("abcdcd").op(49).out(3); }, "3"},
      {"pos absent", [] { return Code().s("x").s("abc").op(49).out(3); }, "0"},
      {"pos empty", [] { return Code().s("").s("abc").op(49).out(3); }, "0"},
      {"left", [] { return Code().s("abcdef").i(2).op(50).out(0); }, "ab"},
      {"right", [] { return Code().s("abcdef").i(2).op(51).out(0); }, "ef"},
      {"pad", [] { return Code().s("ab").i(4).op(52).out(0); }, "ab  "},
      {"pad cut", [] { return Code().s("abcdef").i(3).op(52).out(0); }, "abc"},
      {"mid", [] { return Code().s("abcdef").i(3).i(2).op(53).out(0); }, "bcd"},
      {"mid start 0", [] { return Code().s("abcdef").i(3).i(0).op(53).out(0); }, ""},
      {"mid past end", [] { return Code().s("abc").i(3).i(4).op(53).out(0); }, ""},
      {"eval", [] { return Code().s("2 + 3 * 4").op(54).out(0); }, "20"},
      {"repeat", [] { return Code().s("ab").i(3).op(55).out(0); }, "ababab"},
      {"repeat 0", [] { return Code().s("ab").i(0).op(55).out(0); }, ""},
      {"replace", [] { return Code().s("a").s("banana").s("o").op(56).out(0); }, "bonana"},
      {"replaces", [] { return Code().s("a").s("banana").s("oo").op(57).out(0); }, "boonoonoo"},
      {"replaces grows", [] { return Code().s("a").s("aa").s("aa").op(57).out(0); }, "aaaa"},
      {"insert", [] { return Code().s("XY").s("abc").i(2).op(58).out(0); }, "aXYbc"},
      {"insert pads", [] { return Code().s("X").s("ab").i(5).op(58).out(0); }, "ab  X"},
      {"remove", [] { return Code().s("abcdef").i(2).i(3).op(59).out(0); }, "aef"},
      {"remove past end", [] { return Code().s("abc").i(2).i(9).op(59).out(0); }, "a"},
      {"ltrim", [] { return Code().s("  ab ").op(60).out(0); }, "ab "},
      {"rtrim", [] { return Code().s("  ab ").op(61).out(0); }, "  ab"},
      {"center", [] { return Code().s(" ab ").i(7).op(62).out(0); }, "  ab   "},
      {"hi", [] { return Code().i(0x12345678).op(79).out(3); }, "4660"},
      {"hi negative", [] { return Code().i(-1).op(79).out(3); }, "65535"},
      {"low", [] { return Code().i(0x12345678).op(80).out(3); }, "22136"},
      {"random 1", [] { return Code().i(1).op(81).out(3); }, "0"},
      {"random 0", [] { return Code().i(0).op(81).out(3); }, "0"},
      {"mod", [] { return Code().i(-7).i(3).op(82).out(3); }, "-1"},
      {"overstrike", [] { return Code().s("XY").s("abcd").i(2).op(83).out(0); }, "aXYd"},
      {"overstrike extends", [] { return Code().s("XY").s("ab").i(4).op(83).out(0); }, "ab XY"},
      {"matches ?", [] { return Code().s("abc").s("a?c").op(84).out(3); }, "1"},
      {"matches *", [] { return Code().s("abcdef").s("ab*x").op(84).out(3); }, "1"},
      {"matches differ", [] { return Code().s("abc").s("abd").op(84).out(3); }, "0"},
      {"matches short pattern", [] { return Code().s("ab  ").s("ab").op(84).out(3); }, "1"},
      {"matches short subject", [] { return Code().s("ab").s("ab*").op(84).out(3); }, "1"},
      {"matches short subject no star", [] { return Code().s("ab").s("abc").op(84).out(3); }, "0"},
      {"contains", [] { return Code().s("banana").s("nan").op(85).out(3); }, "3"},
      {"keyphys", [] { return Code().i(KN_ESC).op(86).out(3); }, "4100"},
      {"keylog", [] { return Code().i(KC_ESC).op(87).out(3); }, "259"},
  };
  // The rows hold functions, not finished code, so an expression is built after the reset for its
  // own row and no row depends on the one before it.
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    // Kept in a variable because its words are read again after the run to find the expected type.
    Code c = k.code();
    int type = -1;
    EXPECT_EQ(run(c, &type), k.want) << k.name;
    // The last word is the end mark and the one before it is OUTPUT, whose low three bits are the
    // column. Type numbers and column numbers agree, so a row ending in out(3) must leave type 3
    // in the accumulator.
    EXPECT_EQ(type, c.e.words()[c.e.words().size() - 2] & 7) << k.name;
    // A matching text is not enough, since a failed operation can also give 0 or an empty string;
    // the error number and detail are printed to show which it was.
    EXPECT_FALSE(error_pending()) << k.name << ": error " << err_state.number << " "
                                  << err_state.detail;
    // An empty stack shows that the operation removed exactly its own operands and that OUTPUT
    // took the one result.
    EXPECT_EQ(evalstk.top, 0u) << k.name;
  }
}

// Every comparison in every column on a smaller, an equal and a greater pair.
TEST_F(Machine, ComparisonsInEveryColumn) {
  // Indexed by column; entry 4 is empty and must not be called, so the column list below leaves it
  // out. The values 1 and 2 become b and c, 0.5 and 1.5, day numbers 1 and 2, integers 0 and 1,
  // reals -0.5 and 0, and indicators 1 and 2, so the order of the pair is kept in each column.
  const std::function<void(Code&, int)> pushes[7] = {
      [](Code& c, int v) { c.s(std::string(1, char('a' + v))); },
      [](Code& c, int v) { c.n(std::to_string(v - 1).append(".5").c_str()); },
      [](Code& c, int v) { c.n(std::to_string(v).c_str()); },
      [](Code& c, int v) { c.i(v - 1); },
      nullptr,
      [](Code& c, int v) { c.r(v * 0.5 - 1); },
      [](Code& c, int v) { c.b(v); },
  };
  // LT LE EQ GE GT NE for (1, 2), (1, 1), (2, 1)
  const char* want[6] = {"100", "110", "010", "011", "001", "101"};
  // Groups 17 to 22 follow the order of the wanted strings, hence the index group - 17. Group 18,
  // for example, is LE: 1 <= 2 and 1 <= 1 hold and 2 <= 1 does not, which gives 110.
  for (int group = 17; group <= 22; ++group)
    for (int column : {0, 1, 2, 3, 5, 6}) {
      // Collects one digit per pair, so a single comparison with the wanted string covers the
      // three outcomes and a failure shows which pair went wrong.
      std::string got;
      for (auto [a, b] : {std::pair{1, 2}, {1, 1}, {2, 1}}) {
        test::reset_expressions();
        program = test::MEMORY_PROGRAM_T{};
        Code c;
        // The left operand must be pushed first; swapped pushes would turn LT into GT and LE into
        // GE while EQ and NE still passed.
        pushes[column](c, a);
        pushes[column](c, b);
        // The result of a comparison is an integer whatever column was compared, so OUTPUT stays
        // in column 3.
        c.g(group, column).out(3);
        got += run(c);
      }
      EXPECT_EQ(got, want[group - 17]) << "group " << group << " column " << column;
    }
}

// The shorter string is compared as if filled up with blanks, and zero bytes at the end count as
// blanks too. So ab equals ab followed by a blank, but is less than abc, because a blank sorts
// before c.
TEST_F(Machine, StringComparisonsPadWithBlanks) {
  // The texts are std::string because one of them holds zero bytes: it is built with an explicit
  // length of 4, where a plain C string would end after ab.
  const struct { std::string a, b; int group; const char* want; } cases[] = {
      {"ab ", "ab", 19, "1"},   {"ab", std::string("ab\0\0", 4), 19, "1"},
      {"ab", "ab  x", 19, "0"}, {"ab", "ab ", 17, "0"},
      {"ab", "ab ", 18, "1"},   {"ab", "abc", 17, "1"},
      {"ab ", "ab", 22, "0"},   {"b", "abc", 21, "1"},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    EXPECT_EQ(run(Code().s(k.a).s(k.b).g(k.group, 0).out(3)), k.want) << k.a << " " << k.group;
  }
}

// Integers wrap in 32 bits; every division, modulo and rounding has a defined result.
TEST_F(Machine, IntegerEdges) {
  // In C++ the smallest integer divided by -1, and an integer division by zero, are undefined, so
  // the machine has to settle them before dividing. Negating -2147483648 wraps back to itself, and
  // a division by zero gives 0 without an error. Conversions that do not fit give 0 with an error:
  // 4136 from real to integer, 4135 from number to integer, 17 from real to number or date.
  // 2147483647.4 still fits, as it rounds down to the maximum.
  const struct { const char* name; std::function<Code()> code; const char* want; int error; } cases[] = {
      {"max + 1", [] { return Code().i(INT_MAX).i(1).g(8, 3).out(3); }, "-2147483648", 0},
      {"min - 1", [] { return Code().i(INT_MIN).i(1).g(9, 3).out(3); }, "2147483647", 0},
      {"min * -1", [] { return Code().i(INT_MIN).i(-1).g(10, 3).out(3); }, "-2147483648", 0},
      {"min / -1", [] { return Code().i(INT_MIN).i(-1).g(11, 3).out(3); }, "-2147483648", 0},
      {"7 / 0", [] { return Code().i(7).i(0).g(11, 3).out(3); }, "0", 0},
      {"-min", [] { return Code().i(INT_MIN).g(16, 3).out(3); }, "-2147483648", 0},
      {"abs min", [] { return Code().i(INT_MIN).g(23, 3).out(3); }, "-2147483648", 0},
      {"7 mod 0", [] { return Code().i(7).i(0).op(82).out(3); }, "0", 0},
      {"min mod -1", [] { return Code().i(INT_MIN).i(-1).op(82).out(3); }, "0", 0},
      {"1.0 / 0.0", [] { return Code().r(1).r(0).g(11, 5).out(5); }, "0", 0},
      {"7 / 0 packed", [] { return Code().n("7").n("0").g(11, 1).out(1); }, "0", 0},
      {"round 3e9", [] { return Code().r(3e9).g(29, 5).out(3); }, "0", 4136},
      {"round nan", [] { return Code().r(NAN).g(29, 5).out(3); }, "0", 4136},
      {"round max", [] { return Code().r(2147483647.4).g(29, 5).out(3); }, "2147483647", 0},
      {"toint 3e9", [] { return Code().r(3e9).g(26, 5).out(3); }, "0", 4136},
      {"toint number", [] { return Code().n("3000000000").g(26, 1).out(3); }, "0", 4135},
      {"nan to number", [] { return Code().r(NAN).g(27, 5).out(1); }, "0", 17},
      {"1e300 to number", [] { return Code().r(1e300).g(27, 5).out(1); }, "0", 17},
      {"1e14 to date", [] { return Code().r(-1e14).g(25, 5).out(1); }, "0", 17},
      {"inf to number", [] { return Code().r(HUGE_VAL).g(27, 5).out(1); }, "0", 17},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    EXPECT_EQ(run(k.code()), k.want) << k.name;
    // Compared in the rows without an error as well, where the number must be 0, so a wrapped
    // result that also raised an error would fail.
    EXPECT_EQ(error_number(), k.error) << k.name;
  }
}

// Domain errors, poles and overflows of the library functions are error 59 with the C name
// and the result 0; underflow and the functions' own zero cases are no error.
TEST_F(Machine, MathematicalErrors) {
  // The detail column doubles as a switch: a name means that error 59 with this name is wanted,
  // and an empty text means that no error is wanted. The power rows show the difference: -8 to 0.5
  // has no real result, while -8 to the whole exponent 3 has one.
  const struct { const char* name; std::function<Code()> code; const char* detail; } cases[] = {
      {"EXP(1000)", [] { return Code().r(1000).op(33).out(5); }, "exp"},
      {"ASIN(2)", [] { return Code().r(2).op(35).out(5); }, "asin"},
      {"ACOS(-2)", [] { return Code().r(-2).op(37).out(5); }, "acos"},
      {"-8 ^ 0.5", [] { return Code().r(-8).r(0.5).op(41).out(5); }, "pow"},
      {"0 ^ -1", [] { return Code().r(0).r(-1).op(41).out(5); }, "pow"},
      {"10 ^ 400", [] { return Code().r(10).r(400).op(41).out(5); }, "pow"},
      {"SIN(inf)", [] { return Code().r(HUGE_VAL).op(34).out(5); }, "sin"},
      {"EXP(-1000)", [] { return Code().r(-1000).op(33).out(5); }, ""},
      {"LOG(0)", [] { return Code().r(0).op(32).out(5); }, ""},
      {"LOG(-1)", [] { return Code().r(-1).op(32).out(5); }, ""},
      {"-8 ^ 3", [] { return Code().r(-8).r(3).op(41).out(5); }, ""},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    std::string got = run(k.code());
    // Tests the first character, so an empty detail takes the branch that looks at the error state
    // alone and leaves the value in got unchecked.
    if (*k.detail) {
      EXPECT_EQ(got, "0") << k.name;
      EXPECT_EQ(error_number(), 59) << k.name;
      // The detail is a character array, so its contents are compared and not its address.
      EXPECT_STREQ(err_state.detail, k.detail) << k.name;
    } else {
      EXPECT_FALSE(error_pending()) << k.name;
    }
  }
  // The loop does not compare values for the rows without an error, so one of them is run again
  // here: a negative base with a whole exponent must keep its sign, -8 * -8 * -8 = -512.
  test::reset_expressions();
  EXPECT_EQ(run(Code().r(-8).r(3).op(41).out(5)), "-512");
}

// Strings stay within the maximum string length whatever the code asks.
TEST_F(Machine, StringsPastTheMaximumLength) {
  // Longer than the maximum of 2047, so that loading the literal by itself, with no operation, has
  // to cut it.
  std::string big(3000, 'x');
  EXPECT_EQ(run(Code().s(big).out(0)).size(), 2047u);  // a literal with a longer length
  test::reset_expressions();
  program = test::MEMORY_PROGRAM_T{};
  // Concatenation keeps all of the right string and cuts the left one.
  std::string got = run(Code().s(std::string(2000, 'a')).s(std::string(100, 'b')).g(8, 0).out(0));
  // The 100 characters on the right leave 2047 - 100 = 1947 places for the left string, which
  // loses its last 53.
  EXPECT_EQ(got, std::string(1947, 'a') + std::string(100, 'b'));
  // The lengths show where the cut falls. REPEAT adds whole copies: 682 copies of 3 make 2046, and
  // one more would not fit. INSERT at 2046 pads the text to 2045 characters and has room for two
  // of the three new ones. At 2048 it leaves the text a alone, so the length is 1. OVERSTRIKE at
  // 2047 has room for one character after 2046.
  const struct { const char* name; std::function<Code()> code; size_t length; } cases[] = {
      {"repeat", [] { return Code().s("abc").i(1000).op(55).out(0); }, 2046},
      {"pad", [] { return Code().s("abc").i(99999).op(52).out(0); }, 2047},
      {"center", [] { return Code().s("abc").i(99999).op(62).out(0); }, 2047},
      {"insert at the end", [] { return Code().s("xyz").s("a").i(2046).op(58).out(0); }, 2047},
      {"insert past the maximum", [] { return Code().s("xyz").s("a").i(2048).op(58).out(0); }, 1},
      {"overstrike", [] { return Code().s("xyz").s("a").i(2047).op(83).out(0); }, 2047},
      {"replaces of empty text", [] { return Code().s("").s("ab").s("xy").op(57).out(0); }, 2047},
      {"join", [] { return Code().s(std::string(2047, 'a')).s("b").g(10, 0).out(0); }, 2047},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    EXPECT_EQ(run(k.code()).size(), k.length) << k.name;
    // Reaching the maximum cuts the text silently; it is not reported as an error.
    EXPECT_FALSE(error_pending()) << k.name;
  }
}

// Counts and positions outside the text: what each function acts as.
TEST_F(Machine, CountsAndPositionsOutsideTheText) {
  // Positions count from 1. INSERT and OVERSTRIKE treat a position below 1 as the front, while
  // REMOVE with such a start changes nothing and MID gives an empty string. A negative length or
  // count acts as zero, and one beyond the text stops at its end, except in PAD and CENTER, where
  // it is the new width.
  const struct { const char* name; std::function<Code()> code; const char* want; } cases[] = {
      {"left -1: none", [] { return Code().s("abc").i(-1).op(50).out(0); }, ""},
      {"left 9: all", [] { return Code().s("abc").i(9).op(50).out(0); }, "abc"},
      {"right -1: none", [] { return Code().s("abc").i(-1).op(51).out(0); }, ""},
      {"right 9: all", [] { return Code().s("abc").i(9).op(51).out(0); }, "abc"},
      {"pad -1: empty", [] { return Code().s("abc").i(-1).op(52).out(0); }, ""},
      {"mid length -1: empty", [] { return Code().s("abc").i(-1).i(1).op(53).out(0); }, ""},
      {"mid start -5: empty", [] { return Code().s("abc").i(2).i(-5).op(53).out(0); }, ""},
      {"repeat -2: empty", [] { return Code().s("abc").i(-2).op(55).out(0); }, ""},
      {"insert 0: at the front", [] { return Code().s("X").s("abc").i(0).op(58).out(0); }, "Xabc"},
      {"remove at 0: nothing", [] { return Code().s("abc").i(0).i(2).op(59).out(0); }, "abc"},
      {"remove -1 chars: nothing", [] { return Code().s("abc").i(1).i(-1).op(59).out(0); }, "abc"},
      {"remove past the end: nothing", [] { return Code().s("abc").i(4).i(1).op(59).out(0); }, "abc"},
      {"center -3: empty", [] { return Code().s("abc").i(-3).op(62).out(0); }, ""},
      {"center 2: cut", [] { return Code().s("abc").i(2).op(62).out(0); }, "ab"},
      {"overstrike -4: at the front", [] { return Code().s("X").s("abc").i(-4).op(83).out(0); }, "Xbc"},
      {"replace of empty text", [] { return Code().s("").s("ab").s("x").op(56).out(0); }, "xab"},
      {"replaces empty by empty", [] { return Code().s("").s("ab").s("").op(57).out(0); }, "ab"},
      {"contains empty", [] { return Code().s("abc").s("").op(85).out(3); }, "0"},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    EXPECT_EQ(run(k.code()), k.want) << k.name;
  }
}

// Group 6 and 7 read the data area; places outside it, and variable numbers that name
// nothing, are error 50.
TEST_F(Machine, DataAreaLoads) {
  // A place in the data area, used unchanged both by the variable loads here and by the operand
  // descriptors of the next test.
  uint16_t str = program.add_string(8, "hello");
  // The variable loads for numbers and reals below take this place minus one, whereas an operand
  // descriptor takes the returned place as it is. Mixing up the two would read from a neighbouring
  // byte.
  uint16_t num = program.add_number(test::packed("12.5").b);
  uint16_t real = program.add_real(0.25);
  intvar[7] = 77;
  indicator[5] = 1;
  // Set here because the row for system word 0xC004 reads this variable and expects 2047.
  max_string_length = 2047;
  // A complete expression with its own OUTPUT and end word, computing 6 * 7. It is placed in the
  // data area as bytes, and the stored row runs it from there and expects 42.
  Code stored;
  stored.i(6).i(7).g(10, 3).out(3);
  // Taken before the insertion, so that it is the offset of the first byte of the stored
  // expression; after the insertion it would point past its end.
  size_t at = program.data.size();
  std::vector<uint8_t> sb = stored.e.bytes();
  program.data.insert(program.data.end(), sb.begin(), sb.end());
  // Indicator 0x85 is number 5 with the bit 0x80 set, which negates it, so the stored 1 is read as
  // 0. In the rows with error 50 the wanted text is a filler that the loop does not compare.
  const struct { const char* name; std::function<Code()> code; const char* want; int error; } cases[] = {
      {"string", [&] { Code c; c.e.variable(0, str); return c.out(0); }, "hello", 0},
      {"number", [&] { Code c; c.e.variable(1, uint16_t(num - 1)); return c.out(1); }, "12.5", 0},
      {"real", [&] { Code c; c.e.variable(5, uint16_t(real - 1)); return c.out(5); }, "0.25", 0},
      {"integer variable", [] { Code c; c.e.variable(3, 7); return c.out(3); }, "77", 0},
      {"indicator", [] { Code c; c.e.variable(6, 5); return c.out(3); }, "1", 0},
      {"negated indicator", [] { Code c; c.e.variable(6, 0x85); return c.out(3); }, "0", 0},
      {"key-map word 0x8000", [] { Code c; c.e.variable(3, 0x8000); return c.out(3); }, "0", 0},
      {"key-map word 0x9FFF", [] { Code c; c.e.variable(3, 0x9FFF); return c.out(3); }, "0", 0},
      {"system 0xC004", [] { Code c; c.e.variable(3, 0xC004); return c.out(3); }, "2047", 0},
      {"stored", [&] { Code c; c.e.stored(3, uint16_t(at)); return c.out(3); }, "42", 0},
      {"variable 384", [] { Code c; c.e.variable(3, 384); return c.out(3); }, "", 50},
      {"variable 32767", [] { Code c; c.e.variable(3, 32767); return c.out(3); }, "", 50},
      {"indicator 256", [] { Code c; c.e.variable(6, 256); return c.out(3); }, "", 50},
      {"string past the end", [] { Code c; c.e.variable(0, 60000); return c.out(0); }, "", 50},
      {"number past the end", [] { Code c; c.e.variable(1, 60000); return c.out(1); }, "", 50},
      {"real past the end", [] { Code c; c.e.variable(5, 60000); return c.out(5); }, "", 50},
      {"stored past the end", [] { Code c; c.e.stored(3, 60000); return c.out(3); }, "", 50},
  };
  // Installed after the last addition to the data area, since adding to it changes its size and
  // may move its bytes.
  program.install();
  for (const auto& k : cases) {
    // The rows share the data area and variables set up above, so the error is cleared between
    // them but the program is not replaced.
    clear_error();
    std::string got = run(k.code());
    EXPECT_EQ(error_number(), k.error) << k.name;
    // After a refused load the check is on the error number and the empty stack, not on the text
    // in the accumulator.
    if (!k.error) {
      EXPECT_EQ(got, k.want) << k.name;
    }
    EXPECT_EQ(evalstk.top, 0u) << k.name;
  }
}

// A descriptor names where a value lies and its own type, which may differ from the column of the
// load. The value is then converted: integer variable 9 holds 12 and arrives in the string column
// as the text 12.
TEST_F(Machine, OperandDescriptors) {
  uint16_t str = program.add_string(8, "abc");
  uint16_t num = program.add_number(test::packed("-4").b);
  intvar[9] = 12;
  indicator[3] = 1;
  // An immediate value sits in the descriptor itself as 16 bits with a sign, so 0xFFFE is -2 and
  // not 65534, also when it is loaded as a real.
  const struct { const char* name; uint8_t column; test::OPERAND_BYTES_T operand; const char* want; } cases[] = {
      {"string", 0, test::operand(SC_DATA_STRING, VT_STRING, str), "abc"},
      {"number", 1, test::operand(SC_DATA_NUMBER, VT_NUMBER, num), "-4"},
      {"number as integer", 3, test::operand(SC_DATA_NUMBER, VT_NUMBER, num), "-4"},
      {"integer as string", 0, test::operand(SC_VARIABLE, VT_INTEGER, 9), "12"},
      {"indicator", 6, test::operand(SC_VARIABLE, VT_INDICATOR, 3), "1"},
      {"immediate as real", 5, test::operand(SC_IMMEDIATE, VT_INTEGER, 0xFFFE), "-2"},
  };
  for (const auto& k : cases) {
    Code c;
    // The three descriptor bytes are passed as a word and a byte. The word is put together low
    // byte first: bytes 0x34 and 0x12 would give 0x1234.
    c.e.operand(k.column, uint16_t(k.operand.b[0] | k.operand.b[1] << 8), k.operand.b[2]);
    EXPECT_EQ(run(c.out(k.column)), k.want) << k.name;
    EXPECT_FALSE(error_pending()) << k.name;
  }
}

// Code words without a handler end the expression with error 50 and the word in decimal.
TEST_F(Machine, InvalidCodeWords) {
  for (uint16_t w : {1, 7, 12, 15, 19, 31, 100, 232, 252, 255, 287, 291, 296, 312, 322, 323,
                     9999, 0xFFFF}) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    Code c;
    // Puts a value on the stack before the bad word, so the check for an empty stack at the end
    // shows that the machine clears it when it gives up.
    c.i(5);
    // Appends the raw word, since the other helpers build words from an operation number.
    c.e.word(w);
    c.out(3);
    std::string got = run(c);
    EXPECT_EQ(error_number(), 50) << w;
    // The detail is text in decimal, so 0xFFFF must appear as 65535.
    EXPECT_EQ(std::string(err_state.detail), std::to_string(w)) << w;
    // The OUTPUT after the bad word asks for an integer. A string type here shows that it was not
    // reached and that the accumulator holds an empty string, not the 5.
    EXPECT_EQ(acc.type, VT_STRING) << w;
    EXPECT_EQ(got, "") << w;
    EXPECT_EQ(evalstk.top, 0u) << w;
  }
}

// String division is error 56; the expression goes on with an empty string.
TEST_F(Machine, StringDivision) {
  // Kept apart from the table of groups, whose loop demands that no error is pending.
  EXPECT_EQ(run(Code().s("ab").s("c").g(11, 0).out(0)), "");
  EXPECT_EQ(error_number(), 56);
}

// An expression whose last operation is not OUTPUT leaves a value behind.
TEST_F(Machine, UnbalancedCodeIsStackError) {
  Code c;
  // Two values are pushed and OUTPUT takes the upper one, the 2, so the 1 is still on the stack
  // when the end word is reached.
  c.i(1).i(2).g(31, 3);
  c.e.end();
  run(c);
  EXPECT_EQ(error_number(), 50);
  EXPECT_STREQ(err_state.detail, "STACK");
  // The leftover value is removed as part of reporting the error, so it cannot reach a following
  // expression.
  EXPECT_EQ(evalstk.top, 0u);
}

// RANDOM stays below its bound, also for a negative bound (its sign does not count).
TEST_F(Machine, RandomStaysBelowItsBound) {
  // Collects the different results, because the bounds alone would also be met by a function that
  // returned 0 each time.
  std::set<int> seen;
  for (int k = 0; k < 200; ++k) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    // Odd rounds use 10 and even rounds -10; both must give 0 to 9.
    run(Code().i(k % 2 ? 10 : -10).op(81).out(3));
    EXPECT_GE(acc.integer, 0);
    EXPECT_LT(acc.integer, 10);
    seen.insert(acc.integer);
  }
  // With ten possible values and 200 draws, at least six different ones must turn up.
  EXPECT_GT(seen.size(), 5u);
}

// Jumps go forward from their distance word: and-jump, or-jump, jump and jump if false.
TEST_F(Machine, Jumps) {
  // When the jump is taken, the tested value stays as the result; when it is not, the value must
  // be dropped before the 9 is pushed. A 5 left under the 9 would end as the stack error, which
  // the check for a pending error catches.
  const struct { const char* name; int op; int32_t top; const char* want; } cases[] = {
      {"and-jump on 0 keeps the 0", 68, 0, "0"},
      {"and-jump on 5 goes on", 68, 5, "9"},
      {"or-jump on 5 keeps the 5", 69, 5, "5"},
      {"or-jump on 0 goes on", 69, 0, "9"},
  };
  for (const auto& k : cases) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    Code c;
    c.i(k.top);
    // The distance is not known yet: jump returns a mark, and land fills in the distance once the
    // code to be skipped has been written. A jump must therefore be landed before the expression
    // is run.
    int j = c.e.jump(uint8_t(k.op));
    c.i(9);
    c.e.land(j);
    EXPECT_EQ(run(c.out(3)), k.want) << k.name;
    EXPECT_FALSE(error_pending()) << k.name;
  }
  for (int cond : {0, 1}) {
    test::reset_expressions();
    program = test::MEMORY_PROGRAM_T{};
    Code c;
    c.i(cond);
    // Jump if false takes the condition off the stack, unlike the two jumps above, so one string
    // is left for OUTPUT on either path.
    int to_else = c.e.jump(71);
    c.s("then");
    int to_end = c.e.jump(70);
    // Lands after the jump that closes the first branch. With condition 0 the machine goes
    // straight to else; with 1 it pushes then and the second jump carries it past else. Landing
    // one step earlier would make the false path jump over else as well and leave nothing to
    // output.
    c.e.land(to_else);
    c.s("else");
    c.e.land(to_end);
    EXPECT_EQ(run(c.out(0)), cond ? "then" : "else");
    EXPECT_EQ(evalstk.top, 0u);
  }
}

}  // namespace
}  // namespace qx
