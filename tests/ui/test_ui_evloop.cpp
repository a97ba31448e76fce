// The event loop over the platform fakes: keys read through the mouse-aware wait and
// delivered, the loop's end by 45 and with the DESKTOP holding the focus, the wait blocking
// with the next timer as its time-out (and never spinning), the key-read modes and the
// revision rule, terminal sequences under the terminal driver, the double-press rule, the
// mouse walk for each hit answer, and dialogs run by activate_and_run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/errstat.h"
#include "lib/fieldedt.h"
#include "lib/keytab.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keydec.h"
#include "platform/mouse.h"
#include "tests/ui/fakeinterp.h"
#include "ui/dispstk.h"
#include "ui/evloop.h"
#include "ui/focus.h"
#include "ui/keybind.h"
#include "ui/keyread.h"
#include "ui/mouswait.h"
#include "ui/obj_time.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uiops.h"

namespace qx::test {
namespace {

constexpr int64_t START_MS = 1000000;

// Every read of the console: its time-out and whether it found input. A read that times out
// moves the program's clock as far as the wait lasted.
struct READ_T {
  int timeout;
  int got;
};
std::vector<READ_T> reads;
plat::CONSOLE_OPS_T watched;
plat::FakeClock* the_clock = nullptr;
int (*fake_read)(uint8_t*, size_t, int) = nullptr;

int watched_read(uint8_t* buffer, size_t n, int timeout_ms) {
  int got = fake_read(buffer, n, timeout_ms);
  reads.push_back({timeout_ms, got});
  if (got == 0 && timeout_ms > 0) the_clock->advance(timeout_ms);
  return got;
}

void stop_at_end() { fake->stopping = true; }

struct EventLoopTest : UiTest {
  plat::FakeClock clock{START_MS};
  plat::FakeConsole con;
  plat::FakeMouse mouse{true};
  int cls = 0;

  void SetUp() override {
    clock.install();
    the_clock = &clock;
    con.install();
    fake_read = plat::console_ops().read;
    watched = plat::console_ops();
    watched.read = watched_read;
    plat::set_console_ops(&watched);
    mouse.install();
    mouse_reset();
    screen_reset();
    select_screen_driver(DRV_VIDEO);
    plat::input_reset();
    reads.clear();
    UiTest::SetUp();
    mouse_switch(1);
    plat::set_input_end_action(stop_at_end);
    cls = answering_class();
    answers[55] = mv_int(0);
    answers[213] = mv_int(0);
  }
  void TearDown() override {
    plat::set_input_end_action(nullptr);
    mouse_switch(0);
    UiTest::TearDown();
    plat::set_console_ops(nullptr);
    con.uninstall();
    mouse.uninstall();
    screen_reset();
    clock.uninstall();
  }
  OBJECT_T* focused(const char* name) {
    OBJECT_T* o = make(name, cls);
    ui_event.focus = o;
    return o;
  }
  std::vector<std::pair<int, int>> sent(int id) const { return sent_to(id); }
};

TEST_F(EventLoopTest, KeysReachTheFocusObjectUntil45) {
  OBJECT_T* o = focused("O");
  add_key_binding(o, 'q', 45, 0, 0, 0);
  received.clear();
  con.input = "a\tq";
  EXPECT_EQ(ui_event_loop(), 1);
  std::vector<std::pair<int, int>> want = {
      {213, 1}, {213, 0}, {55, 'a'}, {213, 1}, {213, 0}, {455, o->id}, {52, 0},
      {213, 1}, {213, 0}, {455, o->id}, {45, 0}};
  std::vector<std::pair<int, int>> got = sent(o->id);
  // The default handler answered 52 (a field move) and 45 itself; the focus moves are
  // the focus rings' own test.
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](auto& p) { return p.first == 209 || p.first == 333; }),
            got.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(ui_event.last_key, 'q');
  EXPECT_EQ(ui_event.loop_depth, 0);
  EXPECT_EQ(ui_event.exit_counter, 0);
}

TEST_F(EventLoopTest, DesktopFocusEndsAtOnceWithoutReadingAKey) {
  con.input = "x";
  ui_event.focus = desktop_object();
  EXPECT_EQ(ui_event_loop(), 1);
  EXPECT_EQ(con.input, "x");
  // A pending error is handed to the program before the next key is read.
  OBJECT_T* o = focused("O");
  add_key_binding(o, 'q', 45, 0, 0, 0);
  set_error(33);
  con.input = "q";
  EXPECT_EQ(ui_event_loop(), 1);
  EXPECT_EQ(interp.handled_errors, std::vector<int>{33});
  (void)o;
}

// An idle loop with a repeat timer blocks for each tick the timer is due in; no read returns
// at once except the polls right after a wake.
TEST_F(EventLoopTest, TheWaitBlocksUntilTheNextTimer) {
  OBJECT_T* o = focused("O");
  add_class_message(cls, 600, -50);
  int fired = 0;
  add_key_binding(o, 'q', 45, 0, 0, 0);
  interp.method_body = [&](FakeInterpreter& f, int, int) {
    if (++fired == 5) con.input = "q";  // a key typed after the fifth firing
    f.result_int(0);
  };
  set_timer(0, o, 600, 100, TIMER_REPEAT);  // every 18 ticks, about a second
  EXPECT_EQ(ui_event_loop(), 1);
  EXPECT_EQ(fired, 5);
  int blocking = 0, instant = 0;
  for (const READ_T& r : reads) {
    if (r.timeout > 0) {
      ++blocking;
      EXPECT_GT(r.timeout, 900);
      EXPECT_LE(r.timeout, 1100);
    } else {
      ++instant;
    }
  }
  EXPECT_EQ(blocking, 5);
  EXPECT_LE(instant, 3 * 5 + 3);
  int64_t elapsed = clock.now_ms() - START_MS;
  EXPECT_GT(elapsed, 5 * 900);
  EXPECT_LT(elapsed, 5 * 1100);
}

// Without timers the wait blocks without a limit; the end of input ends it (here as a stop)
// after one read, never a loop of reads.
TEST_F(EventLoopTest, EndOfInputIsNoBusyLoop) {
  focused("O");
  EXPECT_EQ(wait_input_event(), KN_ESC);
  int blocking = 0;
  for (const READ_T& r : reads)
    if (r.timeout < 0) ++blocking;
  EXPECT_EQ(blocking, 1);
  EXPECT_LE(reads.size(), 4u);
}

TEST_F(EventLoopTest, KeyReadModesAndTheRevisionRule) {
  OBJECT_T* o = focused("O");
  set_key_read_mode(KEY_READ_POLL);
  EXPECT_EQ(get_key_event(), KEY_NONE_POLLED);
  con.input = "a";
  EXPECT_EQ(get_key_event(), 'a');
  set_key_read_mode(KEY_READ_PLAIN);

  // Mode 1 asks the focus object (with the cursor position - 1) through timer_fire.
  set_key_read_mode(KEY_READ_ASK_FOCUS);
  received.clear();
  object_answers[{o->id, 150}] = KC_ENTER;
  editor.position = 6;
  EXPECT_EQ(get_key_event(), KN_ENTER);
  EXPECT_EQ(sent(o->id), (std::vector<std::pair<int, int>>{{150, 5}}));
  EXPECT_EQ(interp.async_saves, 1);
  // 0: a key is read, in mode 0 meanwhile.
  object_answers[{o->id, 150}] = 0;
  con.input = "b";
  EXPECT_EQ(get_key_event(), 'b');
  EXPECT_EQ(get_key_read_mode(), KEY_READ_ASK_FOCUS);
  // The run stopping while the focus object is asked: Esc.
  interp.stopping = true;
  EXPECT_EQ(get_key_event(), KN_ESC);
  interp.stopping = false;
  // Revision 24: message 150 is never sent.
  received.clear();
  interp.revision = 24;
  con.input = "c";
  EXPECT_EQ(get_key_event(), 'c');
  EXPECT_TRUE(sent(o->id).empty());
  // The poll never waits and never asks.
  interp.revision = 30;
  EXPECT_EQ(poll_key_event(), 0);
  con.input = "d";
  EXPECT_EQ(poll_key_event(), 'd');
  EXPECT_TRUE(sent(o->id).empty());
  EXPECT_EQ(reads.back().timeout, 0);
}

// Under the terminal driver a program of any revision gets its arrow and function keys
// through the terminal record's key table, waiting or polling.
TEST_F(EventLoopTest, TerminalSequencesAtEveryRevision) {
  select_screen_driver(DRV_TERMINAL);
  terminal_set_key_start(&terminal, 27, 1);
  terminal_add_key(&terminal, 27, 0x200);
  terminal_add_key(&terminal, 0x200 + '[', 0x300);
  terminal_add_key(&terminal, 0x300 + 'A', KN_UP);
  terminal_add_key(&terminal, 0x300 + 'P', KN_F1);
  for (int revision : {24, 30}) {
    interp.revision = revision;
    con.input = "\x1b[A";
    EXPECT_EQ(get_key_event(), KN_UP) << revision;
    con.input = "\x1b[P";
    EXPECT_EQ(poll_key_event(), KN_F1) << revision;
  }
  terminal = TERMINAL_T{};
}

// Two presses within the double-press interval: 259 then 256; a third quick one is single
// again; buttons and movements give their codes.
TEST_F(EventLoopTest, MouseCodesAndTheDoublePressRule) {
  ui_settings.double_click_ticks = 4;
  struct { const char* report; int64_t wait_ms; int code; } cases[] = {
      {"\x1b[<0;10;5M", 0, 259}, {"\x1b[<0;10;5m", 0, 253}, {"\x1b[<0;10;5M", 50, 256},
      {"\x1b[<0;10;5m", 0, 253}, {"\x1b[<0;10;5M", 50, 259}, {"\x1b[<0;10;5m", 0, 253},
      {"\x1b[<0;10;5M", 300, 259},  // past the interval: single
      {"\x1b[<0;10;5m", 0, 253}, {"\x1b[<2;10;5M", 300, 260}, {"\x1b[<2;10;5m", 0, 254},
      {"\x1b[<1;10;5M", 300, 261}, {"\x1b[<1;10;5m", 0, 255},
      {"\x1b[<0;10;5M", 300, 259}, {"\x1b[<32;11;5M", 0, 262},  // a drag with the left button
  };
  for (auto c : cases) {
    clock.advance(c.wait_ms);
    con.input = c.report;
    EXPECT_EQ(wait_input_event(), KN_MOUSE) << c.code;
    EXPECT_EQ(mouse_wait.last_code, c.code);
  }
  int col = 0, row = 0;
  mouse_cell(&col, &row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 4);
}

// A press walks the display stack from the top asking for hits; the answers decide.
TEST_F(EventLoopTest, MouseWalkForEachHitAnswer) {
  OBJECT_T* low = make("LOW", cls);
  OBJECT_T* hidden = make("HIDDEN", cls);
  OBJECT_T* mid = make("MID", cls);
  OBJECT_T* top = make("TOP", cls);
  hidden->flags_a |= FA_NO_AUTO_DISPLAY;  // on the stack as a negative id
  for (OBJECT_T* o : {low, hidden, mid, top}) put_on_screen(o);
  ASSERT_EQ(display_stack.count, 4);
  ASSERT_EQ(display_stack.ids[1], -hidden->id);
  TEXT_WINDOW_T* w1 = textwin_create(0, 0, 10, 40, 2, ' ', 0);
  TEXT_WINDOW_T* w2 = textwin_create(2, 2, 5, 20, 2, ' ', 0);  // the topmost at the cell
  last_mouse_event = {2, 1, 3 * 8, 3 * 8};  // the cell row 3, column 3
  mouse_wait.last_code = MOUSE_PRESS;
  struct Case {
    int low, mid, top;            // hit answers
    TEXT_WINDOW_T *wlow, *wmid, *wtop;
    int to;                       // the id that gets the press, 0 none
    int a1;                       // its first argument
    bool desktop_target;          // the press target becomes the DESKTOP
  } cases[] = {
      {0, 3, 0, nullptr, w1, w2, mid->id, 3, false},       // a window number
      {5, 0, -1, w1, w1, w2, 0, 0, false},                 // -1 ends the walk
      {2, 0, -2, w1, w1, w2, top->id, 0, false},           // fallback: other window ends
      {0, 2, -2, w1, w2, w2, mid->id, 2, false},           // ... its own window takes it
      {-3, 0, -2, w1, w1, w2, low->id, -3, false},         // -3 takes it anyway
      {-2, 0, 0, w1, w1, w2, 0, 0, true},                  // -2 on another window: none
      {0, 0, 0, w1, w1, w2, 0, 0, true},                   // nobody: the DESKTOP
  };
  for (const Case& c : cases) {
    object_answers = {{{low->id, 206}, c.low}, {{mid->id, 206}, c.mid}, {{top->id, 206}, c.top}};
    for (int id : {low->id, mid->id, top->id}) object_answers[{id, MOUSE_PRESS}] = 77;
    low->window = c.wlow, mid->window = c.wmid, top->window = c.wtop;
    ui_event.press_target = low;
    mouse_wait.single_press_noted = 1;
    received.clear();
    int result = mv_long(dispatch_mouse_event());
    int to = 0, a1 = -99;
    for (const Received& r : received)
      if (r.message == MOUSE_PRESS) to = r.object_id, a1 = int(mv_long(r.a1));
    EXPECT_EQ(to, c.to) << c.low << c.mid << c.top;
    if (c.to) {
      EXPECT_EQ(a1, c.a1);
      EXPECT_EQ(result, 77);
    }
    EXPECT_EQ(ui_event.press_target == desktop_object(), c.desktop_target) << c.low << c.mid;
    // Only a press that an object took directly keeps the single press remembered.
    EXPECT_EQ(mouse_wait.single_press_noted, c.to && c.to != top->id ? 1 : 0)
        << c.low << c.mid << c.top;
  }
  // A release goes to the press target after its hit test, then the focus is the target.
  ui_event.focus = mid;
  ui_event.press_target = top;
  mouse_wait.last_code = MOUSE_RELEASE + 1;
  object_answers = {{{top->id, 206}, 2}, {{top->id, 254}, 5}};
  received.clear();
  EXPECT_EQ(mv_long(dispatch_mouse_event()), 5);
  EXPECT_EQ(sent(top->id), (std::vector<std::pair<int, int>>{{206, 0}, {254, 2}}));
  EXPECT_EQ(ui_event.press_target, mid);
  for (OBJECT_T* o : {low, mid, top}) o->window = nullptr;
  textwin_remove(w2);
  textwin_remove(w1);
}

// A dialog run by activate_and_run: activated (117), modal while its loop runs, deactivated
// (119) after; one that destroys itself first is not touched again.
TEST_F(EventLoopTest, DialogsRunAndEnd) {
  OBJECT_T* d = make("DIALOG", cls);
  set_activation_mode(d, 0);
  add_key_binding(d, 'q', 45, 0, 0, 0);
  add_key_binding(d, 'x', 204, 0, 0, 0);
  con.input = "q";
  EXPECT_EQ(activate_and_run(d, 0), 1);
  std::vector<int> messages;
  for (auto& m : sent(d->id))
    if (m.first == 117 || m.first == 119 || m.first == 455) messages.push_back(m.first);
  EXPECT_EQ(messages, (std::vector<int>{117, 455, 119}));
  EXPECT_EQ(d->flags_b & FB_MODAL, 0);
  EXPECT_TRUE(is_desktop(ui_event.focus));
  EXPECT_EQ(d->focus_node, nullptr);  // it left the ring again

  OBJECT_T* e = make("SELF", cls);
  set_activation_mode(e, 0);
  add_key_binding(e, 'x', 204, 0, 0, 0);
  int id = e->id;
  con.input = "x";
  EXPECT_EQ(activate_and_run(e, 0), 1);  // the DESKTOP has the focus again: the loop ends
  EXPECT_FALSE(object_is_live(id));
  EXPECT_TRUE(is_desktop(ui_event.focus));

  // A refused activation runs nothing.
  OBJECT_T* r = make("REFUSES", cls);
  set_activation_mode(r, 0);
  object_answers[{r->id, 117}] = 5;
  con.input = "q";
  EXPECT_EQ(activate_and_run(r, 0), 0);
  EXPECT_EQ(con.input, "q");
}

}  // namespace
}  // namespace qx::test
