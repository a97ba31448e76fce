// The trace (switches, the lines of sends and commands, the single step, a destroyed trace
// window, the state a nested run keeps), the CLIPBOARD's own messages and console windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/keytab.h"
#include "lib/screen.h"
#include "lib/svchook.h"
#include "lib/textwin.h"
#include "platform/keydec.h"
#include "tests/ui/edittest.h"
#include "ui/handlers.h"
#include "ui/trace.h"
#include "ui/uievent.h"
#include "ui/uistate.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

int stops = 0;
void count_stop() {
  ++stops;
  fake->stopping = true;
}
void input_ended() {}  // the tests end no process

struct TraceTest : EditTest {
  void (*kept_stop)() = nullptr;
  void SetUp() override {
    EditTest::SetUp();
    select_screen_driver(DRV_VIDEO);
    plat::input_reset();
    plat::set_input_end_action(input_ended);
    kept_stop = stop_program_hook;
    stop_program_hook = count_stop;
    stops = 0;
    interp.command = 42;
    answers[700] = answers[701] = mv_int(0);
  }
  void TearDown() override {
    stop_program_hook = kept_stop;
    plat::set_input_end_action(nullptr);
    EditTest::TearDown();
  }
  OBJECT_T* trace_window() { return create_object(desktop_object(), EDIT_RECORD_SIZE, 20, "TRACE", 0, 0, 0); }
  // Line n of the window, read without a send (a send would be traced).
  static std::string line(OBJECT_T* o, int n) {
    int len = 0, hard = 0;
    const char* t = line_text(editor_of(o), n, &len, &hard);
    return std::string(t, size_t(len));
  }
};

TEST_F(TraceTest, MessagesAndCommandsGoIntoTheTraceWindow) {
  OBJECT_T* t = trace_window();
  OBJECT_T* r = make("R", recording_class());
  EXPECT_EQ(trace_state.window, t);
  EXPECT_EQ(ask(t, 12), 4 << 16 | 76);
  EXPECT_EQ(ask(t, 158, 3, 0), t->id);
  EXPECT_EQ(dispatch.trace_on, 1);
  EXPECT_EQ(interp.command_trace, 1);
  EXPECT_NE(t->window, nullptr);  // put on the screen at row 20
  EXPECT_EQ(t->window->row, 20);
  interp.current_object = DESKTOP_ID;
  received.clear();
  ask(r, 700);
  EXPECT_EQ(sent_to(r->id).size(), 1u);  // traced and delivered
  EXPECT_EQ(line(t, 0), "( 1) #   42  (<DESKTOP> MSG_700) --> (<R> MSG_700)");
  EXPECT_EQ(trace_command_line(0x443), 0);
  EXPECT_EQ(line(t, 1), "( 0) #   42  Command: 443");
  EXPECT_EQ(cells(21, 0, 26), "( 0) #   42  Command: 443 ");
  EXPECT_EQ(interp.frames, 0);
  EXPECT_FALSE(dispatch.trace_busy);
  // 2 alone: commands only, which the command loop then writes in brackets itself.
  EXPECT_EQ(ask(t, 158, 2, 0), t->id);
  EXPECT_EQ(dispatch.trace_on, 0);
  EXPECT_EQ(interp.command_trace, 1);
  ask(r, 701);
  EXPECT_EQ(line(t, 2), "( 1) #   42  (<DESKTOP> MSG_158) --> (<TRACE> MSG_158)");  // 158 itself
  EXPECT_EQ(ask(t, 103), 3);  // 701 was not traced
  ask(t, 158, 0, 0);
  EXPECT_EQ(interp.command_trace, 0);
}

TEST_F(TraceTest, TheSingleStepStopsAtAltF4AndGoesOnAtAnyOtherKey) {
  OBJECT_T* t = trace_window();
  OBJECT_T* r = make("R", recording_class());
  ask(t, 158, 1, 1);
  received.clear();
  con.input = "x";  // any other key goes on
  ask(r, 700);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(interp.stop_clears, 1);
  EXPECT_EQ(sent_to(r->id).size(), 1u);
  con.input = "\x1b[1;3S";  // Alt+F4: the send is held back and the program stops
  EXPECT_EQ(mv_long(send_message(r, 700, mv_int(0), mv_int(0))), 1);
  EXPECT_EQ(sent_to(r->id).size(), 1u);
  EXPECT_GE(stops, 1);
  interp.stopping = false;
  con.input = "y";  // for the line of 160 itself
  EXPECT_EQ(ask(t, 160, 0), t->id);
  EXPECT_EQ(trace_state.single_step, 0);
}

TEST_F(TraceTest, ADestroyedTraceWindowIsForgotten) {
  OBJECT_T* t = trace_window();
  OBJECT_T* r = make("R", recording_class());
  ask(t, 158, 1, 0);
  ask(t, 204);
  EXPECT_EQ(trace_state.window, nullptr);
  EXPECT_EQ(dispatch.trace_on, 0);
  EXPECT_EQ(TRACE_HANDLER(r, 158, mv_int(1), mv_int(0)).integer, 0);
  EXPECT_EQ(TRACE_HANDLER(r, 160, mv_int(1), mv_int(0)).integer, 0);
  EXPECT_EQ(trace_write_line("nowhere"), 0);
  received.clear();
  ask(r, 700);  // traced into no window, delivered
  EXPECT_EQ(sent_to(r->id).size(), 1u);
  dispatch.trace_on = 0;
}

TEST_F(TraceTest, ANestedRunKeepsTheTraceState) {
  OBJECT_T* t = trace_window();
  ask(t, 158, 1, 5);
  UI_STATE_T* kept = save_ui_state();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(trace_state.window, nullptr);
  EXPECT_EQ(trace_state.single_step, 0);
  EXPECT_EQ(dispatch.trace_on, 0);
  restore_ui_state(kept);
  EXPECT_EQ(trace_state.window, t);
  EXPECT_EQ(trace_state.single_step, 5);
  EXPECT_EQ(dispatch.trace_on, 1);
  dispatch.trace_on = 0;
}

TEST_F(TraceTest, TheClipboardsColoursAreItsClasss) {
  OBJECT_T* c = live_object(CLIPBOARD_ID);
  ask(c, 207, 5, 6);
  uint8_t a = 0, b = 0;
  send_message(c, 222, mv_out_byte(&a), mv_out_byte(&b));
  EXPECT_EQ(a, 0x70);
  EXPECT_EQ(b, 0x02);
}

TEST_F(TraceTest, ConsoleWindowsWriteScrollAndEndTheLoopOnEnter) {
  OBJECT_T* v = create_object(desktop_object(), 40, 26, "CON", 0, 0, 0);
  ASSERT_NE(v->window, nullptr);
  EXPECT_EQ(ask(v, 337), 40);
  ask(v, 11, 3, 10);
  ask(v, 6, 2, 5);
  EXPECT_EQ(v->window->row, 2);
  EXPECT_EQ(cells(2, 5, 5), "     ");
  ask(v, 220, 1);
  ask_text(v, 92, "hello");
  EXPECT_EQ(cells(2, 5, 10), "hello     ");
  ask(v, 73);
  ask(v, 80);
  ask_text(v, 92, "two");
  ask(v, 73);
  ask(v, 80);
  ask_text(v, 92, "three");
  ask(v, 73);  // on the last row: the window scrolls up
  ask(v, 80);
  ask_text(v, 92, "four");
  EXPECT_EQ(cells(2, 5, 5), "two  ");
  EXPECT_EQ(cells(4, 5, 5), "four ");
  // The cursor stays inside the window.
  ask(v, 86, 10, 50);
  EXPECT_EQ(ask(v, 133), 2 << 16 | 9);
  ask(v, 76);
  ask(v, 72);
  ask(v, 75);
  EXPECT_EQ(ask(v, 133), 0);
  send_message(v, 18, mv_int(1), mv_text("row1"));
  EXPECT_EQ(cells(3, 5, 5), "row1e");
  OBJECT_T* f = make("F", recording_class());
  ui_event.focus = f;
  received.clear();
  EXPECT_EQ(ask(v, 55, KN_ENTER), 1);
  ASSERT_FALSE(sent_to(f->id).empty());
  EXPECT_EQ(sent_to(f->id).front(), std::make_pair(119, 0));  // then the deactivation's own
  EXPECT_EQ(ask(v, 55, 'a'), 0);
  ask(v, 59);
  EXPECT_EQ(cells(2, 5, 5), "     ");
  ask(v, 221);
  EXPECT_EQ(cells(2, 5, 5), std::string(5, ' '));
  ask(v, 204);
}

}  // namespace
}  // namespace qx::test
