// A fake interpreter for the object system's tests: an accumulator, argument lists of
// operands, a recorded argument stack and method calls, the shared integer variables, the
// stop flag, symbol names and the error handling; plus a recording class handler and the
// fixture that starts the object system over them with a DESKTOP.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/msgval.h"

namespace qx {
struct OBJECT_T;
}

namespace qx::test {

// One operand of an argument list.
struct FakeOperand {
  enum Kind { VARIABLE, IMMEDIATE, STRING, NUMBER, INDICATOR, FIELD } kind = VARIABLE;
  int32_t integer = 0;  // VARIABLE, IMMEDIATE, INDICATOR (0 or 1); FIELD file << 8 | field
  std::string text;     // STRING
  int32_t number = 0;   // NUMBER, kept as the integer it holds
};
FakeOperand var(int32_t v);
FakeOperand imm(int32_t v);
FakeOperand str(const std::string& s);
FakeOperand num(int32_t v);
FakeOperand ind(int v);
// A database field as text (storage class 1); it loads as the empty text.
FakeOperand field(int file, int number);

// An argument pushed for a method call: its value type and value.
struct Pushed {
  int type;
  std::string text;
  int32_t integer;
  bool operator==(const Pushed&) const = default;
};

struct MethodCall {
  int message, label;
  int32_t current_object;
  std::vector<Pushed> args;  // as pushed: the last argument first
};

struct FakeInterpreter {
  char valstr[2048] = {};
  uint16_t valstr_length = 0;
  uint8_t number[12] = {};
  int32_t integer = 0;
  double real = 0;
  int16_t value_type = 3;
  int max_string = 2047;
  int32_t current_object = 0, send_modifier = 0, highest_object = 0;
  bool stopping = false;
  int command = 0;
  std::map<int, std::vector<FakeOperand>> lists;
  std::vector<Pushed> pushed;
  std::vector<MethodCall> methods;
  // What a method does; by default its result is the integer 1000 + |label|.
  std::function<void(FakeInterpreter&, int message, int label)> method_body;
  std::vector<int> handled_errors;        // numbers given to handle_pending_error
  std::vector<std::string> handled_details;
  std::map<int, std::string> symbols;     // names of symbol numbers; else "MSG_n"
  int revision = 30;                      // the compiler revision
  int async_saves = 0;                    // states saved around asynchronous sends
  bool async_fails = false;               // saving that state finds no memory
  int command_trace = 0;                  // the command trace switch
  int frames = 0;                         // plain call frames open (the trace's)
  int stop_clears = 0;                    // times the stop flag was cleared

  // Fills ui_hooks with this interpreter.
  void install();
  // A new argument list; returns its offset.
  int list(std::vector<FakeOperand> operands);
  // The accumulator as a method's result.
  void result_int(int32_t v);
  void result_text(const char* text);
  std::string text() const { return std::string(valstr, valstr_length); }
};
extern FakeInterpreter* fake;

// A class handler that records what it receives and answers from `answers` (by message),
// else passes the message to the default handler.
struct Received {
  int object_id, message;
  MsgValue a1, a2;
  int32_t current_object;
};
extern std::vector<Received> received;
extern std::map<int, MsgValue> answers;
MsgValue RECORDING_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);
// The same with answers by object and message first ({id, message} -> answer); a hit test
// (206) answered there also stores column 4.
extern std::map<std::pair<int, int>, int> object_answers;
MsgValue ANSWERING_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2);

// The object system started over the fake interpreter, with a DESKTOP.
struct UiTest : testing::Test {
  FakeInterpreter interp;
  void SetUp() override;
  void TearDown() override;
  // An object under `parent` (the DESKTOP when null) of class `cls`.
  OBJECT_T* make(const char* name, int cls = 2, OBJECT_T* parent = nullptr, int slot = 0,
                 int access = 0);
  // A class of RECORDING_HANDLER (ANSWERING_HANDLER) under `parent`.
  int recording_class(int parent = 2);
  int answering_class(int parent = 2);
  // The messages (with their first argument) that object `id` received, in order.
  static std::vector<std::pair<int, int>> sent_to(int id);
  // The heap's blocks in use.
  static uint32_t heap_blocks();
};

}  // namespace qx::test
