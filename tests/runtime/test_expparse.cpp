// The expression compiler through text_to_value over a loaded program (data items, windows
// and debug symbols): constants, strings, operators of both sets, the three precedence levels,
// type push-down, sign folding, names and references, every error with its detail, and the
// code of AND, OR, IF and sends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/natset.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/rthooks.h"
#include "tests/isam/support/isamfix.h"
#include "tests/runtime/support/exprfix.h"
#include "tools/vrx/vrxcode.h"

namespace qx {
namespace {

int compiles = 0;
void counting_compile(const char* text, int type) {
  ++compiles;
  compile_and_run(text, type);
}

class Compiler : public ::testing::Test {
 protected:
  test::LoadedProgram program;
  // Operand offsets of the program's data items, found in its data area.
  int string_at = 0, number_at = 0, real_at = 0, expr_at = 0;

  void SetUp() override {
    program.start();
    std::string why;
    ASSERT_TRUE(program.load(R"SRC(program P
string S1 10 "hello"
number N1 12.5
real R1 0.25
expr E1 i
  lit.i 6
  lit.i 7
  mul.i
  output.i
end
page
|Total ______ name ______
window W1 num 2 total $N1
window W2 text
endpage
symbol X "2 + 3"
symbol Y "x * 2"
symbol SELF "SELF + 1"
symbol LOOP "EVAL('LOOP')"
symbol GET_SIZE "19"
stop
)SRC", &why)) << why;
    string_at = find("hello");
    number_at = find(std::string(reinterpret_cast<const char*>(test::packed("12.5").b), 12)) + 1;
    double quarter = 0.25;
    uint64_t bits;
    std::memcpy(&bits, &quarter, 8);
    uint8_t rb[8];
    put_le64(rb, bits);
    real_at = find(std::string(reinterpret_cast<const char*>(rb), 8)) + 1;
    vrx::Expr e1;
    e1.lit_integer(6);
    e1.lit_integer(7);
    std::vector<uint8_t> code = e1.bytes();
    expr_at = find(std::string(code.begin(), code.end())) + 1;
    intvar[7] = 70;
    indicator[1] = 1;
    runtime_hooks.compile_and_run = counting_compile;
    compiles = 0;
  }
  void TearDown() override { program.stop(); }

  int find(const std::string& bytes) {
    std::string data(reinterpret_cast<const char*>(prog.data), data_area_bytes());
    size_t at = data.find(bytes);
    EXPECT_NE(at, std::string::npos);
    return int(at);
  }

  std::string value(const std::string& text, int type) {
    clear_error();
    return test::value_text(text.c_str(), type);
  }

  // The words that compile_expression leaves on the stack.
  std::vector<uint16_t> code_of(const char* text, int type) {
    clear_error();
    evalstk.top = 0;
    compile_expression(text, type);
    std::vector<uint16_t> words;
    for (uint32_t at = 0; at + 2 <= evalstk.top; at += 2) words.push_back(get_le16(evalstk.base + at));
    evalstk.top = 0;
    return words;
  }

  static std::vector<uint16_t> words_of(vrx::Expr& e) {
    e.word(88);
    e.word(0);
    return e.words();
  }
};

struct TextCase {
  std::string text;
  int type;
  std::string want;
};

// Scanner forms, operators, precedence, push-down and folding: the value of each text.
TEST_F(Compiler, TextToValue) {
  const TextCase cases[] = {
      // constants and the scanner
      {"12", VT_NUMBER, "12"},             {"  12  ", VT_INTEGER, "12"},
      {"12+1", VT_NUMBER, "13"},           {"", VT_NUMBER, "0"},
      {"   ", VT_INTEGER, "0"},            {"$FF + 1", VT_INTEGER, "256"},
      {"$FFFFFFFF + 0", VT_INTEGER, "-1"}, {"'a\"b' + ''", VT_STRING, "a\"b"},
      {"\"a'b\" + ''", VT_STRING, "a'b"},  {"1.5e2 + 0", VT_REAL, "150"},
      {"123456789012 + 1", VT_NUMBER, "123456789013"},
      {"1/2/1990 + 1", VT_DATE, "01/03/1990"},
      {"1/2", VT_INTEGER, "0"},            {"1/2", VT_NUMBER, "0.5"},
      {"abs(-3)", VT_INTEGER, "3"},        {"Left('abc', 2)", VT_STRING, "ab"},
      // precedence: arithmetic flat and tightest, then comparisons, then AND and OR
      {"2 + 3 * 4", VT_INTEGER, "20"},     {"2 + (3 * 4)", VT_INTEGER, "14"},
      {"10 - 2 - 3", VT_INTEGER, "5"},     {"2 * 3 = 6 AND 1 < 2", VT_INTEGER, "1"},
      {"1 + 1 = 2 OR 0 = 1", VT_INTEGER, "1"},  {"1 < 2 = 1", VT_INTEGER, "1"},
      // operators of the newer set and the operator words
      {"1 <> 2", VT_INTEGER, "1"},         {"2 =< 2", VT_INTEGER, "1"},
      {"2 <= 1", VT_INTEGER, "0"},         {"2 => 3", VT_INTEGER, "0"},
      {"3 >= 3", VT_INTEGER, "1"},         {"3 > 2", VT_INTEGER, "1"},
      {"3 LT 2", VT_INTEGER, "0"},         {"3 ne 2", VT_INTEGER, "1"},
      {"12 IAND 10", VT_INTEGER, "8"},     {"12 IOR 3", VT_INTEGER, "15"},
      {"4 MIN 9", VT_INTEGER, "4"},        {"4 MAX 9", VT_INTEGER, "9"},
      {"2 ^ 10", VT_INTEGER, "1024"},      {"'abc' MATCHES 'a?c'", VT_INTEGER, "1"},
      {"'banana' CONTAINS 'nan' AND 1", VT_INTEGER, "1"},
      {"2 $H 3", VT_INTEGER, "8"},         {"'a' $O 'b'", VT_STRING, "ab"},
      {"'b' $P 'abc'", VT_INTEGER, "2"},   {"7 $q 3", VT_INTEGER, "1"},
      {"5 $. 3", VT_INTEGER, "5"},         {"5 $( 3", VT_INTEGER, "2"},
      // type push-down: a literal takes a higher-ranked context; parentheses are fixed
      {"7/2 + 0.5", VT_NUMBER, "4"},       {"(7/2) + 0.5", VT_NUMBER, "3.5"},
      {"7/2", VT_REAL, "3.5"},             {"7/2", VT_INTEGER, "3"},
      {"'5' + 2", VT_INTEGER, "7"},        {"'ab' + 'cd'", VT_STRING, "abcd"},
      {"1 + 2", VT_STRING, "3"},           {"SQRT(7/2)", VT_REAL, "1.73205"},
      {"1/2/1990 < 1/3/1990", VT_INTEGER, "1"},
      // AND and OR give 0 or 1 whatever their operands are
      {"3 AND 2", VT_INTEGER, "1"},        {"2 OR 0", VT_INTEGER, "1"},
      {"0 OR 0", VT_INTEGER, "0"},         {"0 AND 1", VT_INTEGER, "0"},
      {"AND(1, 1)", VT_INTEGER, "1"},      {"'0' OR 0", VT_INTEGER, "0"},
      // sign folding, negation and NOT
      {"-5", VT_INTEGER, "-5"},            {"-(5)", VT_INTEGER, "-5"},
      {"-(2 + 3)", VT_INTEGER, "-5"},      {"- -5 + 0", VT_INTEGER, "5"},
      {"-'ab  ' + 'c'", VT_STRING, "abc"}, {"-1.5 * 2", VT_NUMBER, "-3"},
      {"~(0)", VT_INTEGER, "1"},           {"NOT(5)", VT_INTEGER, "0"},
      // functions, IF and ITEM
      {"IF(1 > 2, 'a', 'b')", VT_STRING, "b"},       {"IF(1, 2, 3.5)", -1, "2"},
      {"MID('abcdef', 2, 3)", VT_STRING, "cd"},      {"LEFT('abc' ITEM 2)", VT_STRING, "ab"},
      {"LEFT('abc', ITEM 1)", VT_STRING, "a"},       {"ROUND(2.5)", VT_INTEGER, "3"},
      {"ROUND(|VI7)", VT_INTEGER, "70"},             {"LENGTH('abcd')", VT_INTEGER, "4"},
      {"STRING(12)", VT_STRING, "12"},               {"INTEGER('3' + '4')", VT_INTEGER, "34"},
      {"NUMBER(1) / 4", VT_NUMBER, "0.25"},          {"MOD(-7, 3)", VT_INTEGER, "-1"},
      {"EVAL('2 + 3 * 4')", VT_STRING, "20"},        {"HI($10000)", VT_INTEGER, "1"},
      // symbols compiled in place
      {"X", VT_INTEGER, "5"},              {"y + 1", VT_INTEGER, "11"},
      {"size(1, 2) + 0", VT_INTEGER, "0"},
      // references
      {"|1", VT_INTEGER, "1"},             {"|$81", VT_INTEGER, "0"},
      {"|CS'abc' + ''", VT_STRING, "abc"}, {"|CN12.5 + 0", VT_NUMBER, "12.5"},
      {"|CR2.5 * 2", VT_REAL, "5"},        {"|CD01/02/1990 + 0", VT_DATE, "01/02/1990"},
      {"|CD01.02.1990 + 1", VT_DATE, "01/03/1990"},  {"|CI-7 + 0", VT_INTEGER, "-7"},
      {"|CL8 * 2", VT_INTEGER, "16"},      {"|CB1 AND 1", VT_INTEGER, "1"},
      {"|VI7 + 1", VT_INTEGER, "71"},      {"|VI-16380", VT_INTEGER, "2047"},
      {"|VI-32768+|VI-16380", VT_INTEGER, "2047"},   {"|VB1 AND 1", VT_INTEGER, "1"},
      {"|WN1% + 0", VT_NUMBER, "12.5"},    {"|WS2 + 'x'", VT_STRING, "x"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(value(k.text, k.type), k.want) << k.text;
    EXPECT_FALSE(error_pending()) << k.text << ": error " << err_state.number << " "
                                  << err_state.detail;
    EXPECT_EQ(evalstk.top, 0u) << k.text;
  }
}

// Data-area references, whose offsets come from the loaded program.
TEST_F(Compiler, DataAreaReferences) {
  EXPECT_EQ(value("|VS" + std::to_string(string_at) + " + '!'", VT_STRING), "hello!");
  EXPECT_EQ(value("|VN" + std::to_string(number_at) + " * 2", VT_NUMBER), "25");
  EXPECT_EQ(value("|VR" + std::to_string(real_at) + " * 2", VT_REAL), "0.5");
  EXPECT_EQ(value("|EI" + std::to_string(expr_at) + " + 0", VT_INTEGER), "42");
  EXPECT_FALSE(error_pending()) << err_state.number;
}

// Fields of an open file: direct (group 2) and indirect (group 5 with the indirect bit).
TEST_F(Compiler, FieldReferences) {
  test::FIX_HEADER_T h;
  h.fields = {{1, 8, 0}, {9, 6, 1, 1}};
  h.record_length = 16;
  program.put_file("F.DAT", test::fixture_data_file(h, {}));
  program.put_file("filelist.cfg", test::fixture_filelist({{1, "F", "F", "F"}}, 3));
  set_multiuser(false);
  ASSERT_EQ(filelist_open(), 1);
  ASSERT_EQ(db_open(1, 0, 0, 0), 0);
  ASSERT_TRUE(put_field_string(1, 1, "abc"));
  ASSERT_TRUE(put_field_number(1, 2, test::packed("12.5").b));
  EXPECT_EQ(value("|FS1,1 + '!'", VT_STRING), "abc     !");
  EXPECT_EQ(value("|FN1,2 * 2", VT_NUMBER), "25");
  EXPECT_EQ(value("|FI1,2 + 1", VT_INTEGER), "13");
  EXPECT_EQ(value("-|FS1,1& + '!'", VT_STRING), "abc!");
  EXPECT_EQ(value("|FN1,2& + 0.5", VT_NUMBER), "13");
  EXPECT_FALSE(error_pending()) << err_state.number;
  value("|FN1,9 + 0", VT_NUMBER);  // no field 9
  EXPECT_EQ(error_number(), 77);
  db_close_all();
  filelist_close();
}

// A text that is one constant converts without the compiler; anything more is compiled.
TEST_F(Compiler, ConstantsNeedNoCompiler) {
  for (const char* text : {"12", " -3 ", "1.25", "1/2/1990", "", "   "}) value(text, VT_NUMBER);
  EXPECT_EQ(compiles, 0);
  value("12+1", VT_NUMBER);
  EXPECT_EQ(compiles, 1);
}

// Each error of the compiler with its detail; nothing runs after one.
TEST_F(Compiler, ErrorsAndTheirDetails) {
  const struct { std::string text; int error; const char* detail; } cases[] = {
      {"$123456789", 51, "$123456789"},   {"$ + 1", 51, "$"},
      {"$ff", 51, "$"},                   {"'abc", 51, "'"},
      {"(2 + 3", 51, ")"},                {"LEFT('a')", 51, ","},
      {"LEFT 'a'", 51, "("},              {"1.5.12345 + 1", 51, ""},
      {"2 ! 3", 52, "!"},                 {"2 FOO 3", 52, "FOO"},
      {"2 3", 52, "3"},                   {"2 $e 3", 52, "$e"},
      {"2 $! 3", 52, "$!"},               {"foo + 1", 54, "FOO"},
      {"like('a')", 54, "LIKE"},          {"2)", 54, ")"},
      {"2, 3", 54, ", 3"},                {"2 +", 54, ""},
      {"SELF", 54, "SELF"},               {"|256", 55, "|256"},
      {"|X5", 55, "|X"},                  {"|VQ5", 55, "|VQ"},
      {"|CZ1", 55, "|CZ"},                {"|VI384", 55, "|VI384"},
      {"|VI-5+|VI3", 55, "|VI-5+|VI3"},   {"|VS99999", 55, "|VS99999"},
      {"|VS0", 55, "|VS0"},               {"|VN65000", 55, "|VN65000"},
      {"|EI60000", 55, "|EI60000"},       {"|FS300,2&", 55, "|FS300,2&"},
      {"|FN1,300&", 55, "|FN1,300&"},     {"|FS70000,1", 55, "|FS70000,1"},
      {"|WN9%", 55, "|WN9%"},             {"|WN0%", 55, "|WN0%"},
      {"|WS2%", 56, ""},                  {"|CD01-02-1990", 16, ""},
      {"|CD01/02", 16, ""},
  };
  for (const auto& k : cases) {
    value(k.text, VT_INTEGER);
    EXPECT_EQ(error_number(), k.error) << k.text;
    EXPECT_STREQ(err_state.detail, k.detail) << k.text;
    EXPECT_EQ(acc.integer, 0) << k.text;
    EXPECT_EQ(evalstk.top, 0u) << k.text;
  }
}

// Parentheses and calls nest to a fixed depth; a symbol text that EVALs its own name ends
// with the stack error of the evaluation stack or the machine stack.
TEST_F(Compiler, Nesting) {
  std::string deep(60, '(');
  deep += "1" + std::string(60, ')');
  EXPECT_EQ(value(deep, VT_INTEGER), "1");
  EXPECT_FALSE(error_pending());
  std::string deeper(70, '(');
  deeper += "1" + std::string(70, ')');
  value(deeper, VT_INTEGER);
  EXPECT_EQ(error_number(), 57);
  std::string calls;
  for (int i = 0; i < 70; ++i) calls += "ABS(";
  calls += "1" + std::string(70, ')');
  value(calls, VT_INTEGER);
  EXPECT_EQ(error_number(), 57);
  value("LOOP", VT_STRING);
  EXPECT_TRUE(error_number() == 57 || error_number() == 89) << error_number();
  EXPECT_EQ(evalstk.top, 0u);
}

// The older operator set of revisions below 30: "<" and ">" are MIN and MAX, +, -, * take
// numbers only; "/" works on numbers up to revision 22.
TEST_F(Compiler, OlderOperatorSet) {
  select_operator_set(29);
  EXPECT_EQ(value("3 < 5", VT_INTEGER), "3");
  EXPECT_EQ(value("3 > 5", VT_INTEGER), "5");
  EXPECT_EQ(value("3 =< 5", VT_INTEGER), "1");
  EXPECT_EQ(value("'2' + '3'", -1), "5");
  EXPECT_EQ(value("7/2", -1), "3");
  value("1 <= 2", VT_INTEGER);
  EXPECT_EQ(error_number(), 54);
  select_operator_set(20);
  EXPECT_EQ(value("7/2", -1), "3.5");
  select_operator_set(0);  // counts as 23
  EXPECT_EQ(value("7/2", -1), "3");
  select_operator_set(30);
  EXPECT_EQ(value("3 < 5", VT_INTEGER), "1");
  EXPECT_EQ(value("'2' + '3'", -1), "23");
}

// The national decimal character in constants and in words.
TEST_F(Compiler, NationalDecimalCharacter) {
  natset().decimal_separator = ',';
  EXPECT_EQ(value("1,5 * 2", VT_NUMBER), "3");
  EXPECT_EQ(value("1,5 + 1", VT_STRING), "2,5");
  natset().decimal_separator = '.';
}

// The code of IF, AND and OR: jumps patched to their distances, indicator operands left as
// they are and any other operand compared with 0.
TEST_F(Compiler, CodeOfIfAndOr) {
  {
    vrx::Expr e;
    e.variable(VT_INDICATOR, 1);
    int to_else = e.jump(71);
    e.lit_integer(2);
    int to_end = e.jump(70);
    e.land(to_else);
    e.lit_integer(3);
    e.land(to_end);
    e.group(31, VT_INTEGER);
    e.end();
    EXPECT_EQ(code_of("IF(|1, 2, 3)", VT_INTEGER), words_of(e));
  }
  {
    vrx::Expr e;
    e.variable(VT_INDICATOR, 1);
    int j = e.jump(69);
    e.lit_integer(5);
    e.lit_integer(0, VT_INDICATOR);
    e.group(22, VT_INDICATOR);
    e.land(j);
    e.group(31, VT_INTEGER);
    e.end();
    EXPECT_EQ(code_of("|1 OR 5", VT_INTEGER), words_of(e));
  }
  {
    vrx::Expr e;
    e.lit_integer(3);
    e.lit_integer(2);
    e.group(17, VT_INTEGER);
    int j = e.jump(68);
    e.variable(VT_INTEGER, 7);
    e.lit_integer(0, VT_INDICATOR);
    e.group(22, VT_INDICATOR);
    e.land(j);
    e.group(31, VT_INDICATOR);
    e.end();
    EXPECT_EQ(code_of("3 < 2 AND |VI7", VT_INDICATOR), words_of(e));
  }
}

// A message send's code: the argument count saved and restored around the expression, the
// second argument in the register, the send in the result's column.
TEST_F(Compiler, CodeOfASend) {
  vrx::Expr e;
  e.single(77);
  e.lit_integer(5);
  e.lit_integer(9);
  e.single(74);
  e.send(VT_INTEGER, 19);
  e.group(31, VT_INTEGER);
  e.single(78);
  e.end();
  EXPECT_EQ(code_of("SIZE(5, 9)", VT_INTEGER), words_of(e));
  // A text with an odd count of words gets a 0 word after it before it runs.
  code_of("1", VT_INTEGER);
  EXPECT_EQ(emitted_words % 2, 1u);
}

}  // namespace
}  // namespace qx
