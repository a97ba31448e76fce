// Message sends and user functions of the expression machine over fake hooks: the message
// descriptor table and its signature classes, GET_ sends compiled from text per class, the
// two argument paths (argument stack and message-argument register, by value and by
// address), the in-expression flag, the stop flag, and the outer expression's top string,
// which no nested run may change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "runtime/argstack.h"
#include "runtime/evalstk.h"
#include "runtime/expparse.h"
#include "runtime/expr.h"
#include "runtime/interp.h"
#include "runtime/numconst.h"
#include "runtime/rthooks.h"
#include "tests/runtime/support/exprfix.h"
#include "ui/msgdesc.h"

namespace qx {
namespace {

// What the fake send saw, and what it answers.
struct SEEN_T {
  int calls = 0;
  int object = 0, message = 0;
  intptr_t arg1 = 0, arg2 = 0;
  uint16_t in_expression = 0;
  std::vector<std::string> arguments;  // the argument stack's counted arguments, as text
  std::string by_address;              // what arg1 pointed to (strings, numbers)
  bool grow = false;                   // grow the evaluation stack inside the send
  bool clobber = false;                // overwrite valstr inside the send
  bool stop = false;
};
SEEN_T seen;
uint8_t number_answer[12];

std::string slot_text(int32_t s) {
  load_arg_slot(s);
  return test::accumulator_text();
}

intptr_t fake_send(int object, int message, intptr_t arg1, intptr_t arg2) {
  ++seen.calls;
  seen.object = object;
  seen.message = message;
  seen.arg1 = arg1;
  seen.arg2 = arg2;
  seen.in_expression = in_expression;
  seen.arguments.clear();
  for (int32_t s = arg_top - arg_count + 1; s <= arg_top; ++s) seen.arguments.push_back(slot_text(s));
  if (seen.grow) {
    int32_t depth = eval_stack_reserve(40000);
    std::memset(evalstk.base + depth * 4, 0x5A, 40000);
    eval_stack_set_depth(depth);
  }
  if (seen.clobber) set_valstr_text("JUNK");
  if (seen.stop) interp.stop = 1;
  int type = message >= 0 && message <= LAST_BUILTIN_MESSAGE
                 ? desc_result_type(message_descriptor(message)) : VT_INTEGER;
  if (type == VT_STRING) return reinterpret_cast<intptr_t>("answer");
  if (type == VT_NUMBER) return reinterpret_cast<intptr_t>(number_answer);
  return 7;
}

intptr_t fake_user_function(int32_t label) {
  ++seen.calls;
  seen.message = label;
  seen.in_expression = in_expression;
  set_valstr_text("JUNK");
  if (label == 1) {
    acc.integer = 41;
    acc.type = VT_INTEGER;
  } else {
    set_valstr_text("12");
    acc.type = VT_STRING;
  }
  return 0;
}

class Send : public ::testing::Test {
 protected:
  test::LoadedProgram program;
  test::MEMORY_PROGRAM_T memory;
  void SetUp() override {
    program.start();
    seen = SEEN_T{};
    number_from_text("2.5", number_answer);
    clear_arg_stack();
  }
  void TearDown() override { program.stop(); }

  void hooks() {
    runtime_hooks.send_message = fake_send;
    runtime_hooks.call_user_function = fake_user_function;
  }

  std::string run(const vrx::Expr& e) {
    test::run_code(memory, e);
    return test::accumulator_text();
  }
};

// Each built-in message 0..461 stands in exactly one row of the table.
TEST_F(Send, DescriptorTableRows) {
  std::vector<int> rows_of(LAST_BUILTIN_MESSAGE + 1, 0);
  for (const MSG_DESC_ROW_T* row = message_descriptor_rows; row->messages; ++row) {
    const char* p = row->messages;
    while (*p) {
      char* end;
      long lo = std::strtol(p, &end, 10), hi = lo;
      if (*end == '-') hi = std::strtol(end + 1, &end, 10);
      for (long m = lo; m <= hi; ++m) {
        ASSERT_LE(m, LAST_BUILTIN_MESSAGE);
        ++rows_of[size_t(m)];
        EXPECT_EQ(message_descriptor(int(m)), row->descriptor) << m;
      }
      p = end;
      while (*p == ',' || *p == ' ') ++p;
    }
  }
  for (int m = 0; m <= LAST_BUILTIN_MESSAGE; ++m) EXPECT_EQ(rows_of[size_t(m)], 1) << m;
  EXPECT_EQ(message_descriptor(462), -1);
  EXPECT_EQ(message_descriptor(-1), -1);
}

TEST_F(Send, SignatureClassesOfDescriptors) {
  const struct { int descriptor; int cls; } cases[] = {
      {0x0000, 9}, {0x0007, 9}, {0x003f, 9}, {0x1c07, 3}, {0x1004, 2}, {0x2c07, 0},
      {0x2c3f, 0}, {0x2007, 1}, {0x2407, 5}, {0x2807, 6}, {0x2c04, 8}, {0x2c3c, 8},
      {0x3c07, 4}, {0x3c24, 4}, {0x4000, 9},
  };
  for (const auto& k : cases)
    EXPECT_EQ(signature_class_of_descriptor(k.descriptor), k.cls) << std::hex << k.descriptor;
  EXPECT_EQ(message_signature_class(0), 3);
  EXPECT_EQ(message_signature_class(462), 3);
  EXPECT_EQ(message_signature_class(-12), 3);
  EXPECT_EQ(message_signature_class(46), 1);
  EXPECT_EQ(message_signature_class(229), 5);
}

// A GET_ symbol names a message: its send is compiled as a call with the signature's
// arguments; the object id and the value arrive, the result has the signature's type, and
// the argument count is saved and restored around it. A signature of three arguments cannot
// go through the register: error 54 with the name.
TEST_F(Send, GetSendsPerSignatureClass) {
  int message_of_class[10];
  std::fill(std::begin(message_of_class), std::end(message_of_class), -1);
  for (int m = 461; m >= 1; --m) message_of_class[message_signature_class(m)] = m;
  std::string source = "program P\n";
  for (int cls = 0; cls < 10; ++cls)
    if (message_of_class[cls] > 0)
      source += "symbol GET_C" + std::to_string(cls) + " \"" + std::to_string(message_of_class[cls]) + "\"\n";
  source += "symbol GET_HEX \"$2E\"\nsymbol GET_METHOD \"-12\"\nsymbol GET_BAD \"twelve\"\nstop\n";
  std::string why;
  ASSERT_TRUE(program.load(source, &why)) << why;
  hooks();
  for (int cls = 0; cls < 10; ++cls) {
    if (message_of_class[cls] < 0) continue;
    const MESSAGE_SIGNATURE_T& sig = message_signatures[cls];
    std::string call = "c" + std::to_string(cls) + "(5";
    for (int a = 1; a < sig.count; ++a) call += ", 9";
    call += ")";
    seen = SEEN_T{};
    clear_error();
    arg_count = 3;
    text_to_value(call.c_str(), -1);
    if (sig.count == 3) {
      EXPECT_EQ(error_number(), 54) << call;
      EXPECT_STREQ(err_state.detail, ("C" + std::to_string(cls)).c_str());
      EXPECT_EQ(seen.calls, 0) << call;
      continue;
    }
    EXPECT_FALSE(error_pending()) << call << ": " << err_state.number << " " << err_state.detail;
    EXPECT_EQ(seen.calls, 1) << call;
    EXPECT_EQ(seen.object, 5) << call;
    EXPECT_EQ(seen.message, message_of_class[cls]) << call;
    EXPECT_EQ(seen.arg1, sig.count > 1 ? 9 : 0) << call;
    EXPECT_EQ(seen.arg2, 0) << call;
    EXPECT_EQ(seen.in_expression, 1) << call;
    EXPECT_EQ(acc.type, sig.result) << call;
    const char* want = sig.result == VT_STRING ? "answer" : sig.result == VT_NUMBER ? "2.5" : "7";
    EXPECT_EQ(test::accumulator_text(), want) << call;
    EXPECT_EQ(arg_count, 3) << call;
    EXPECT_EQ(evalstk.top, 0u) << call;
    EXPECT_EQ(in_expression, 0) << call;
  }
  // A hexadecimal message number; a method (negative) through the argument stack.
  seen = SEEN_T{};
  text_to_value("HEX(3, 4) + '!'", VT_STRING);
  EXPECT_EQ(seen.message, 46);
  EXPECT_EQ(test::accumulator_text(), "answer!");
  seen = SEEN_T{};
  text_to_value("METHOD(8)", VT_INTEGER);
  EXPECT_EQ(seen.message, -12);
  EXPECT_EQ(seen.object, 8);
  // A GET_ symbol whose text is no number names no message.
  clear_error();
  text_to_value("BAD(1)", VT_INTEGER);
  EXPECT_EQ(error_number(), 54);
  EXPECT_STREQ(err_state.detail, "BAD");
}

// The argument-stack path: arguments pushed from the last to the second (strings by 76,
// others by OUTPUT and 73), the object id popped by the send.
TEST_F(Send, ArgumentStackPath) {
  hooks();
  vrx::Expr e;
  e.single(77);
  e.lit_integer(6);         // object
  e.lit_integer(10);        // second argument
  e.lit_string("third");    // third argument
  e.single(76);
  e.group(31, 3);
  e.single(73);
  e.send(3, uint16_t(-20));
  e.group(31, 3);
  e.single(78);
  e.end();
  arg_count = 0;
  EXPECT_EQ(run(e), "7");
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(seen.object, 6);
  EXPECT_EQ(seen.message, -20);
  // Slot -2 (pushed last) is the first argument of the call.
  ASSERT_EQ(seen.arguments.size(), 2u);
  EXPECT_EQ(seen.arguments[0], "third");
  EXPECT_EQ(seen.arguments[1], "10");
  EXPECT_EQ(evalstk.top, 0u);
  clear_arg_stack();
}

// Operation 75 takes the value off the stack into a copy: the send receives its address,
// and the value is intact even when the handler grows and overwrites the stack; the register
// is clear again after the send.
std::string inside_copy;
size_t inside_length = 0;
intptr_t reading_send(int object, int message, intptr_t arg1, intptr_t arg2) {
  fake_send(object, message, arg1, arg2);
  inside_copy.assign(reinterpret_cast<const char*>(arg1), inside_length);
  return 7;
}

TEST_F(Send, MessageArgumentByAddress) {
  runtime_hooks.send_message = reading_send;
  seen.grow = true;
  const std::string number(reinterpret_cast<const char*>(test::packed("-3.25").b), 12);
  const struct { const char* name; std::function<void(vrx::Expr&)> value; std::string want; } cases[] = {
      {"string", [](vrx::Expr& e) { e.lit_string("by address"); }, std::string("by address\0", 11)},
      {"number", [](vrx::Expr& e) { e.lit_number(test::packed("-3.25").b); }, number},
      {"real", [](vrx::Expr& e) { e.lit_real(0.5); }, std::string("\0\0\0\0\0\0\xe0\x3f", 8)},
      {"integer", [](vrx::Expr& e) { e.lit_integer(0x01020304); }, std::string("\x04\x03\x02\x01", 4)},
  };
  for (const auto& k : cases) {
    vrx::Expr e;
    e.lit_integer(4);
    k.value(e);
    e.single(75);
    e.send(3, 3);
    e.group(31, 3);
    e.end();
    inside_length = k.want.size();
    inside_copy.clear();
    EXPECT_EQ(run(e), "7") << k.name;
    EXPECT_FALSE(error_pending()) << k.name;
    EXPECT_EQ(seen.object, 4) << k.name;
    EXPECT_EQ(inside_copy, k.want) << k.name;
    EXPECT_EQ(message_argument, 0) << k.name;
    EXPECT_EQ(evalstk.top, 0u) << k.name;
  }
}

// User functions: the value the function leaves in the accumulator, converted to the column;
// without the hook, error 50.
TEST_F(Send, UserFunctions) {
  hooks();
  vrx::Expr integer_call;
  integer_call.word(4 * 8 + 0);  // call.s
  integer_call.word(1);          // label 1: an integer
  integer_call.group(31, 0);
  integer_call.end();
  EXPECT_EQ(run(integer_call), "41");
  EXPECT_EQ(seen.message, 1);
  EXPECT_EQ(seen.in_expression, 1);
  vrx::Expr string_call;
  string_call.word(4 * 8 + 3);  // call.i
  string_call.word(2);          // label 2: a string
  string_call.group(31, 3);
  string_call.end();
  EXPECT_EQ(run(string_call), "12");
  EXPECT_FALSE(error_pending());
  runtime_hooks.call_user_function = nullptr;
  run(integer_call);
  EXPECT_EQ(error_number(), 50);
  EXPECT_EQ(evalstk.top, 0u);
}

// The stop flag set during a send ends the expression with an empty accumulator.
TEST_F(Send, StopDuringASend) {
  hooks();
  seen.stop = true;
  vrx::Expr e;
  e.lit_string("before");
  e.lit_integer(1);
  e.send(3, 3);
  e.group(24, 3);
  e.group(8, 0);
  e.group(31, 0);
  e.end();
  EXPECT_EQ(run(e), "");
  EXPECT_EQ(acc.type, VT_STRING);
  EXPECT_EQ(acc.integer, 0);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(evalstk.top, 0u);
}

// A nested run (a send, a user function, an operand that runs a stored expression, a stored
// expression, a conversion of text, EVAL) leaves the outer expression's top string as it was.
TEST_F(Send, OuterStringSurvivesNestedRuns) {
  hooks();
  seen.clobber = true;
  // A stored expression that works with strings of its own.
  vrx::Expr inner;
  inner.lit_string("in");
  inner.lit_string("ner");
  inner.group(8, 0);
  inner.group(31, 0);
  inner.end();
  size_t at = memory.data.size();
  std::vector<uint8_t> ib = inner.bytes();
  memory.data.insert(memory.data.end(), ib.begin(), ib.end());
  test::OPERAND_BYTES_T stored = test::operand(SC_EXPRESSION, VT_STRING, uint16_t(at + 1));
  const struct { const char* name; std::function<void(vrx::Expr&)> nested; const char* want; } cases[] = {
      {"send", [](vrx::Expr& e) { e.lit_integer(1); e.send(0, 46); }, "outer:answer"},
      {"send of an integer",
       [](vrx::Expr& e) { e.lit_integer(1); e.send(3, 3); e.group(24, 3); }, "outer:7"},
      {"user function", [](vrx::Expr& e) { e.word(4 * 8 + 0); e.word(2); }, "outer:12"},
      {"class-12 operand",
       [&](vrx::Expr& e) { e.operand(0, uint16_t(stored.b[0] | stored.b[1] << 8), stored.b[2]); },
       "outer:inner"},
      {"stored expression", [&](vrx::Expr& e) { e.stored(0, uint16_t(at)); }, "outer:inner"},
      {"conversion", [](vrx::Expr& e) { e.lit_string("'a' + 'b' = 'ab'"); e.group(26, 0); e.group(24, 3); },
       "outer:1"},
      {"eval", [](vrx::Expr& e) { e.lit_string("LEFT('xyz' + 'w', 2)"); e.single(54); }, "outer:xy"},
  };
  for (const auto& k : cases) {
    clear_error();
    vrx::Expr e;
    e.lit_string("outer:");
    k.nested(e);
    e.group(8, 0);
    e.group(31, 0);
    e.end();
    EXPECT_EQ(run(e), k.want) << k.name;
    EXPECT_FALSE(error_pending()) << k.name << ": " << err_state.number;
    EXPECT_EQ(evalstk.top, 0u) << k.name;
  }
}

}  // namespace
}  // namespace qx
