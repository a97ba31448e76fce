// ATOM arrays and broadcasts: elements set, read, inserted, deleted and truncated by message
// with the 64 KB bounds and negative indexes, the values of the sending instruction's list,
// sorting across types, BROADCAST objects fanning a message out (also to themselves, and to
// receivers that change the group), and the broadcast sends over children and focus rings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "tests/ui/fakeinterp.h"
#include "ui/atomic.h"
#include "ui/bcast.h"
#include "ui/focus.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uiops.h"

namespace qx::test {
namespace {

constexpr int ATOM_CLASS = 19;

// Both arguments default to the integer 0, so a test spells out just the ones its message reads.
MsgValue send(OBJECT_T* o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return send_message(o, m, a1, a2);
}
int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send(o, m, mv_int(a1), mv_int(a2)));
}
std::string text_of(OBJECT_T* o, int i) { return mv_string(send(o, 17, mv_int(i))); }
// The stored number counts only while an error is pending. Otherwise this gives 0, which lets a
// table row expect 0 for success.
int error_now() { return error_pending() ? err_state.number : 0; }

// The setters below bypass messages: they load the interpreter's accumulator and call atom_set on
// the array itself. That also makes them usable on a broadcast object that is switched on, where a
// message would go out to the members instead of reaching the array.
struct AtomTest : UiTest {
  OBJECT_T* atom() { return make("A", ATOM_CLASS); }
  ATOM_T* array(OBJECT_T* o) { return atom_of(o); }
  // Element i := an integer, through the accumulator.
  void set_int(OBJECT_T* o, int32_t i, int32_t v) {
    interp.result_int(v);
    atom_set(array(o), i);
  }
  // atom_set takes no value argument, so the accumulator's value and its type must both be in
  // place before the call. A stale value_type would store the element as something else.
  void set_real(OBJECT_T* o, int32_t i, double v) {
    interp.real = v;
    interp.value_type = VT_REAL;
    atom_set(array(o), i);
  }
  // Numbers and dates share the accumulator's number field and differ just in the type, which is
  // why the caller passes VT_NUMBER or VT_DATE.
  void set_number(OBJECT_T* o, int32_t i, int32_t v, int type) {
    number_from_long(v, interp.number);
    interp.value_type = int16_t(type);
    atom_set(array(o), i);
  }
  // Each element as "type:value".
  std::vector<std::string> elements(OBJECT_T* o) {
    std::vector<std::string> got;
    ATOM_T* a = array(o);
    for (int i = 0; i < a->count; ++i) {
      const VALUE_CELL_T& c = a->data_ptr[i];
      std::string v = text_of(o, i);
      // Reals are formatted here from the stored double with %g, so 2.5 and -1 read as "2.5" and
      // "-1" whatever text message 17 gives for them.
      if (c.type == VT_REAL) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", *static_cast<const double*>(c.block));
        v = b;
      }
      got.push_back(std::to_string(c.type) + ":" + v);
    }
    return got;
  }
};

TEST_F(AtomTest, ConstructionMakesAnEmptyIgnoringArray) {
  OBJECT_T* o = atom();
  ATOM_T* a = array(o);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->data_ptr, nullptr);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(activation_mode(o), 1);
  EXPECT_EQ(delegation_mode(o), DELEGATE_IGNORE);
  EXPECT_EQ(ask(o, 337), ATOM_RECORD_SIZE);
  EXPECT_EQ(ask(o, 218), o->id);  // passed to the default handler
  EXPECT_EQ(ask(o, 500), 0);      // ignored, not reported
  EXPECT_FALSE(error_pending());
  o->flags_a = uint8_t(o->flags_a & ~FA_DELEGATION);  // mode 0: unknown messages climb
  send(o, 500);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
}

TEST_F(AtomTest, ElementsSetReadDeletedAndTruncated) {
  OBJECT_T* o = atom();
  ATOM_T* a = array(o);
  // Setting index 5 of an empty array makes the count 6. The gap, elements 0 to 4, is filled with
  // integer zeros.
  send(o, 18, mv_int(5), mv_text("five"));
  EXPECT_EQ(a->count, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a->data_ptr[i].type, VT_INTEGER) << i;
    EXPECT_EQ(ask(o, 231, i), 0) << i;
  }
  EXPECT_EQ(text_of(o, 5), "five");
  EXPECT_EQ(ask(o, 21), 6);

  // Reads outside the array, past the end or negative, answer an empty string or 0 and change
  // nothing. Rows with message 231 are compared as integers, the others as text.
  struct { int message; int32_t index; std::string text; int32_t integer; } reads[] = {
      {17, 10, "", 0}, {231, 10, "", 0}, {228, -1, "", 0}, {231, -1, "", 0}, {232, 5, "five", 0},
  };
  for (const auto& r : reads) {
    MsgValue v = send(o, r.message, mv_int(r.index));
    if (r.message == 231) EXPECT_EQ(mv_long(v), r.integer) << r.index;
    else EXPECT_EQ(std::string(mv_string(v)), r.text) << r.index;
  }
  set_int(o, 1, 42);
  MsgValue n = send(o, 229, mv_int(1));
  ASSERT_EQ(n.kind, MV_NUMBER);
  EXPECT_EQ(number_to_long(n.number), 42);

  // Deleting element 0 moves 42 from index 1 to 0 and "five" from 5 to 4, leaving five elements.
  send(o, 58, mv_int(0));  // later elements move down
  EXPECT_EQ(ask(o, 231, 0), 42);
  EXPECT_EQ(text_of(o, 4), "five");
  send(o, 22, mv_int(2));
  EXPECT_EQ(a->count, 2);
  send(o, 22, mv_int(2));  // n must be below the count
  send(o, 22, mv_int(-1));
  EXPECT_EQ(a->count, 2);
  send(o, 59);
  EXPECT_EQ(a->count, 0);

  set_int(o, 0, 7);
  // Deleting the last remaining element must still leave a non-null data_ptr, as a new array has.
  // The two deletions after it hit an empty array and are ignored without an error.
  send(o, 58, mv_int(0));  // the only element
  EXPECT_EQ(a->count, 0);
  EXPECT_NE(a->data_ptr, nullptr);
  send(o, 58, mv_int(-1));
  send(o, 58, mv_int(3));
  EXPECT_FALSE(error_pending());
}

TEST_F(AtomTest, TheBoundsOfOneBlockAndNegativeIndexes) {
  OBJECT_T* o = atom();
  ATOM_T* a = array(o);
  // The rows run in order on one array and build on each other. The first brings the count to
  // 13100, and each refused row must leave it there. The last inserts at 13105, beyond the end,
  // yet the count becomes 13101 and not 13106: such an insert appends one element and fills no
  // gap.
  struct { const char* what; int message; int32_t index; int error; int count; } rows[] = {
      {"set at the last index that fits", 18, 13099, 0, 13100},
      {"set at the first failing index", 18, 13100, 67, 13100},
      {"set at a negative index", 18, -1, 67, 13100},
      {"insert at a negative index", 56, -1, 67, 13100},
      {"insert at the first failing index", 56, 13106, 67, 13100},
      {"insert at the last index that fits: at the end", 56, 13105, 0, 13101},
  };
  for (const auto& r : rows) {
    // An error stays pending until cleared, so without this a refused row would spoil the check of
    // the next one.
    clear_error();
    if (r.message == 18) send(o, 18, mv_int(r.index), mv_text("x"));
    else send(o, 56, mv_int(r.index & 0xFFFF));
    // The insert index was masked to 16 bits, so -1 is sent as 65535 and is refused as too large
    // an index.
    EXPECT_EQ(error_now(), r.error) << r.what;
    EXPECT_EQ(a->count, r.count) << r.what;
  }
  clear_error();
  // Inserting at 0 again and again stops when the cells would need 64 KB.
  for (int k = 0; k < 20 && !error_pending(); ++k) send(o, 56, mv_int(0));
  // From 13101 elements six inserts succeed, reaching 13107, and the seventh raises error 67. The
  // limit of 20 rounds only keeps the loop finite if no error ever comes.
  EXPECT_EQ(error_now(), 67);
  EXPECT_EQ(a->count, 13107);
  clear_error();
  send(o, 59);
}

TEST_F(AtomTest, ValuesComeFromAndGoToTheSendingInstructionsList) {
  OBJECT_T* o = atom();
  // In these lists entry 0 is the message, entry 1 the index and entry 2 the value, or the place
  // that receives one.
  int put = interp.list({imm(155), imm(0), str("from list")});
  exec_send_command(o->id, put, 0);
  EXPECT_EQ(text_of(o, 0), "from list");
  int put_number = interp.list({imm(155), imm(1), num(12)});
  exec_send_command(o->id, put_number, 0);
  EXPECT_EQ(array(o)->data_ptr[1].type, VT_NUMBER);
  // The insert takes the variable's value 99 and pushes the earlier elements up, so the array is
  // now 99, "from list", 12.
  int insert = interp.list({imm(56), imm(0), var(99), imm(0)});
  exec_send_command(o->id, insert, 0);
  EXPECT_EQ(ask(o, 231, 0), 99);
  EXPECT_EQ(text_of(o, 1), "from list");

  int get = interp.list({imm(154), imm(1), str("")});
  exec_send_command(o->id, get, 0);
  EXPECT_EQ(interp.lists[get][2].text, "from list");
  // Index 9 is past the end, so the variable that held 5 receives 0.
  int get_out = interp.list({imm(154), imm(9), var(5)});
  exec_send_command(o->id, get_out, 0);
  EXPECT_EQ(interp.lists[get_out][2].integer, 0);

  // A direct send, or a list without argument 2, has no value: integer 0, nothing stored.
  dispatch.handler_list = put;  // as if a list were being answered further out
  send(o, 155, mv_int(3));
  EXPECT_EQ(array(o)->data_ptr[3].type, VT_INTEGER);
  EXPECT_EQ(ask(o, 231, 3), 0);
  // Element 0 is 99 here, so if the direct send wrote to the list named in handler_list, its "from
  // list" would be overwritten.
  send(o, 154, mv_int(0));
  EXPECT_EQ(interp.lists[put][2].text, "from list");
  dispatch.handler_list = -1;
  int short_list = interp.list({imm(56), imm(0)});
  exec_send_command(o->id, short_list, 0);
  EXPECT_EQ(ask(o, 231, 0), 0);
  // Three elements came from the lists, the direct send at index 3 made four, and the insert from
  // the short list made five.
  EXPECT_EQ(array(o)->count, 5);
  EXPECT_FALSE(error_pending());
}

TEST_F(AtomTest, SortingOrdersByTypeThenValueInBothDirections) {
  OBJECT_T* o = atom();
  set_real(o, 0, 2.5);
  send(o, 18, mv_int(1), mv_text("beta"));
  set_int(o, 2, 7);
  set_number(o, 3, 30, VT_DATE);
  set_number(o, 4, 12, VT_NUMBER);
  send(o, 18, mv_int(5), mv_text("ALPHA"));
  set_int(o, 6, -3);
  set_real(o, 7, -1);
  set_number(o, 8, 5, VT_NUMBER);
  // The type code decides first and values are compared only within one type. So the date 30
  // stands before the integer -3, and the real -1 comes after the integer 7. Argument 0 sorts
  // upwards and 1 downwards.
  send(o, 60, mv_int(0));
  const std::vector<std::string> ascending = {"0:ALPHA", "0:beta", "1:5", "1:12", "2:30",
                                              "3:-3",    "3:7",    "5:-1", "5:2.5"};
  EXPECT_EQ(elements(o), ascending);
  send(o, 60, mv_int(1));
  EXPECT_EQ(elements(o), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
}

TEST_F(AtomTest, DestructionReleasesEveryCell) {
  send(atom(), 204, mv_int(0));  // the DESKTOP's child table stays
  // Counted before the object is made, so the object, its array and the blocks of its string, real
  // and number cells must all be gone again at the end.
  uint32_t before = heap_blocks();
  OBJECT_T* o = atom();
  send(o, 18, mv_int(3), mv_text("three"));
  set_real(o, 1, 1.5);
  set_number(o, 2, 4, VT_NUMBER);
  send(o, 204, mv_int(0));
  EXPECT_EQ(heap_blocks(), before);
}

struct BroadcastTest : AtomTest {
  int broadcast_class = 0, recorder = 0;
  void SetUp() override {
    AtomTest::SetUp();
    broadcast_class = create_class(BROADCAST_HANDLER, ATOM_CLASS, 0, 0, 0);
    recorder = recording_class();
  }
  // The group is switched on at once, so its elements have to be set through set_int. Message 18
  // would be sent to the members.
  OBJECT_T* group() {
    OBJECT_T* g = make("G", broadcast_class);
    send(g, 275, mv_int(1));
    return g;
  }
};

TEST_F(BroadcastTest, AMessageGoesToEveryObjectTheIntegersName) {
  std::vector<OBJECT_T*> made;
  while (made.empty() || made.back()->id < 7) made.push_back(make("R", recorder));
  // Made without group(), since message 18 below must still act on the array.
  OBJECT_T* g = make("G", broadcast_class);
  EXPECT_EQ(ask(g, 276), 0);
  set_int(g, 0, 5);
  send(g, 18, mv_int(1), mv_text("6"));  // a string names nobody
  set_int(g, 2, 7);
  EXPECT_EQ(ask(g, 21), 3);  // switched off: an array
  send(g, 275, mv_int(1));
  EXPECT_EQ(ask(g, 276), 1);
  received.clear();
  EXPECT_EQ(mv_long(send(g, 500, mv_int(11), mv_int(12))), 0);
  std::vector<std::pair<int, int>> got;
  for (const Received& r : received) got.push_back({r.object_id, r.message});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{5, 500}, {7, 500}}));
  EXPECT_EQ(mv_long(received[0].a2), 12);
  for (OBJECT_T* r : made) EXPECT_EQ(delegation_mode(r), DELEGATE_PARENT);
  EXPECT_FALSE(error_pending());  // the receivers ignored 500 meanwhile
  EXPECT_EQ(ask(g, 21), 0);       // 21 went out too
  // The id is kept because message 204 destroys the object, after which g must not be used.
  int id = g->id;
  send(g, 204, mv_int(0));
  EXPECT_FALSE(object_is_live(id));
}

// A receiver labelled E empties the group, one labelled D destroys itself.
int changing_group = 0;
// A plain handler function can't capture the test's variables, so the group is reached through
// changing_group. The D branch returns the result of 204 directly: its object is gone by then and
// must not reach RECORDING_HANDLER.
MsgValue GROUP_CHANGER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  if (m == 600 && std::strcmp(o->label, "E") == 0) atom_truncate(atom_of(live_object(changing_group)), 0);
  if (m == 600 && std::strcmp(o->label, "D") == 0) return send_message(o, 204, mv_int(0), mv_int(0));
  return RECORDING_HANDLER(o, m, a1, a2);
}

TEST_F(BroadcastTest, ReceiversThatChangeTheGroupOrDestroyThemselves) {
  OBJECT_T* g = group();
  changing_group = g->id;
  int changer = create_class(GROUP_CHANGER, 2, 0, 0, 0);
  OBJECT_T* emptier = make("E", changer);
  OBJECT_T* destroyed = make("D", changer);
  OBJECT_T* last = make("L", changer);
  int gone = destroyed->id;
  // Appending at the current count fixes the order E, D, L, so the group is already emptied when D
  // and L have their turn.
  for (OBJECT_T* r : {emptier, destroyed, last}) set_int(g, array(g)->count, r->id);
  received.clear();
  EXPECT_EQ(ask(g, 600), 0);
  EXPECT_FALSE(object_is_live(gone));
  // L gets 600 exactly once, although E removed it from the group and D destroyed itself in
  // between. The fan-out must not depend on the live array.
  EXPECT_EQ(sent_to(last->id), (std::vector<std::pair<int, int>>{{600, 0}}));
  EXPECT_EQ(array(g)->count, 0);
  EXPECT_EQ(delegation_mode(last), DELEGATE_PARENT);
}

TEST_F(BroadcastTest, AGroupHoldingItselfEndsWithTheStackError) {
  OBJECT_T* g = group();
  set_int(g, 0, g->id);
  // Only the first callback is filled in. It prints the pending error to stderr, where EXPECT_EXIT
  // looks for its pattern.
  static const ERROR_DISPLAY_T to_stderr = {
      [] { std::fprintf(stderr, "pending error %d\n", err_state.number); }, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr};
  // Each delivery of 600 to the group sends it to the group again until the stack runs out. The
  // error ends the process, so the statement runs in a child process and the test program
  // survives.
  EXPECT_EXIT(
      {
        set_error_display(&to_stderr);
        send(g, 600);
      },
      testing::ExitedWithCode(223), "pending error 89");
}

TEST_F(BroadcastTest, ChildrenDeepestFirstAndTheEndOfABroadcast) {
  OBJECT_T* a = make("A", recorder);
  OBJECT_T* b = make("B", recorder, a);
  OBJECT_T* c = make("C", recorder, b);
  OBJECT_T* d = make("D", recorder);
  // The recorder also notes other messages, so only 700 counts towards the order.
  auto order = [&] {
    std::vector<int> ids;
    for (const Received& r : received)
      if (r.message == 700) ids.push_back(r.object_id);
    return ids;
  };
  received.clear();
  // The tree is A holding B holding C, with D beside A. Recursing before gives C, B, A, D;
  // recursing after gives A, B, C, D; with neither flag just the direct children A and D are
  // reached.
  broadcast_to_children(desktop_object(), 700, mv_int(0), mv_int(0), BC_RECURSE_BEFORE);
  EXPECT_EQ(order(), (std::vector<int>{c->id, b->id, a->id, d->id}));
  received.clear();
  broadcast_to_children(desktop_object(), 700, mv_int(0), mv_int(0), BC_RECURSE_AFTER);
  EXPECT_EQ(order(), (std::vector<int>{a->id, b->id, c->id, d->id}));
  received.clear();
  broadcast_to_children(desktop_object(), 700, mv_int(0), mv_int(0), 0);
  EXPECT_EQ(order(), (std::vector<int>{a->id, d->id}));
  // A non-zero answer ends it and is returned, unless bit 2 goes on.
  answers[700] = mv_int(9);
  received.clear();
  EXPECT_EQ(mv_long(broadcast_to_children(desktop_object(), 700, mv_int(0), mv_int(0), 0)), 9);
  EXPECT_EQ(order(), (std::vector<int>{a->id}));
  received.clear();
  EXPECT_EQ(mv_long(broadcast_to_children(desktop_object(), 700, mv_int(0), mv_int(0), BC_GO_ON)), 0);
  EXPECT_EQ(order(), (std::vector<int>{a->id, d->id}));
  // The answer 9 would otherwise end the next broadcast at its first receiver.
  answers.clear();
  // The send command's modifier: bit 2 broadcasts, bit 6 recurses before.
  received.clear();
  interp.send_modifier = 0x44;
  exec_send_command(DESKTOP_ID, interp.list({imm(700)}), 0);
  EXPECT_EQ(order(), (std::vector<int>{c->id, b->id, a->id, d->id}));
}

TEST_F(BroadcastTest, TheMembersOfAFocusRing) {
  OBJECT_T* owner = make("W", recorder);
  // The owner joins the desktop's ring first, then each member joins the owner's. A result of 0
  // from join_ring means success.
  focus_ops.join_ring(owner, desktop_object());
  std::vector<OBJECT_T*> members;
  for (const char* name : {"M1", "M2", "M3"}) {
    members.push_back(make(name, recorder, owner));
    ASSERT_EQ(focus_ops.join_ring(members.back(), owner), 0);
  }
  make("NOT", recorder, owner);  // a child outside the ring
  received.clear();
  // A member that leaves the ring while an earlier one answers is passed over.
  class_table.records[recorder].handler = [](OBJECT_T* o, int m, MsgValue a1, MsgValue a2) -> MsgValue {
    // M1 answers first and takes M3 out of the ring in the middle of the broadcast, so only M1 and
    // M2 may be recorded. Replacing the handler in the class record is enough to affect the
    // objects already made.
    if (m == 700 && std::strcmp(o->label, "M1") == 0) {
      OBJECT_T* m3 = find_object_by_name("W.M3");
      if (m3) focus_ops.leave_ring(m3);
    }
    return RECORDING_HANDLER(o, m, a1, a2);
  };
  // 0x24 sets bits 2 and 5: bit 2 broadcasts, and with bit 5 it goes round the focus ring, so the
  // child NOT is left out.
  interp.send_modifier = 0x24;
  int list = interp.list({imm(700), imm(3)});
  exec_send_command(owner->id, list, 0);
  std::vector<int> got;
  for (const Received& r : received)
    if (r.message == 700) got.push_back(r.object_id);
  EXPECT_EQ(got, (std::vector<int>{members[0]->id, members[1]->id}));
  EXPECT_EQ(mv_long(received[0].a1), list);  // sent in the argument-list mode
  // This includes M3, which left the ring before its turn.
  for (OBJECT_T* m : members) EXPECT_EQ(delegation_mode(m), DELEGATE_PARENT);
}

}  // namespace
}  // namespace qx::test
