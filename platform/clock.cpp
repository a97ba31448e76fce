// The Linux clock: CLOCK_MONOTONIC, localtime_r and nanosleep; and the fake clock for tests.
#include "platform/clock.h"
#include "platform/console.h"

#include <time.h>

#include <cerrno>

namespace qx::plat {

namespace {

// Supplies the time, local date and sleep functions that callers reach through a replaceable
// table. clock_ops() hands out whichever table current_clock points at, the Linux one until
// set_clock_ops() swaps it. The fake table's functions work on one static state slot shared by all
// FakeClock objects, so constructing another resets the time, sleep total and date of the first.
int64_t linux_monotonic_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void linux_local_time(LOCAL_TIME_T* out) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  // A leap second can give 60; it is held at 59 to stay in the 0..59 range.
  out->second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  out->hundredths = int(ts.tv_nsec / 10000000);
  out->weekday = tm.tm_wday;
}

void linux_sleep_ms(int64_t ms) {
  if (ms <= 0) return;
  console_show_graphics();  // the graphics screen is seen while the program sleeps
  // 1500 ms becomes 1 s and 500000000 ns, since tv_nsec must stay below one second.
  struct timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // When a signal interrupts it, nanosleep stores the time left in ts, so the retry sleeps only
  // the remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

const CLOCK_OPS_T linux_clock = {linux_monotonic_ms, linux_local_time, linux_sleep_ms};
const CLOCK_OPS_T* current_clock = &linux_clock;

// The one installed fake; plain function pointers carry no state.
struct FAKE_CLOCK_STATE_T {
  int64_t now = 0;
  int64_t slept = 0;
  LOCAL_TIME_T local{2026, 1, 1, 12, 0, 0, 0, 4};
};
FAKE_CLOCK_STATE_T* fake_state = nullptr;
FAKE_CLOCK_STATE_T fake_states[1];

int64_t fake_monotonic_ms() { return fake_state ? fake_state->now : 0; }
void fake_local_time(LOCAL_TIME_T* out) {
  if (fake_state) *out = fake_state->local;
}
void fake_sleep_ms(int64_t ms) {
  if (!fake_state || ms <= 0) return;
  fake_state->now += ms;
  fake_state->slept += ms;
}
const CLOCK_OPS_T fake_clock = {fake_monotonic_ms, fake_local_time, fake_sleep_ms};

}  // namespace

const CLOCK_OPS_T& clock_ops() { return *current_clock; }
void set_clock_ops(const CLOCK_OPS_T* ops) { current_clock = ops ? ops : &linux_clock; }

FakeClock::FakeClock(int64_t start_ms) {
  fake_states[0] = FAKE_CLOCK_STATE_T{};
  fake_states[0].now = start_ms;
}
FakeClock::~FakeClock() { uninstall(); }
void FakeClock::install() {
  fake_state = &fake_states[0];
  set_clock_ops(&fake_clock);
}
void FakeClock::uninstall() {
  // A table installed by someone else since then is left in place.
  if (current_clock == &fake_clock) set_clock_ops(nullptr);
  fake_state = nullptr;
}
// Moves the time without adding to the slept total, unlike fake_sleep_ms.
void FakeClock::advance(int64_t ms) { fake_states[0].now += ms; }
void FakeClock::set_local_time(const LOCAL_TIME_T& t) { fake_states[0].local = t; }
int64_t FakeClock::now_ms() const { return fake_states[0].now; }
int64_t FakeClock::slept_ms() const { return fake_states[0].slept; }

}  // namespace qx::plat
