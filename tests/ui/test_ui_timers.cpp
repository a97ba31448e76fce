// Timers on a fake clock: intervals in ticks (small, huge, negative), once, repeat with
// catch-up and idle timers, slot numbering and reuse, save and restore, a method that waits
// for input itself, a destroyed target, the wait's time-out for sets of slots, and
// timer_fire keeping the accumulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "platform/clock.h"
#include "tests/ui/fakeinterp.h"
#include "ui/focus.h"
#include "ui/obj_time.h"
#include "ui/objdef.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uistate.h"

namespace qx::test {
namespace {

constexpr int64_t START_MS = 1000000;  // tick 18200 exactly

struct TimerTest : UiTest {
  plat::FakeClock clock{START_MS};
  int cls = 0;
  OBJECT_T* o = nullptr;
  int fired = 0;

  void SetUp() override {
    clock.install();
    UiTest::SetUp();
    clear_timers();
    cls = recording_class();
    add_class_message(cls, 600, -50);  // the timer's message runs a method
    o = make("O", cls);
    interp.method_body = [this](FakeInterpreter& f, int, int) {
      ++fired;
      f.result_int(0);
    };
  }
  void TearDown() override {
    clear_timers();
    UiTest::TearDown();
    clock.uninstall();
  }
  // The clock at the first millisecond of tick t.
  void at_tick(int64_t t) { clock.advance((t * 10000 + 181) / 182 - clock.now_ms()); }
  int64_t tick() const { return clock.now_ms() * 182 / 10000; }
  TIMER_SLOT_T* slot(int n) {  // slot number n (1 = oldest)
    TIMER_SLOT_T* s = timers.head;
    for (int k = timers.count; s && k > n; --k) s = s->next;
    return s;
  }
};

TEST_F(TimerTest, IntervalsInTicks) {
  struct { int32_t hundredths; uint32_t ticks; } cases[] = {
      {1, 1}, {0, 1}, {-5, 1}, {INT32_MIN, 1}, {100, 18}, {1000, 182},
      {100000000, 18200000}, {INT32_MAX, uint32_t(int64_t(INT32_MAX) * 182 / 1000)},
  };
  for (auto c : cases) {
    int n = set_timer(0, o, 600, c.hundredths, TIMER_ONCE);
    EXPECT_EQ(slot(n)->interval, c.ticks) << c.hundredths;
    EXPECT_EQ(slot(n)->due, uint32_t(tick()) + c.ticks) << c.hundredths;
  }
  // A huge interval does not fire for an hour.
  clear_timers();
  set_timer(0, o, 600, 100000000, TIMER_REPEAT);
  for (int i = 0; i < 60; ++i) {
    clock.advance(60000);
    check_timers();
  }
  EXPECT_EQ(fired, 0);
}

TEST_F(TimerTest, OnceRepeatAndIdle) {
  int64_t t0 = tick();
  int once = set_timer(0, o, 600, 100, TIMER_ONCE);
  at_tick(t0 + 18);
  check_timers();
  EXPECT_EQ(fired, 0);  // due is not strictly before now yet
  at_tick(t0 + 19);
  check_timers();
  check_timers();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(slot(once)->mode, TIMER_OFF);
  at_tick(t0 + 100);
  check_timers();
  EXPECT_EQ(fired, 1);

  // A repeat timer fires every 18 ticks; late, it catches up one firing per check.
  fired = 0;
  t0 = tick();
  int rep = set_timer(0, o, 600, 100, TIMER_REPEAT);
  for (int k = 1; k <= 3; ++k) {
    at_tick(t0 + 18 * k + 1);
    check_timers();
  }
  EXPECT_EQ(fired, 3);
  at_tick(t0 + 18 * 7 + 1);
  for (int i = 0; i < 6; ++i) check_timers();
  EXPECT_EQ(fired, 7);
  EXPECT_EQ(slot(rep)->due, uint32_t(t0 + 18 * 8));

  // An idle timer fires only after its interval without input.
  set_timer(rep, nullptr, 0, 0, TIMER_FREE);
  fired = 0;
  t0 = tick();
  int idle = set_timer(0, o, 600, 100, TIMER_IDLE);
  EXPECT_EQ(idle, rep);  // the free slot is used again
  at_tick(t0 + 10);
  timers.last_activity = uint32_t(tick());  // a key came
  at_tick(t0 + 19);
  check_timers();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(slot(idle)->due, uint32_t(t0 + 19 + 18));
  at_tick(t0 + 19 + 19);
  check_timers();
  EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, SlotNumbersAndReuse) {
  EXPECT_EQ(set_timer(0, o, 600, 10, TIMER_OFF), 1);
  EXPECT_EQ(set_timer(0, o, 601, 10, TIMER_OFF), 2);
  EXPECT_EQ(set_timer(0, o, 602, 10, TIMER_OFF), 3);
  EXPECT_EQ(timers.armed, 0);  // mode 0 arms nothing
  EXPECT_EQ(set_timer(4, o, 600, 10, TIMER_ONCE), 0);
  EXPECT_EQ(set_timer(-1, o, 600, 10, TIMER_ONCE), 0);
  EXPECT_EQ(slot(1)->message, 600);
  EXPECT_EQ(slot(3)->message, 602);
  EXPECT_EQ(set_timer(1, nullptr, 0, 0, TIMER_FREE), 1);
  EXPECT_EQ(set_timer(3, nullptr, 0, 0, TIMER_FREE), 3);
  EXPECT_EQ(set_timer(0, o, 700, 10, TIMER_ONCE), 3);  // the newest free slot first
  EXPECT_EQ(set_timer(0, o, 701, 10, TIMER_ONCE), 1);
  EXPECT_EQ(set_timer(0, o, 702, 10, TIMER_ONCE), 4);
  EXPECT_EQ(timers.count, 4);
  EXPECT_EQ(timers.armed, 1);
  EXPECT_EQ(any_timer_armed(), 1);
}

TEST_F(TimerTest, SaveAndRestore) {
  int64_t t0 = tick();
  set_timer(0, o, 600, 100, TIMER_REPEAT);
  TIMER_STATE_T* saved = save_timers();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(timers.count, 0);
  EXPECT_EQ(timers.armed, 0);
  EXPECT_EQ(any_timer_armed(), 0);
  set_timer(0, o, 601, 10, TIMER_REPEAT);  // the nested program's own
  at_tick(t0 + 40);
  restore_timers(saved);
  EXPECT_EQ(timers.count, 1);
  EXPECT_EQ(timers.head->message, 600);
  EXPECT_EQ(timers.last_activity, uint32_t(tick()));
  check_timers();
  EXPECT_EQ(fired, 1);
}

// Around a nested program run the UI state keeps the timers, the recently used ring owners
// and the object commands' bookkeeping; the nested program starts with none of them.
TEST_F(TimerTest, KeptAroundANestedRun) {
  set_timer(0, o, 600, 100, TIMER_REPEAT);
  note_ring_owner(o);
  obj_commands.private_class = 40;
  UI_STATE_T* saved = save_ui_state();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(timers.count, 0);
  EXPECT_EQ(timers.armed, 0);
  EXPECT_EQ(focus_state.recent_count, 0);
  EXPECT_EQ(obj_commands.private_class, 0);
  ASSERT_NE(create_desktop(), nullptr);
  set_timer(0, desktop_object(), 700, 10, TIMER_ONCE);  // the nested program's own
  ui_shutdown();
  restore_ui_state(saved);
  EXPECT_EQ(timers.count, 1);
  EXPECT_EQ(timers.head->message, 600);
  EXPECT_EQ(timers.head->target, o);
  EXPECT_EQ(focus_state.recent_count, 1);
  EXPECT_EQ(focus_state.recent[0], o->id);
  EXPECT_EQ(obj_commands.private_class, 40);
}

// The method of a timer waits for input itself (checks the timers): it is not fired again
// meanwhile, may re-arm its once timer, and the re-arm stands afterwards.
TEST_F(TimerTest, MethodThatWaitsInside) {
  int64_t t0 = tick();
  int n = set_timer(0, o, 600, 100, TIMER_ONCE);
  int depth = 0, deepest = 0;
  interp.method_body = [&](FakeInterpreter& f, int, int) {
    ++fired;
    deepest = std::max(deepest, ++depth);
    set_timer(n, o, 600, 100, TIMER_ONCE);  // armed again, due 18 ticks from now
    at_tick(tick() + 40);                  // the inner wait lasts past the new due tick
    check_timers();
    --depth;
    f.result_int(0);
  };
  at_tick(t0 + 19);
  check_timers();
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(slot(n)->mode, TIMER_ONCE);
  EXPECT_EQ(slot(n)->firing, 0);
  interp.method_body = [&](FakeInterpreter& f, int, int) {
    ++fired;
    f.result_int(0);
  };
  check_timers();
  EXPECT_EQ(fired, 2);
}

// A destroyed target's slots are off: nothing fires, nothing is read from the record.
TEST_F(TimerTest, DestroyedTarget) {
  int64_t t0 = tick();
  int n = set_timer(0, o, 600, 10, TIMER_REPEAT);
  send_message(o, 204, mv_int(0), mv_int(0));
  EXPECT_EQ(slot(n)->target, nullptr);
  EXPECT_EQ(slot(n)->mode, TIMER_OFF);
  at_tick(t0 + 100);
  check_timers();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(any_timer_armed(), 0);
}

// The wait's time-out: until the first millisecond of the tick after the earliest due tick
// of an armed slot; none without one.
TEST_F(TimerTest, WaitTimeOut) {
  auto ms_of_tick = [](int64_t t) { return (t * 10000 + 181) / 182; };
  EXPECT_EQ(timer_wait_ms(), -1);
  int64_t t0 = tick();
  int a = set_timer(0, o, 600, 0, TIMER_OFF);
  EXPECT_EQ(timer_wait_ms(), -1);  // off: no time-out
  set_timer(0, o, 600, 1000, TIMER_REPEAT);  // due t0 + 182
  EXPECT_EQ(timer_wait_ms(), ms_of_tick(t0 + 183) - clock.now_ms());
  set_timer(a, o, 600, 100, TIMER_IDLE);  // due t0 + 18
  EXPECT_EQ(timer_wait_ms(), ms_of_tick(t0 + 19) - clock.now_ms());
  clock.advance(7);
  EXPECT_EQ(timer_wait_ms(), ms_of_tick(t0 + 19) - clock.now_ms());
  slot(a)->firing = 1;  // a slot being delivered does not count
  EXPECT_EQ(timer_wait_ms(), ms_of_tick(t0 + 183) - clock.now_ms());
  slot(a)->firing = 0;
  at_tick(t0 + 30);  // one is overdue
  EXPECT_EQ(timer_wait_ms(), 0);
  set_timer(a, nullptr, 0, 0, TIMER_FREE);
  set_timer(2, nullptr, 0, 0, TIMER_FREE);
  EXPECT_EQ(timer_wait_ms(), -1);
}

// timer_fire keeps the string accumulator; without memory for that it sends nothing.
TEST_F(TimerTest, TimerFireKeepsTheAccumulator) {
  interp.result_text("caller's text");
  interp.method_body = [](FakeInterpreter& f, int, int) {
    f.result_text("method's text");
    f.result_int(7);
  };
  EXPECT_EQ(mv_long(timer_fire(o, 600, mv_int(0), mv_int(0))), 7);
  EXPECT_EQ(interp.text(), "caller's text");
  EXPECT_EQ(interp.async_saves, 1);
  interp.async_fails = true;
  size_t calls = interp.methods.size();
  EXPECT_EQ(mv_long(timer_fire(o, 600, mv_int(0), mv_int(0))), 0);
  EXPECT_EQ(interp.methods.size(), calls);
  clear_error();
}

}  // namespace
}  // namespace qx::test
