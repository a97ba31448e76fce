// The clock seam: monotonic time (and the PC's 18.2-per-second ticks derived from it), the
// local date and time, and sleeping. Tests install a fake whose time moves only when told.
#pragma once
#include <cstdint>

namespace qx::plat {

struct LOCAL_TIME_T {
  int year = 0;        // e.g. 2026
  int month = 0;       // 1..12
  int day = 0;         // 1..31
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int hundredths = 0;  // 0..99
  int weekday = 0;     // 0 = Sunday
};

struct CLOCK_OPS_T {
  // Milliseconds from an arbitrary fixed point; never goes back.
  int64_t (*monotonic_ms)();
  // The local date and time now.
  void (*local_time)(LOCAL_TIME_T* out);
  // Sleeps `ms` milliseconds (0 or less returns at once).
  void (*sleep_ms)(int64_t ms);
};

const CLOCK_OPS_T& clock_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_clock_ops(const CLOCK_OPS_T* ops);

// The PC timer's ticks (18.2 per second) elapsed on the monotonic clock.
inline int64_t clock_ticks() { return clock_ops().monotonic_ms() * 182 / 10000; }

// A clock for tests: time starts at `start_ms` and moves by advance() or by sleep_ms().
class FakeClock {
 public:
  explicit FakeClock(int64_t start_ms = 1000000);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  void install();
  void uninstall();
  void advance(int64_t ms);
  void set_local_time(const LOCAL_TIME_T& t);
  int64_t now_ms() const;
  int64_t slept_ms() const;  // total asked of sleep_ms
};

}  // namespace qx::plat
