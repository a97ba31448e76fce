// The fake interpreter and the object system's test fixture.
#include "tests/ui/fakeinterp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/uicolor.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx::test {

// Stands in for the interpreter under the object system by filling the UI hook table with
// functions that work on one FakeInterpreter, reached through the global `fake`. Values pass
// through its accumulators: an operand list entry is loaded into them, converted, pushed as an
// argument or stored back, and `value_type` tells which accumulator is current. Method calls,
// handled errors and messages received by the test handlers are recorded for tests to inspect. The
// fixture at the end installs the fake before it starts the object system, and releases that
// system while the hooks still work.
FakeInterpreter* fake = nullptr;
std::vector<Received> received;
std::map<int, MsgValue> answers;
std::map<std::pair<int, int>, int> object_answers;

FakeOperand var(int32_t v) { return {FakeOperand::VARIABLE, v, "", 0}; }
FakeOperand imm(int32_t v) { return {FakeOperand::IMMEDIATE, v, "", 0}; }
FakeOperand str(const std::string& s) { return {FakeOperand::STRING, 0, s, 0}; }
FakeOperand num(int32_t v) { return {FakeOperand::NUMBER, 0, "", v}; }
FakeOperand ind(int v) { return {FakeOperand::INDICATOR, v ? 1 : 0, "", 0}; }
// File and number share one integer, the number in the low byte: field(2, 5) holds 517, which
// arg_list_field splits back into 2 and 5. A number above 255 would spill into the file part.
FakeOperand field(int file, int number) { return {FakeOperand::FIELD, file << 8 | number, "", 0}; }

namespace {

// Text beyond `max_string` is cut silently. The terminator goes at index n, so `valstr` needs room
// for `max_string` + 1 bytes. The value type is left alone; callers set it themselves.
void set_text(const std::string& s) {
  size_t n = std::min<size_t>(s.size(), size_t(fake->max_string));
  std::memcpy(fake->valstr, s.data(), n);
  fake->valstr[n] = 0;
  fake->valstr_length = uint16_t(n);
}

int max_string_length() { return fake->max_string; }

void convert_value(int from, int to) {
  FakeInterpreter& f = *fake;
  // Type 6 shares the integer accumulator with type 3, so going between those two needs only a new
  // label. Nothing is parsed or computed on this path.
  if (from == to || from == 6 || to == 6) {
    f.value_type = int16_t(to);
    return;
  }
  char buffer[64];
  switch (to) {
    case 0:
      if (from == 3) std::snprintf(buffer, sizeof buffer, "%d", f.integer);
      else if (from == 5) std::snprintf(buffer, sizeof buffer, "%g", f.real);
      else std::snprintf(buffer, sizeof buffer, "%d", number_to_long(f.number));
      set_text(buffer);
      break;
    case 3:
      // atol reads leading digits and gives 0 when there are none: "12abc" becomes 12, "abc"
      // becomes 0.
      f.integer = from == 0 ? int32_t(std::atol(f.valstr)) : from == 5 ? int32_t(f.real)
                                                                        : number_to_long(f.number);
      break;
    case 5:
      f.real = from == 0 ? std::atof(f.valstr) : from == 3 ? f.integer : number_to_double(f.number);
      break;
    default:  // number or date
      // Text reaches the packed number through a long, so "12.5" is stored as 12.
      if (from == 0) number_from_long(int32_t(std::atol(f.valstr)), f.number);
      else if (from == 3) number_from_long(f.integer, f.number);
      else number_from_double(f.real, f.number);
  }
  f.value_type = int16_t(to);
}

void push_argument() {
  FakeInterpreter& f = *fake;
  int32_t v = f.value_type == 0 ? 0
              : f.value_type == 1 || f.value_type == 2 ? number_to_long(f.number) : f.integer;
  f.pushed.push_back({f.value_type, f.value_type == 0 ? f.text() : "", v});
}

// The pointer aims into the stored list, which is how arg_list_store changes an operand for later
// loads. An unknown offset or an index outside 0..size-1 raises error 35 and gives null; callers
// then return without touching the accumulators.
FakeOperand* operand(int offset, int b) {
  auto it = fake->lists.find(offset);
  if (it == fake->lists.end() || b < 0 || b >= int(it->second.size())) {
    set_error(35);
    return nullptr;
  }
  return &it->second[size_t(b)];
}

// Unlike the other list functions, an unknown offset here counts as an empty list and raises no
// error.
int arg_list_count(int offset) {
  auto it = fake->lists.find(offset);
  return it == fake->lists.end() ? 0 : int(it->second.size());
}

// The low four bits give the operand kind and the bits above them the value type: a NUMBER is 6 |
// 1 << 4 = 22, an INDICATOR 8 | 6 << 4 = 104. A missing operand gives 0, with error 35 set.
int arg_list_type(int offset, int b) {
  FakeOperand* op = operand(offset, b);
  if (!op) return 0;
  switch (op->kind) {
    case FakeOperand::VARIABLE: return 8 | 3 << 4;
    case FakeOperand::IMMEDIATE: return 7 | 3 << 4;
    case FakeOperand::STRING: return 5;
    case FakeOperand::NUMBER: return 6 | 1 << 4;
    case FakeOperand::FIELD: return 1;
    default: return 8 | 6 << 4;
  }
}

// The operand is first loaded in its own type and then converted, unless `type` is negative, which
// keeps the own type. For str("42") with type 3, the text is set, `own` becomes 0, and the
// conversion leaves integer 42.
void arg_list_load(int offset, int b, int type) {
  FakeOperand* op = operand(offset, b);
  if (!op) return;
  FakeInterpreter& f = *fake;
  int own = 3;
  switch (op->kind) {
    case FakeOperand::STRING: set_text(op->text), own = 0; break;
    case FakeOperand::FIELD: set_text(""), own = 0; break;
    case FakeOperand::NUMBER: number_from_long(op->number, f.number), own = 1; break;
    case FakeOperand::INDICATOR: f.integer = op->integer, own = 6; break;
    default: f.integer = op->integer;
  }
  f.value_type = int16_t(own);
  if (type >= 0) convert_value(own, type);
}

// Here `type` says what the accumulators hold now. The conversion happens in place, so after
// storing integer 7 into a STRING operand the current value is the text "7". An IMMEDIATE refuses
// with error 91 and keeps its value.
void arg_list_store(int offset, int b, int type) {
  FakeOperand* op = operand(offset, b);
  if (!op) return;
  FakeInterpreter& f = *fake;
  switch (op->kind) {
    case FakeOperand::IMMEDIATE: set_error(91); break;
    case FakeOperand::STRING: convert_value(type, 0), op->text = f.text(); break;
    case FakeOperand::NUMBER: convert_value(type, 1), op->number = number_to_long(f.number); break;
    case FakeOperand::INDICATOR: convert_value(type, 3), op->integer = f.integer != 0; break;
    default: convert_value(type, 3), op->integer = f.integer;
  }
}

void call_method(int message, int label) {
  FakeInterpreter& f = *fake;
  // While stopping, the call is not recorded and the pushed arguments stay queued.
  if (f.stopping) return;
  f.methods.push_back({message, label, f.current_object, f.pushed});
  // The record above already has its copy of the arguments; clearing before the body runs lets the
  // body push arguments for a nested call.
  f.pushed.clear();
  // Without a body the result depends on the label, so tests can tell methods apart: label -7
  // gives 1007.
  if (f.method_body) f.method_body(f, message, label);
  else f.result_int(1000 + std::abs(label));
}

int run_stopping() { return fake->stopping; }

int arg_list_field(int offset, int b, int* file, int* number) {
  FakeOperand* op = operand(offset, b);
  if (!op || op->kind != FakeOperand::FIELD) return 0;
  *file = op->integer >> 8;
  *number = op->integer & 0xFF;
  return 1;
}
int traced_commands() { return fake->command_trace; }
void trace_commands(int on) { fake->command_trace = on; }
void clear_stop() {
  fake->stopping = false;
  fake->stop_clears++;
}
int open_plain_frame() { return ++fake->frames; }
void close_plain_frame(int) { --fake->frames; }

// The name lives in a static string, so the pointer is good only until the next call. Numbers
// without an entry get a made-up name, such as MSG_12 for 12.
const char* symbol_name(int n) {
  static std::string name;
  auto it = fake->symbols.find(n);
  name = it != fake->symbols.end() ? it->second : "MSG_" + std::to_string(n);
  return name.c_str();
}

void handle_pending_error() {
  if (!error_pending()) return;
  // Number and detail are copied before clear_error, which would otherwise discard them.
  fake->handled_errors.push_back(err_state.number);
  fake->handled_details.push_back(err_state.detail);
  clear_error();
}

int compiler_revision() { return fake->revision; }

// What an asynchronous send keeps: the string accumulator and the value type.
struct ASYNC_T {
  std::string text;
  int16_t type;
};
// The caller owns the returned block and must hand it to restore_async_state exactly once, since
// that deletes it. On failure error 10 is set and the save is not counted.
void* save_async_state() {
  if (fake->async_fails) {
    set_error(10);
    return nullptr;
  }
  fake->async_saves++;
  return new ASYNC_T{fake->text(), fake->value_type};
}
void restore_async_state(void* saved) {
  ASYNC_T* a = static_cast<ASYNC_T*>(saved);
  set_text(a->text);
  fake->value_type = a->type;
  delete a;
}

int current_command() { return fake->command; }
void set_current_command(int n) { fake->command = n; }

}  // namespace

void FakeInterpreter::install() {
  fake = this;
  UI_HOOKS_T& h = ui_hooks;
  // The hooks keep pointers into this object, so it must stay alive and in place until the hooks
  // are reset.
  h.acc = {valstr, &valstr_length, number, &integer, &real, &value_type};
  h.max_string_length = max_string_length;
  h.convert_value = convert_value;
  h.push_argument = push_argument;
  h.arg_list_count = arg_list_count;
  h.arg_list_type = arg_list_type;
  h.arg_list_load = arg_list_load;
  h.arg_list_store = arg_list_store;
  h.call_method = call_method;
  h.current_object = &current_object;
  h.send_modifier = &send_modifier;
  h.highest_object = &highest_object;
  h.run_stopping = run_stopping;
  h.symbol_name = symbol_name;
  h.handle_pending_error = handle_pending_error;
  h.current_command = current_command;
  h.set_current_command = set_current_command;
  h.compiler_revision = compiler_revision;
  h.save_async_state = save_async_state;
  h.restore_async_state = restore_async_state;
  h.arg_list_field = arg_list_field;
  h.command_trace = traced_commands;
  h.set_command_trace = trace_commands;
  h.clear_stop = clear_stop;
  h.open_plain_frame = open_plain_frame;
  h.close_plain_frame = close_plain_frame;
}

int FakeInterpreter::list(std::vector<FakeOperand> operands) {
  // Offsets run 100, 200, 300: the map is ordered, so its last key is the highest one in use.
  int offset = lists.empty() ? 100 : lists.rbegin()->first + 100;
  lists[offset] = std::move(operands);
  return offset;
}

void FakeInterpreter::result_int(int32_t v) {
  integer = v;
  value_type = 3;
}

void FakeInterpreter::result_text(const char* t) {
  // set_text writes through `fake`, so this object has to be the current one first.
  fake = this;
  set_text(t);
  value_type = 0;
}

MsgValue ANSWERING_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  auto it = object_answers.find({o->id, m});
  // The fallback does its own recording, so this check comes before the push below; otherwise an
  // unanswered message would be recorded twice.
  if (it == object_answers.end()) return RECORDING_HANDLER(o, m, a1, a2);
  received.push_back({o->id, m, a1, a2, fake ? fake->current_object : 0});
  if (m == 206) mv_store_word(a1, 4);
  return mv_int(it->second);
}

MsgValue RECORDING_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  // Recording comes before the answer or default handling, so messages sent from inside the
  // default handler appear after the one that caused them. A fixed answer skips the default
  // handler altogether.
  received.push_back({o->id, m, a1, a2, fake ? fake->current_object : 0});
  auto it = answers.find(m);
  if (it != answers.end()) return it->second;
  return default_message_handler(o, m, a1, a2);
}

void UiTest::SetUp() {
  heap_init();
  clear_error();
  ui_hooks_defaults();
  ui_ops_defaults();
  ui_settings_defaults();
  // The fake goes in after the defaults are set, and before startup and desktop creation, so both
  // run against its hooks.
  interp.install();
  received.clear();
  answers.clear();
  object_answers.clear();
  ASSERT_EQ(ui_startup(), 1);
  ASSERT_NE(create_desktop(), nullptr);
}

void UiTest::TearDown() {
  // Release comes first because it may still call hooks that go through `fake`, which is cleared
  // last.
  ui_release();
  clear_error();
  ui_hooks_defaults();
  fake = nullptr;
}

OBJECT_T* UiTest::make(const char* name, int cls, OBJECT_T* parent, int slot, int access) {
  return create_object(parent ? parent : desktop_object(), 40, cls, name, 0, slot, access);
}

int UiTest::recording_class(int parent) { return create_class(RECORDING_HANDLER, parent, 0, 0, 0); }
int UiTest::answering_class(int parent) { return create_class(ANSWERING_HANDLER, parent, 0, 0, 0); }

// Pairs are in order of arrival and carry only the first argument, read as an integer.
std::vector<std::pair<int, int>> UiTest::sent_to(int id) {
  std::vector<std::pair<int, int>> got;
  for (const Received& r : received)
    if (r.object_id == id) got.push_back({r.message, int(mv_long(r.a1))});
  return got;
}

uint32_t UiTest::heap_blocks() { return the_heap.stats.used_blocks; }

}  // namespace qx::test
