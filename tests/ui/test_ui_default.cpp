// The default message handler: its rows as tables (identity, words, flags, services,
// colours, out-addresses), the focus and event rows over recording operations, delegation,
// destruction by 204 and 205 (deepest first, no leaks), the NULL and DESK handlers, and the
// behaviour without a DESKTOP.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/svchook.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "platform/console.h"
#include "tests/ui/fakeinterp.h"
#include "ui/children.h"
#include "ui/defmsg.h"
#include "ui/handlers.h"
#include "ui/object.h"
#include "ui/property.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uihooks.h"
#include "ui/uiops.h"

namespace qx::test {
namespace {

using DefaultTest = UiTest;

// Both arguments default to integer 0. Tests that pass a text or an out-address call this directly
// and keep the MsgValue it returns.
MsgValue send(OBJECT_T* o, int m, MsgValue a1 = mv_int(0), MsgValue a2 = mv_int(0)) {
  return send_message(o, m, a1, a2);
}
// Packs both arguments as integers and reads the answer as a long, so it suits messages whose
// arguments and answer are plain numbers.
int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send(o, m, mv_int(a1), mv_int(a2)));
}
// Replaces the delegation bits of flags_a and keeps the other flags. The mode is neither shifted
// nor masked, so a value wider than FA_DELEGATION would spill into its neighbours.
void set_delegation(OBJECT_T* o, int mode) {
  o->flags_a = uint8_t((o->flags_a & ~FA_DELEGATION) | mode);
}
// Picks one object's messages out of the shared record in order of arrival. Tests clear `received`
// first, or the messages from creating the objects would be counted too.
std::vector<int> messages_to(int id) {
  std::vector<int> got;
  for (const Received& r : received)
    if (r.object_id == id) got.push_back(r.message);
  return got;
}

// P holds O, O holds K, and M has class 3 while the others have class 2. The table sends a message
// to one of them and compares the number that comes back.
TEST_F(DefaultTest, IdentityAndServiceRowsAsATable) {
  OBJECT_T* p = make("P");
  OBJECT_T* o = make("O", 2, p);
  make("K", 2, o);
  OBJECT_T* menu = make("M", 3);
  // Set before the table because the row for 136 expects this value back.
  ui_event.last_key = 283;
  struct { OBJECT_T* to; int m; int32_t a1, a2, expect; } rows[] = {
      {o, 2, 0, 0, p->id}, {desktop_object(), 2, 0, 0, 0}, {o, 152, 0, 0, 152},
      {o, 153, 0, 0, 153}, {o, 163, 0, 0, 2}, {o, 170, 0, 0, KIND_PLAIN},
      {menu, 170, 0, 0, KIND_MENU}, {o, 195, 0, 0, 0}, {o, 218, 0, 0, o->id},
      {o, 252, 0, 0, 1}, {p, 252, 0, 0, 1}, {menu, 252, 0, 0, 0}, {o, 337, 0, 0, 40},
      {menu, 337, 0, 0, 76}, {o, 134, 0, 0, 1}, {o, 135, 0, 0, 0}, {o, 136, 0, 0, 283},
      {o, 113, 0, 0, 2}, {o, 288, 0, 0, 2}, {o, 1, 0, 0, 0}, {o, 213, 5, 0, 0},
      {o, 253, 0, 0, 0}, {o, 309, 1, 0, 0}, {o, 459, 0, 0, 0}, {o, 50, 0, 0, 0},
      {o, 157, 0, 0, 0}, {o, 273, 1, 2, 0}, {o, 285, 0, 0, 0}, {o, 47, 0, 0, 0},
      {o, 217, 0, 0, 0}, {o, 450, 0, 0, 0},
  };
  for (auto r : rows) EXPECT_EQ(ask(r.to, r.m, r.a1, r.a2), r.expect) << r.m;
  // Words, and 282/283 sending the message a word names.
  ask(o, 8, 152);
  // A negative word has to survive storing and reading, and 283 later tries to send it as a
  // message.
  ask(o, 10, -3);
  EXPECT_EQ(ask(o, 7), 152);
  EXPECT_EQ(ask(o, 9), -3);
  // 282 sends the 152 stored through 8, and the table above shows that 152 answers 152. Getting it
  // back shows that the named message was really sent.
  EXPECT_EQ(ask(o, 282), 152);
  EXPECT_EQ(ask(o, 283), 0);  // -3 is no method unless a class maps it: unanswered
  // Sending -3 must not have run a method in the interpreter.
  EXPECT_TRUE(interp.methods.empty());
  // 45 ends the innermost loop; 449 sets the key delegate.
  EXPECT_EQ(ask(o, 45), 1);
  // One 45 was sent, so the counter stands at 1.
  EXPECT_EQ(ui_event.exit_counter, 1);
  ask(o, 449, p->id);
  EXPECT_EQ(ask(o, 450), p->id);
  // 216 takes a class of the same kind only.
  int mine = create_class(nullptr, 2, 0, 0, 0);
  // Class 3 is of the menu kind, so O stays in class 2, as it does for 200 below. The class just
  // derived from class 2 is accepted.
  ask(o, 216, 3);
  EXPECT_EQ(o->cls, 2);
  ask(o, 216, 200);
  EXPECT_EQ(o->cls, 2);
  ask(o, 216, mine);
  EXPECT_EQ(o->cls, mine);
  // Names.
  EXPECT_STREQ(mv_string(send(o, 164)), "P.O");
  EXPECT_STREQ(mv_string(send(o, 202)), "P.O");
  // 46 turns a message number into its name, which comes from the interpreter's symbol table.
  interp.symbols[500] = "SHOW_TOTAL";
  EXPECT_STREQ(mv_string(send(o, 46, mv_int(500))), "SHOW_TOTAL");
}

TEST_F(DefaultTest, FlagBitsAsATable) {
  OBJECT_T* o = make("O");
  // Columns are the setting message, the reading message, the value sent and the value read back.
  // 27 keeps two bits: 6 is binary 110, so 2 comes back. 105, 123 and 307 look at the lowest bit,
  // so 2 reads as 0, while 121, 249 and 294 turn a non-zero value into 1.
  struct { int set, get; int32_t value, expect; } rows[] = {
      {27, 28, 6, 2},  {169, 168, 9, 1}, {105, 106, 2, 0}, {105, 106, 1, 1},
      {121, 122, 2, 1}, {121, 122, 0, 0}, {123, 124, 3, 1}, {123, 124, 2, 0},
      {249, 250, 4, 1}, {292, 293, 0, 0}, {294, 295, 8, 1}, {307, 308, 2, 0},
      {307, 308, 1, 1}, {419, 420, 1, 1}, {112, 267, 0, 0}, {112, 267, 1, 1},
  };
  // The rows share one object, so flags set by earlier rows stay in place while later ones are
  // tested.
  for (auto r : rows) {
    ask(o, r.set, r.value);
    EXPECT_EQ(ask(o, r.get), r.expect) << r.set;
  }
  ask(o, 292, 1);  // on demand: not active
  EXPECT_EQ(ask(o, 293), 1);
  EXPECT_EQ(ask(o, 28), 3);
  EXPECT_EQ(ask(o, 30), 1);
  // The flag has the opposite sense of message 30: setting the bit turns the answer from 1 to 0.
  o->flags_a |= FA_NO_AUTO_DISPLAY;
  EXPECT_EQ(ask(o, 30), 0);
  // The position is stored from bit 3 upwards. The old field is cleared first so that its bits
  // don't mix with the new 2, and 336 answers the value shifted back down.
  o->flags_a = uint8_t((o->flags_a & ~FA_POSITION) | 2 << 3);
  EXPECT_EQ(ask(o, 336), 2);
}

TEST_F(DefaultTest, SystemServicesKeepTheirBuffers) {
  OBJECT_T* o = make("O");
  // 116 fills the checked and unchecked markers, 137 the two radio markers, in the order on, off.
  send(o, 116, mv_text("<x>"), mv_text("< >"));
  send(o, 137, mv_text("(*) selected and far too long"), mv_int(0));
  EXPECT_STREQ(ui_settings.marker[UM_CHECKED], "<x>");
  EXPECT_STREQ(ui_settings.marker[UM_UNCHECKED], "< >");
  EXPECT_STREQ(ui_settings.marker[UM_RADIO_ON], "(*) selected an");  // 15 characters
  EXPECT_STREQ(ui_settings.marker[UM_RADIO_OFF], "");                 // not a text
  set_program_text_slots("INVOICES");
  // The slot keeps the first 15 characters, which end inside the word "longer".
  send(o, 315, mv_text("a first text longer than its slot"));
  EXPECT_STREQ(mv_string(send(o, 316)), "a first text lo");
  EXPECT_STREQ(mv_string(send(o, 318)), "INVOICES");
  // Switching to another program's slots leaves 316 with no text from the previous program.
  set_program_text_slots("NEXT");
  EXPECT_STREQ(mv_string(send(o, 316)), "");
  // Error texts (no error-text file here: the fall-back text) and their length.
  std::string text = mv_string(send(o, 435, mv_int(25)));
  EXPECT_FALSE(text.empty());
  // 456 must agree with the length of the text that 435 gives for the same error number.
  EXPECT_EQ(ask(o, 456, 25), int32_t(text.size()));
  // 165 stops the run.
  static int stops = 0;
  // The counter is static because a lambda used as a plain function pointer can't capture a local.
  // It is set back here since a static outlives one run of the test.
  stops = 0;
  // The hook is global, so the old one is kept and put back below for the tests that follow.
  void (*kept)() = stop_program_hook;
  stop_program_hook = [] { ++stops; };
  EXPECT_EQ(ask(o, 165), 1);
  EXPECT_EQ(stops, 1);
  stop_program_hook = kept;
  // 142/143: the DESKTOP's is the settings' extra width; a plain object has none.
  ask(desktop_object(), 142, 3);
  EXPECT_EQ(ui_settings.menu_extra_width, 3);
  EXPECT_EQ(ask(desktop_object(), 143), 3);
  // The 9 sent to a plain object must not reach the shared setting, which still holds the
  // DESKTOP's 3.
  ask(o, 142, 9);
  EXPECT_EQ(ask(o, 143), 0);
  EXPECT_EQ(ui_settings.menu_extra_width, 3);
}

TEST_F(DefaultTest, ColoursComeFromTheTerminalAndOutAddressesAreTheSystemsOwn) {
  OBJECT_T* o = make("O");
  // Starts from an empty terminal so that codes and cursor flags left by the fixture don't affect
  // the colours.
  terminal = TERMINAL_T{};
  // The first byte counts the bytes that follow. Here the last of them is the colour itself, and
  // 330 answers highlight in the high word and normal in the low word.
  const uint8_t high[] = {2, 27, 0x70}, normal[] = {2, 27, 0x07};
  std::memcpy(terminal.highlight_codes, high, sizeof high);
  std::memcpy(terminal.normal_codes, normal, sizeof normal);
  EXPECT_EQ(ask(o, 330), 0x70 << 16 | 0x07);
  // With this flag the colour is read as decimal digits: "44" gives 44, and a sequence without
  // digits gives 0.
  terminal.cursor_flags = CF_DECIMAL;
  const uint8_t ansi_high[] = {5, 27, '[', '4', '4', 'm'}, ansi_norm[] = {3, 27, '[', 'm'};
  std::memcpy(terminal.highlight_codes, ansi_high, sizeof ansi_high);
  std::memcpy(terminal.normal_codes, ansi_norm, sizeof ansi_norm);
  EXPECT_EQ(ask(o, 330), 44 << 16 | 0);
  // A program's numbers are never written through: 222, 224 and 206 store only into the
  // out-addresses the system made.
  image_ops.window_position = [](OBJECT_T*, int* r, int* c) { *r = 3, *c = 4; };
  // Returning code + 1 shows that the second argument of 206 reaches the operation, and the 9
  // shows where the column goes.
  event_ops.hit_test = [](OBJECT_T*, int code, int* c) { *c = 9; return code + 1; };
  // 12345 is passed as a plain number in both places. 206 still answers 12345 + 1 = 12346, but
  // nothing may be stored at that "address".
  for (int m : {222, 224, 206}) EXPECT_EQ(ask(o, m, 12345, 12345), m == 206 ? 12346 : 0);
  int16_t row = 0, col = 0;
  send(o, 224, mv_out_word(&row), mv_out_word(&col));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  // Starts at 1 so that the 0 expected afterwards proves a store took place.
  uint8_t b2 = 1;
  send(o, 222, mv_out_word(&row), mv_out_byte(&b2));  // a word where a byte goes: left alone
  EXPECT_EQ(row, 3);
  EXPECT_EQ(b2, 0);
  EXPECT_EQ(mv_long(send(o, 206, mv_out_word(&col), mv_int(259))), 260);
  EXPECT_EQ(col, 9);
  // last_row and last_col count from 0, so one is added to each to get the size in rows and
  // columns.
  EXPECT_EQ(ask(desktop_object(), 12), (screen.last_row + 1) << 16 | (screen.last_col + 1));
}

TEST_F(DefaultTest, RecolouringTakesTheParentsColoursAndTellsTheObject) {
  terminal = TERMINAL_T{};
  const uint8_t high[] = {2, 27, 0x1F}, normal[] = {2, 27, 0x17};
  std::memcpy(terminal.highlight_codes, high, sizeof high);
  std::memcpy(terminal.normal_codes, normal, sizeof normal);
  int cls = recording_class();  // colours 0/0
  OBJECT_T* o = make("O", cls);
  received.clear();
  send(o, 207);
  // An assertion, since received[1] is read next. Entry 0 is the 207 itself and entry 1 the 273
  // that carries the colours.
  ASSERT_EQ(messages_to(o->id), (std::vector<int>{207, 273}));
  EXPECT_EQ(mv_long(received[1].a1), 0x1F);
  EXPECT_EQ(mv_long(received[1].a2), 0x17);
  // A given colour wins, a class colour comes next, and a change repaints.
  class_table.records[cls].colour2 = 0x4E;
  received.clear();
  // The first colour is given, so 0x30 is used. The second is 0, so the class's 0x4E fills in
  // before the parent's colour is considered.
  send(o, 207, mv_int(0x30), mv_int(0));
  EXPECT_EQ(messages_to(o->id), (std::vector<int>{207, 273, 220}));
  EXPECT_EQ(mv_long(received[1].a1), 0x30);
  EXPECT_EQ(mv_long(received[1].a2), 0x4E);
}

TEST_F(DefaultTest, FocusAndEventRowsComposeTheirOperations) {
  // The stubs below write what they are asked to do into this one list, so a single comparison at
  // the end checks both the choice of operation and the order. It is static because the lambdas
  // can't capture.
  static std::vector<std::string> calls;
  calls.clear();
  focus_ops.activate_member = [](OBJECT_T* o, OBJECT_T* ring) {
    calls.push_back(std::string("member ") + o->label + " in " + ring->label);
    return 0;
  };
  // Returns 5 where the member stub returns 0, so the answer of 117 shows that the group
  // operation's result is passed on.
  focus_ops.activate_group = [](OBJECT_T* o, OBJECT_T* ring) {
    calls.push_back(std::string("group ") + o->label + " in " + ring->label);
    return 5;
  };
  focus_ops.deactivate_member = [](OBJECT_T* o) {
    calls.push_back(std::string("off ") + o->label);
    return 0;
  };
  focus_ops.ring_owner_of = [](OBJECT_T* o, int) { return o->parent; };
  event_ops.set_key_read_mode = [](int mode) { calls.push_back("mode " + std::to_string(mode)); };
  OBJECT_T* win = make("WIN");
  OBJECT_T* field = make("FIELD", 2, win);
  // Without FC_PARENT_RING the field joins the ring of the focus object, here the DESKTOP.
  EXPECT_EQ(ask(field, 117), 0);
  field->flags_c |= FC_PARENT_RING;
  ask(field, 117);                  // the parent has no node: still the focus object's ring
  // The stubs don't look inside the node, so a cast pointer will do. Both cast pointers are put
  // back to null below, before other code could take them for real nodes.
  win->focus_node = reinterpret_cast<FOCUS_NODE_T*>(win);  // any non-null node
  ask(field, 117);
  // The ring is still WIN's; the flag changes which operation is called.
  field->flags_b |= FB_FOCUS_GROUP;
  EXPECT_EQ(ask(field, 117), 5);
  field->flags_b &= uint8_t(~FB_FOCUS_GROUP);
  field->focus_node = reinterpret_cast<FOCUS_NODE_T*>(field);
  // ring_owner_of gives the parent, so argument 1 switches WIN off, and argument 0 switches off
  // the field itself.
  ask(field, 119, 1);               // to the ring owner
  ask(field, 119, 0);
  // The list shows how 149 translates its argument: 0 becomes mode 1, 2 stays 2, and 5 falls to
  // mode 0.
  for (int v : {0, 2, 5}) ask(field, 149, v);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "member FIELD in DESKTOP", "member FIELD in DESKTOP",
                       "member FIELD in WIN", "group FIELD in WIN", "off WIN", "off FIELD",
                       "mode 1", "mode 2", "mode 0"}));
  win->focus_node = field->focus_node = nullptr;
  // 51 holds word B at 0 while 119 runs; 290 makes an on-demand object active first.
  int cls = recording_class();
  OBJECT_T* rec = make("REC", cls);
  // A non-zero value, so that the later check can tell a restored word from one left at 0.
  rec->word_b = 77;
  received.clear();
  ask(rec, 51);
  EXPECT_EQ(messages_to(rec->id), (std::vector<int>{51, 119}));
  EXPECT_EQ(rec->word_b, 77);
  rec->flags_b |= FB_ON_DEMAND;
  // Starts from mode 3 so that the 0 found after 290 is a visible change, made along with sending
  // 117.
  set_activation_mode(rec, 3);
  received.clear();
  ask(rec, 290);
  EXPECT_EQ(messages_to(rec->id), (std::vector<int>{290, 117}));
  EXPECT_EQ(activation_mode(rec), 0);
  // 4 puts an object on the screen unless 157 refuses; 455 delivers a bound key.
  answers[157] = mv_int(1);
  // `answers` sets what the recording handler replies. With 157 answering 1, message 4 stops with
  // 3; the next case gets 4 through the reply to 162.
  EXPECT_EQ(ask(rec, 4, 1), 3);
  answers[162] = mv_int(1);
  EXPECT_EQ(ask(rec, 4, 0), 4);
  received.clear();
  answers[700] = mv_int(31);
  // The first argument is the receiving object's id and the second the message to send. WIN passes
  // REC's answer back unchanged.
  EXPECT_EQ(ask(win, 455, rec->id, 700), 31);
  EXPECT_EQ(messages_to(rec->id), (std::vector<int>{700}));
}

TEST_F(DefaultTest, UnknownMessagesFollowTheDelegationMode) {
  // The parent answers 700 with 66, so a 66 from O means the message was handed up.
  OBJECT_T* parent = make("P", recording_class());
  OBJECT_T* o = make("O", 2, parent);
  answers[700] = mv_int(66);
  // Columns are the mode, the answer and the number of errors reported. Without a link to a ring
  // owner that mode reports an error, and so do the values 5 and 7.
  struct { int mode; int32_t expect; int errors; } rows[] = {
      {DELEGATE_PARENT, 66, 0}, {DELEGATE_IGNORE, 0, 0}, {DELEGATE_REPORT, 0, 1},
      {DELEGATE_NUMBER, 700, 0}, {DELEGATE_RING_OWNER, 0, 1}, {5, 0, 1}, {7, 0, 1},
  };
  for (auto r : rows) {
    set_delegation(o, r.mode);
    // Cleared for each row, or the count would include the errors of earlier modes.
    interp.handled_errors.clear();
    EXPECT_EQ(ask(o, 700), r.expect) << r.mode;
    EXPECT_EQ(interp.handled_errors.size(), size_t(r.errors)) << r.mode;
  }
  // Gives the ring-owner mode somewhere to go. Other kinds of link stay null, so the 66 below can
  // come only through LINK_PARENT_OWNER.
  focus_ops.node_link = [](OBJECT_T* o, FOCUS_LINK which) {
    return which == LINK_PARENT_OWNER ? o->parent : nullptr;
  };
  set_delegation(o, DELEGATE_RING_OWNER);
  EXPECT_EQ(ask(o, 700), 66);
  // Climbing unanswered, a message is reported at the DESKTOP with its name, whatever the
  // DESKTOP's own mode says.
  answers.erase(700);
  // O hands the message to P, which no longer has an answer, and from there it climbs to the
  // DESKTOP.
  set_delegation(o, DELEGATE_PARENT);
  set_delegation(desktop_object(), DELEGATE_IGNORE);
  interp.handled_errors.clear();
  interp.handled_details.clear();
  EXPECT_EQ(ask(o, 700), 0);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
  EXPECT_EQ(interp.handled_details, std::vector<std::string>{"MSG_700"});
}

TEST_F(DefaultTest, Message225ReportsOnceAnd433ShowsTheDeliveredError) {
  OBJECT_T* o = make("O");
  // Sent twice on purpose: one error 98 is expected in total.
  ask(o, 225);
  ask(o, 225);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
  static int shown_number, shown_line;
  static std::string shown_detail;
  // The first entry copies the error state while it is being shown. The values have to be saved
  // then, because no error may be left pending afterwards.
  static const ERROR_DISPLAY_T capture = {
      [] {
        shown_number = err_state.number;
        shown_line = err_state.line;
        shown_detail = err_state.detail;
      },
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  set_error_display(&capture);
  send(o, 433, mv_int(31 << 16 | 12), mv_text("ORDERS"));
  // Removed before the checks so that the capture doesn't stay installed for later errors.
  set_error_display(nullptr);
  EXPECT_EQ(shown_number, 31);
  EXPECT_EQ(shown_line, 12);
  EXPECT_EQ(shown_detail, "ORDERS");
  EXPECT_FALSE(error_pending());
}

// C lies under B and B under A. Moving A under C, or under itself, would close a loop, so A must
// stay under the DESKTOP. Moving C up to A is allowed.
TEST_F(DefaultTest, Message3RefusesALoopAndMovesOtherwise) {
  OBJECT_T* a = make("A");
  OBJECT_T* b = make("B", 2, a);
  OBJECT_T* c = make("C", 2, b);
  ask(a, 3, c->id);
  ask(a, 3, a->id);
  EXPECT_EQ(a->parent, desktop_object());
  ask(c, 3, a->id);
  EXPECT_EQ(c->parent, a);
  // The full name is built from the new parent, so B no longer appears in it.
  EXPECT_STREQ(object_full_name(c), "A.C");
}

TEST_F(DefaultTest, DestroyingMovesChildrenUpAndForgetsTheObjectEverywhere) {
  plat::FakeConsole con{10, 40};
  con.install();
  screen_reset();
  textwin_reset();
  // Takes the last row and column, not counts: 9 and 39 match the console's 10 rows and 40
  // columns.
  set_screen_size(9, 39);
  select_screen_driver(DRV_VIDEO);
  open_base_window();
  OBJECT_T* parent = make("P");
  OBJECT_T* o = make("O", recording_class(), parent);
  OBJECT_T* kid1 = make("K1", 2, o);
  OBJECT_T* kid2 = make("K2", 2, o);
  o->window = textwin_create(1, 1, 3, 10, 2, ' ', 0);
  // Derived from the recording class and given to O alone, so that destroying O must also release
  // the class and its message mapping.
  int priv = create_class(nullptr, o->cls, 0, 0, 1);
  o->cls = uint8_t(priv);
  add_class_message(priv, 600, -1);
  // Focus and press target both point at O, so a destroy that forgot either would leave a pointer
  // to a dead object.
  ui_event.focus = o;
  ui_event.press_target = o;
  received.clear();
  // Saved now because O can't be read after 204.
  int id = o->id;
  send(o, 204);
  // The slot holds the NULL object afterwards, so a stale id still finds something that can take a
  // message.
  EXPECT_EQ(obj_list.slots[id], null_object());
  EXPECT_EQ(kid1->parent, parent);
  EXPECT_EQ(kid2->parent, parent);
  // O has left the list and K1 and K2 have joined it.
  EXPECT_EQ(child_count(parent), 2);
  EXPECT_EQ(class_table.records[priv].capacity, 0);  // the private class is freed
  EXPECT_EQ(textwin.top, textwin.base);               // its window is closed
  EXPECT_EQ(ui_event.focus, desktop_object());
  EXPECT_EQ(ui_event.press_target, desktop_object());
  // The DESKTOP ignores 204 unless it is torn down, the CLIPBOARD always.
  send(desktop_object(), 204, mv_int(1));
  EXPECT_EQ(live_object(DESKTOP_ID), desktop_object());
  send(live_object(CLIPBOARD_ID), 204);
  EXPECT_NE(live_object(CLIPBOARD_ID), nullptr);
  textwin_reset();
}

TEST_F(DefaultTest, WindowRowsStayInsideTheWindowAndTheScreen) {
  plat::FakeConsole con{10, 40};
  con.install();
  screen_reset();
  textwin_reset();
  set_screen_size(9, 39);
  select_screen_driver(DRV_VIDEO);
  open_base_window();
  OBJECT_T* o = make("O");
  // Row 2, column 3, 4 rows by 10 columns, with attribute 2. The numbers below follow from these.
  TEXT_WINDOW_T* w = textwin_create(2, 3, 4, 10, 2, ' ', 0);
  o->window = w;
  EXPECT_EQ(ask(o, 12), 4 << 16 | 10);
  textwin_set_cursor(w, 1, 7);
  EXPECT_EQ(ask(o, 133), 1 << 16 | 7);
  ask(o, 310, 0xFF00 | TW_WRAP, 1);  // only the window's own flag bits
  EXPECT_EQ(textwin_flags(w), TW_WRAP);
  // 311 answers the flags that are both set and in the mask, here TW_WRAP alone.
  EXPECT_EQ(ask(o, 311, 0xFFFF), TW_WRAP);
  ask(o, 310, TW_WRAP, 0);
  EXPECT_EQ(textwin_flags(w), 0);
  textwin_set_attribute(w, 0x1E);
  ask(o, 312, 2 << 16 | 8, 9 << 16 | 9);  // from row 2, column 8, far past the window's end
  // Cells are stored row by row, 10 to a row. This is the window's last cell, row 3, column 9, and
  // it takes the new attribute. The next check finds row 1, above the area, still at 2.
  EXPECT_EQ(w->attrs[3 * 10 + 9], 0x1E);
  EXPECT_EQ(w->attrs[1 * 10 + 9], 2);
  ask(o, 312, int32_t(0xFFFF0000u), 3 << 16 | 3);  // a negative row: clipped
  ask(o, 11, 0, -4);                             // 0 and below count as 1
  EXPECT_EQ(ask(o, 12), 1 << 16 | 1);
  ask(o, 11, 100, 100);                          // cut at the screen's edge
  // The window starts at row 2, column 3, so 10 - 2 = 8 rows and 40 - 3 = 37 columns are left.
  EXPECT_EQ(ask(o, 12), 8 << 16 | 37);
  // 41/42 reach only a window of the object's image.
  static std::vector<int> asked;
  asked.clear();
  image_ops.image_window_count = [](int image) { return image == 5 ? 3 : 0; };
  // Records the window number and the set flag as one number: window 3 being set gives 31.
  image_ops.window_centring = [](int, int n, int set, int value) {
    asked.push_back(n * 10 + set);
    return value;
  };
  o->image = 5;
  EXPECT_EQ(ask(o, 41, 3, 1), 1);
  // Image 5 has windows 1 to 3. Numbers outside that range answer 0 without reaching the
  // operation, which is why the record holds just the 31.
  for (int n : {0, 4, -1}) EXPECT_EQ(ask(o, 42, n), 0) << n;
  EXPECT_EQ(asked, std::vector<int>{31});
  // 266 keeps the mouse cell on the screen.
  send(o, 266, mv_int(1 << 16 | 500), mv_int(-7));
  int buttons = 0, x = 0, y = 0;
  mouse_status(&buttons, &x, &y);
  // The row 500 is cut to the last row, 9, and the mouse counts 8 units to a cell, giving 72. The
  // column -7 becomes 0.
  EXPECT_EQ(y, 9 * 8);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(ask(o, 265), 9 << 16 | 0);
  // Detached before the windows are reset, so O doesn't keep a pointer to one that is gone.
  o->window = nullptr;
  textwin_reset();
}

TEST_F(DefaultTest, AHiddenObjectLeavesTheDisplayStackWhenDestroyed) {
  static std::vector<int> removed;
  removed.clear();
  // Records the id at the time of the call, while the object can still be read.
  image_ops.display_stack_remove = [](OBJECT_T* o, int) { removed.push_back(o->id); };
  OBJECT_T* o = make("HIDDEN");  // on the stack as -id, without a window
  int id = o->id;
  send(o, 204);
  EXPECT_EQ(removed, std::vector<int>{id});
}

TEST_F(DefaultTest, ASendToTheParentClassStartsAboveTheDispatchingClass) {
  int upper = create_class(RECORDING_HANDLER, 2, 0, 0, 0);
  int lower = create_class(nullptr, upper, 0, 0, 0);
  // 152 and 153 each answer their own number, so the answer to 700 tells which class's mapping was
  // used.
  add_class_message(upper, 700, 152);
  add_class_message(lower, 700, 153);
  OBJECT_T* o = make("O", lower);
  static OBJECT_T* target;
  target = o;
  answers[710] = mv_int(0);
  // A handler of the lower class refines 710 by asking its parent class for 700.
  class_table.records[lower].handler = [](OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
    // Asks from above the lower class. An ordinary send of 700 would find the lower mapping again
    // and give 153.
    if (m == 710) return send_to_parent_class(target, 700, mv_int(0), mv_int(0));
    return RECORDING_HANDLER(self, m, a1, a2);
  };
  add_class_message(lower, 711, 710);
  EXPECT_EQ(ask(o, 700), 153);
  // 711 is mapped to 710, the handler asks the parent class for 700, and the upper class maps that
  // to 152.
  EXPECT_EQ(ask(o, 711), 152);
}

TEST_F(DefaultTest, TearingDownTheDesktopGoesDeepestFirstAndLeaksNothing) {
  // The block count must be taken without a DESKTOP, so that it can be compared with the count
  // after the second shutdown.
  ui_shutdown();  // the fixture's DESKTOP
  uint32_t blocks = heap_blocks();
  ASSERT_NE(create_desktop(), nullptr);
  int cls = recording_class();
  OBJECT_T* a = make("A", cls);
  OBJECT_T* b = make("B", cls, a);
  OBJECT_T* c = make("C", cls, b);
  OBJECT_T* e = make("E", cls);
  OBJECT_T* escaped = make("X", cls);
  // X can't be reached by walking the DESKTOP's tree, yet it must still receive 204 and be freed.
  reparent_object(escaped, null_object());  // out of the desktop's tree
  // The property gets a string value, and the class below gets a message, so the block count also
  // covers memory held by those.
  define_property(c, 5, 700, VT_STRING, 0x1000);
  interp.result_text("held");
  store_value_cell(&find_property(c, 5)->cell);
  add_class_message(cls, 701, -1);
  // The ids are copied because the objects no longer exist when the order is checked.
  int ids[] = {a->id, b->id, c->id, e->id, escaped->id};
  received.clear();
  ui_shutdown();
  std::vector<int> order;
  for (const Received& r : received)
    if (r.message == 204) order.push_back(r.object_id);
  // C, B, A, then E, which has no children, and finally X from outside the tree.
  EXPECT_EQ(order, (std::vector<int>{ids[2], ids[1], ids[0], ids[3], ids[4]}));
  EXPECT_EQ(obj_list.slots[DESKTOP_ID], nullptr);
  EXPECT_EQ(class_table.count, BUILTIN_CLASSES);
  EXPECT_EQ(heap_blocks(), blocks);
  // Without a DESKTOP, id 2 and every DESKTOP use is the NULL object, and a report names the
  // message itself.
  EXPECT_EQ(object_by_id(2), null_object());
  EXPECT_EQ(desktop_object(), null_object());
  EXPECT_EQ(find_object_by_name("DESKTOP"), nullptr);
  interp.handled_errors.clear();
  send(object_by_id(2), 500);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
  EXPECT_EQ(interp.handled_details.back(), "MSG_500");
  // An object made without a DESKTOP must not take the DESKTOP's id, or the create_desktop below
  // could not get it.
  OBJECT_T* later = create_object(nullptr, 40, 2, "L", 0, 0, 0);
  EXPECT_NE(later->id, DESKTOP_ID);
  ASSERT_NE(create_desktop(), nullptr);  // the next program's
  EXPECT_EQ(desktop_object()->id, DESKTOP_ID);
}

TEST_F(DefaultTest, TheNullHandlersRecordSizeClimbsWithoutRecursing) {
  // B climbs through A to class 0 and gets 40. The deeper class climbs through its parent to class
  // 3 and gets the menu's 76. For the number 250 the answer falls back to 40.
  int a = create_class(NULL_HANDLER, 0, 0, 0, 0);
  int b = create_class(NULL_HANDLER, a, 0, 0, 0);
  int under_menu = create_class(NULL_HANDLER, 3, 0, 0, 0);
  int deeper = create_class(NULL_HANDLER, under_menu, 0, 0, 0);
  struct { int cls; int32_t expect; } rows[] = {{0, 40}, {a, 40}, {b, 40}, {under_menu, 76},
                                                {deeper, 76}, {250, 40}};
  for (auto r : rows)
    EXPECT_EQ(mv_long(NULL_HANDLER(desktop_object(), 337, mv_int(r.cls), mv_int(0))), r.expect)
        << r.cls;
  // The NULL object reports everything but 218 and 337; DESK answers 219 itself.
  EXPECT_EQ(ask(null_object(), 218), 0);
  EXPECT_EQ(ask(null_object(), 2), 0);
  // A single error, from message 2; the 218 before it added none.
  EXPECT_EQ(interp.handled_errors, std::vector<int>{98});
  EXPECT_EQ(mv_long(DESK_HANDLER(desktop_object(), 219, mv_int(0), mv_int(0))), 0);
  EXPECT_EQ(desktop_object()->flags_b & FB_SHOWN, 0);
}

TEST_F(DefaultTest, AWordNamingItsOwnMessageEndsWithTheStackError) {
  OBJECT_T* o = make("O");
  o->word_a = 282;
  // Word A names 282, so the message keeps sending itself until the stack check ends the process
  // with code 223. EXPECT_EXIT runs this in a child process, so the test program itself goes on.
  EXPECT_EXIT(send(o, 282), testing::ExitedWithCode(223), "");
}

}  // namespace
}  // namespace qx::test
