// Message dispatch over the fake interpreter: lookup along the class chain (own mapping,
// start at the parent, raw sends, mappings to built-in numbers), the six paths with their
// conversions, the send command's modifier bits, property and child-object targets, the
// argument-list flag, the trace and the stack guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "tests/ui/fakeinterp.h"
#include "ui/children.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx::test {
namespace {

using SendTest = UiTest;

// A second recording handler, to tell which class answered.
std::vector<int> other_received;
MsgValue OTHER_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  other_received.push_back(m);
  return default_message_handler(o, m, a1, a2);
}

MsgValue send(OBJECT_T* o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return send_message(o, m, a1, a2);
}

TEST_F(SendTest, OwnMappingWinsAndModifierBit0StartsAtTheParent) {
  int parent = create_class(nullptr, 2, 0, 0, 0);
  int child = create_class(nullptr, parent, 0, 0, 0);
  add_class_message(parent, 600, -10);
  add_class_message(child, 600, -20);
  OBJECT_T* o = make("O", child);
  int list = interp.list({imm(600)});
  interp.method_body = [&](FakeInterpreter& f, int, int label) {
    if (label == -20) {  // the class's method asks its parent class's
      f.send_modifier = 1;
      exec_send_command(o->id, list, 0);
    }
    f.result_int(label);
  };
  EXPECT_EQ(mv_long(send(o, 600)), -20);
  ASSERT_EQ(interp.methods.size(), 2u);
  EXPECT_EQ(interp.methods[0].label, -20);
  EXPECT_EQ(interp.methods[1].label, -10);
  EXPECT_EQ(interp.methods[1].current_object, o->id);
  EXPECT_EQ(interp.send_modifier, 0);       // taken and cleared
  EXPECT_EQ(interp.current_object, 2);      // restored after each send
  EXPECT_EQ(dispatch.arg_list_mode, 0);
}

TEST_F(SendTest, AMappingToABuiltinIsAnsweredByTheMappingClass) {
  int upper = create_class(OTHER_HANDLER, 2, 0, 0, 0);
  int lower = create_class(RECORDING_HANDLER, upper, 0, 0, 0);
  add_class_message(upper, 700, 218);
  add_class_message(lower, 218, 152);
  OBJECT_T* o = make("O", lower);
  other_received.clear();
  received.clear();
  EXPECT_EQ(mv_long(send(o, 700)), o->id);  // 218 in the upper class: its id
  EXPECT_EQ(other_received, std::vector<int>{218});
  EXPECT_TRUE(received.empty());
  // A raw send reaches the start class's handler with the number unchanged.
  received.clear();
  interp.send_modifier = 2;
  exec_send_command(o->id, interp.list({imm(218), var(0)}), 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, 218);
  EXPECT_EQ(interp.lists.rbegin()->second[1].integer, o->id);
  // Without it, 218 maps to 152 in the object's own class.
  EXPECT_EQ(mv_long(send(o, 218)), 152);
}

TEST_F(SendTest, MethodsWithAnArgumentListTakeArgumentsAndGiveTheirResult) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(cls, 600, -30);
  add_class_message(cls, 601, -31);
  OBJECT_T* o = make("O", cls);
  interp.method_body = [](FakeInterpreter& f, int, int label) {
    if (label == -30) f.result_int(1234);
    else f.result_text("OK");
  };
  int ints = interp.list({imm(600), var(5), str("x"), var(0)});
  EXPECT_EQ(mv_long(exec_send_command(o->id, ints, 1)), 1234);
  ASSERT_EQ(interp.methods.size(), 1u);
  EXPECT_EQ(interp.methods[0].args, (std::vector<Pushed>{{0, "x", 0}, {3, "", 5}}));
  EXPECT_EQ(interp.methods[0].current_object, o->id);
  EXPECT_EQ(interp.lists[ints][3].integer, 1234);
  int texts = interp.list({imm(601), str("")});
  exec_send_command(o->id, texts, 1);
  EXPECT_TRUE(interp.methods[1].args.empty());
  EXPECT_EQ(interp.lists[texts][1].text, "OK");
  // A stopping run answers 1.
  interp.stopping = true;
  EXPECT_EQ(mv_long(exec_send_command(o->id, ints, 0)), 1);
}

TEST_F(SendTest, DirectSendsToMethodsPushByTheDescriptorAndTypeTheResult) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  for (int m : {600, 218, 6, 46}) add_class_message(cls, m, -(m + 1));
  OBJECT_T* o = make("O", cls);
  interp.methods.clear();  // its construction sent 6 to a method
  interp.method_body = [](FakeInterpreter& f, int m, int) {
    if (m == 218) f.result_text("42");
    else if (m == 46) f.result_int(7);
    else if (m == 600) f.result_text("res");
    else f.result_int(9);
  };
  // Above 461: both arguments, each by its kind, the last first; a text result is the
  // string accumulator.
  MsgValue r = send(o, 600, mv_int(1), mv_text("two"));
  EXPECT_EQ(interp.methods[0].args, (std::vector<Pushed>{{0, "two", 0}, {3, "", 1}}));
  ASSERT_EQ(r.kind, MV_TEXT);
  EXPECT_EQ(r.text, interp.valstr);
  EXPECT_STREQ(r.text, "res");
  // 218 passes argument 1 and answers an integer: the text result is converted.
  r = send(o, 218, mv_int(3), mv_int(99));
  EXPECT_EQ(interp.methods[1].args, (std::vector<Pushed>{{3, "", 3}}));
  EXPECT_EQ(r.kind, MV_INTEGER);
  EXPECT_EQ(mv_long(r), 42);
  // 6 packs arguments 1 and 3 into the first.
  send(o, 6, mv_int(3 << 16 | 5), mv_int(9));
  EXPECT_EQ(interp.methods[2].args, (std::vector<Pushed>{{3, "", 3}, {3, "", 9}, {3, "", 5}}));
  // 46 answers a string: the method's integer becomes its text.
  r = send(o, 46, mv_int(1));
  EXPECT_STREQ(mv_string(r), "7");
}

struct ListCase {
  int message;
  std::vector<FakeOperand> list;
  MsgValue answer;
  int32_t expect_a1, expect_a2;  // what the handler received (integers)
  int result_entry;              // -1: nothing stored
  FakeOperand expect_entry;
};

TEST_F(SendTest, BuiltinsWithAnArgumentListFetchAndStoreByTheDescriptor) {
  OBJECT_T* o = make("O", recording_class());
  const ListCase cases[] = {
      {28, {imm(28), var(4)}, mv_int(77), 4, 0, 1, var(77)},                 // into argument 1
      {42, {imm(42), var(3), var(0)}, mv_int(55), 3, 0, 2, var(55)},         // into argument 2
      {211, {imm(211), var(1), var(0), var(0)}, mv_int(66), 1, 0, 3, var(66)},  // into 3
      {42, {imm(42)}, mv_int(55), 0, 0, -1, {}},                             // too short
      {46, {imm(46), var(500), str("old")}, mv_text("NAME"), 500, 0, 2, str("NAME")},
      {46, {imm(46), var(500), str("old")}, mv_int(0), 500, 0, 2, str("")},  // not a text
      {229, {imm(229), var(2), num(0)}, mv_int(5), 2, 0, 2, num(5)},         // a number
      {6, {imm(6), var(5), var(9), var(3)}, mv_int(1), 5 | 3 << 16, 9, -1, {}},  // packed
      {28, {imm(28), ind(1)}, mv_int(300), 1, 0, 1, ind(1)},                 // indicator byte
      {28, {imm(28), ind(1)}, mv_int(256), 1, 0, 1, ind(0)},
  };
  for (const ListCase& c : cases) {
    received.clear();
    answers[c.message] = c.answer;
    int list = interp.list(c.list);
    exec_send_command(o->id, list, 0);
    ASSERT_EQ(received.size(), 1u) << c.message;
    EXPECT_EQ(received[0].message, c.message);
    EXPECT_EQ(mv_long(received[0].a1), c.expect_a1) << c.message;
    EXPECT_EQ(mv_long(received[0].a2), c.expect_a2) << c.message;
    EXPECT_EQ(received[0].current_object, o->id);
    if (c.result_entry >= 0) {
      const FakeOperand& got = interp.lists[list][size_t(c.result_entry)];
      EXPECT_EQ(got.integer, c.expect_entry.integer) << c.message;
      EXPECT_EQ(got.text, c.expect_entry.text) << c.message;
      EXPECT_EQ(got.number, c.expect_entry.number) << c.message;
    }
    answers.erase(c.message);
  }
}

TEST_F(SendTest, StringArgumentsArriveAsCopiesThatAreReleased) {
  OBJECT_T* o = make("O", recording_class());
  answers[92] = mv_int(0);
  answers[56] = mv_int(0);
  uint32_t blocks = heap_blocks();
  int list = interp.list({imm(92), str("hello")});
  exec_send_command(o->id, list, 0);
  ASSERT_EQ(received.back().a1.kind, MV_TEXT);
  EXPECT_NE(received.back().a1.text, interp.valstr);
  EXPECT_EQ(heap_blocks(), blocks);
  exec_send_command(o->id, interp.list({imm(56), var(5), str("s"), var(3)}), 0);
  EXPECT_EQ(mv_long(received.back().a1), 5 | 3 << 16);
  EXPECT_EQ(received.back().a2.kind, MV_TEXT);
  EXPECT_EQ(heap_blocks(), blocks);
  // 194 leaves the current object; a number above 461 passes the list unconverted.
  interp.current_object = 2;
  answers[194] = mv_int(0);
  exec_send_command(o->id, interp.list({imm(194)}), 0);
  EXPECT_EQ(received.back().current_object, 2);
  int high = interp.list({imm(700), var(1)});
  answers[700] = mv_int(0);
  exec_send_command(o->id, high, 1);
  EXPECT_EQ(mv_long(received.back().a1), high);
  EXPECT_EQ(mv_long(received.back().a2), 1);
}

TEST_F(SendTest, ModifierBitsSendToTheParentOrBroadcast) {
  OBJECT_T* parent = make("P", recording_class());
  OBJECT_T* child = make("C", 2, parent);
  answers[700] = mv_int(0);
  received.clear();
  interp.send_modifier = 8;
  exec_send_command(child->id, interp.list({imm(700)}), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].object_id, parent->id);
  struct Cast { bool ring; int id, message, list, with_result, mode; };
  static std::vector<Cast> casts;
  casts.clear();
  broadcast_ops.to_children = [](OBJECT_T* o, int m, int l, int w, int mode) {
    casts.push_back({false, o->id, m, l, w, mode});
  };
  broadcast_ops.to_ring = [](OBJECT_T* o, int m, int l, int w, int mode) {
    casts.push_back({true, o->id, m, l, w, mode});
  };
  int list = interp.list({imm(701)});
  interp.send_modifier = 0x04 | 0x40 | 0x10;
  exec_send_command(parent->id, list, 0);
  interp.send_modifier = 0x04 | 0x20 | 0x80;
  exec_send_command(parent->id, list, 1);
  ASSERT_EQ(casts.size(), 2u);
  EXPECT_FALSE(casts[0].ring);
  EXPECT_EQ(casts[0].mode, 3);
  EXPECT_EQ(casts[0].message, 701);
  EXPECT_TRUE(casts[1].ring);
  EXPECT_EQ(casts[1].mode, 4);
  EXPECT_EQ(casts[1].with_result, 1);
  EXPECT_EQ(received.size(), 1u);  // a broadcast sends nothing itself
  // A list without its message entry: error 35, nothing sent.
  interp.lists[900] = {};
  EXPECT_EQ(mv_long(exec_send_command(parent->id, 900, 0)), 0);
  EXPECT_EQ(error_number(), 35);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(SendTest, PropertiesInBothModes) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  OBJECT_T* o = make("O", cls);
  OBJECT_T* bare = make("B", cls);
  define_property(o, 5, 700, VT_INTEGER, 0x1000);
  define_property(o, 5, 5, VT_INTEGER, 0x3000);
  define_property(o, 6, 701, VT_STRING, 0x1000);
  define_property(o, 6, 6, VT_STRING, 0x3000);
  // Direct: the value is converted by its kind to the cell's type.
  EXPECT_EQ(mv_long(send(o, 5, mv_int(42))), 0);
  EXPECT_EQ(mv_long(send(o, 700)), 42);
  send(o, 6, mv_int(12));
  EXPECT_STREQ(mv_string(send(o, 701)), "12");
  send(o, 5, mv_text("31"));
  EXPECT_EQ(mv_long(send(o, 700)), 31);
  EXPECT_EQ(dispatch.arg_list_mode, 0);  // a direct get leaves the direct mode
  // With an argument list.
  exec_send_command(o->id, interp.list({imm(5), var(77)}), 0);
  int get = interp.list({imm(700), var(0)});
  exec_send_command(o->id, get, 1);
  EXPECT_EQ(interp.lists[get][1].integer, 77);
  exec_send_command(o->id, interp.list({imm(6), str("abc")}), 0);
  EXPECT_STREQ(mv_string(send(o, 701)), "abc");
  // A missing cell reports the message.
  interp.symbols[700] = "GET_COUNT";
  EXPECT_EQ(mv_long(send(bare, 700)), 0);
  ASSERT_EQ(interp.handled_errors, std::vector<int>{98});
  EXPECT_EQ(interp.handled_details[0], "GET_COUNT");
}

TEST_F(SendTest, ADirectPropertyGetLeavesTheNextSendDirect) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(cls, 600, -40);
  OBJECT_T* o = make("O", cls);
  define_property(o, 5, 700, VT_INTEGER, 0x1000);
  send(o, 700);
  send(o, 600, mv_int(3), mv_int(4));  // taken for a list offset, it would push nothing
  ASSERT_EQ(interp.methods.size(), 1u);
  EXPECT_EQ(interp.methods[0].args, (std::vector<Pushed>{{3, "", 4}, {3, "", 3}}));
}

TEST_F(SendTest, ChildObjectTargetsSearchUpwardsAndFlagRemovedEntries) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(cls, 800, 0x4001);
  OBJECT_T* top = make("TOP", cls);
  OBJECT_T* kid = make("KID", 2, top, 0, 0x4001);
  OBJECT_T* grandkid = make("GK", cls, kid);
  dispatch.unresolved_ref = 0;
  EXPECT_EQ(mv_long(send(grandkid, 800)), kid->id);  // found in the grandparent's table
  EXPECT_EQ(dispatch.unresolved_ref, 0);
  make("LAST", 2, top);  // so that KID's entry is not the highest slot
  reparent_object(kid, make("ELSEWHERE"));
  EXPECT_EQ(mv_long(send(top, 800)), 0);
  EXPECT_EQ(dispatch.unresolved_ref, 1);
  dispatch.unresolved_ref = 0;
  OBJECT_T* lone = make("LONE", cls);
  EXPECT_EQ(mv_long(send(lone, 800)), 0);
  EXPECT_EQ(dispatch.unresolved_ref, 1);
}

TEST_F(SendTest, TextResultsThatAreNotTextReadEmpty) {
  OBJECT_T* o = make("O");
  o->flags_a = uint8_t((o->flags_a & ~FA_DELEGATION) | DELEGATE_NUMBER);
  MsgValue r = send(o, 17, mv_int(1));  // answered by its number, typed as a string
  EXPECT_EQ(r.kind, MV_TEXT);
  EXPECT_STREQ(r.text, "");
  int list = interp.list({imm(17), var(1), str("old")});
  exec_send_command(o->id, list, 0);
  EXPECT_EQ(interp.lists[list][2].text, "");
  // A method's integer above 461 stays an integer, which reads as no text.
  int cls = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(cls, 600, -1);
  OBJECT_T* m = make("M", cls);
  r = send(m, 600);
  EXPECT_EQ(r.kind, MV_INTEGER);
  EXPECT_STREQ(mv_string(r), "");
}

TEST_F(SendTest, TheTraceSeesSendsOnlyWhileItIsOnAndNotBusy) {
  OBJECT_T* o = make("O", recording_class());
  answers[700] = mv_int(5);
  // No trace window: the trace lines go nowhere and every message is delivered.
  dispatch.trace_on = 1;
  EXPECT_EQ(mv_long(send(o, 700)), 5);
  dispatch.trace_busy = 1;
  EXPECT_EQ(mv_long(send(o, 700)), 5);
  dispatch = DISPATCH_STATE_T{};
}

TEST_F(SendTest, UnhandledMessagesAreReportedWithTheirNames) {
  interp.symbols[500] = "MSG_500";
  send(desktop_object(), 500);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
  EXPECT_EQ(interp.handled_details, std::vector<std::string>{"MSG_500"});
}

TEST_F(SendTest, AMethodSendingItselfEndsWithTheStackError) {
  int cls = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(cls, 600, -7);
  OBJECT_T* o = make("O", cls);
  interp.method_body = [o](FakeInterpreter&, int, int) { send(o, 600); };
  // The fatal path shows the pending error: its number goes to the standard error stream.
  static const ERROR_DISPLAY_T to_stderr = {
      [] { std::fprintf(stderr, "pending error %d\n", err_state.number); }, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr};
  EXPECT_EXIT(
      {
        set_error_display(&to_stderr);
        send(o, 600);
      },
      testing::ExitedWithCode(223), "pending error 89");
}

}  // namespace
}  // namespace qx::test
