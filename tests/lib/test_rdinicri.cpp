// The critical-error handler: its answers as one table (keys at given times on a fake clock,
// the time-out, the retry count, the abort flag), the prompt text, and the bound on automatic
// Retry answers of one operation.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "lib/critprmt.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/rdini.h"
#include "lib/rdinicri.h"
#include "lib/svchook.h"
#include "platform/clock.h"
#include "platform/criterr.h"

using namespace qx;

namespace {

// Lets the plain function below reach the fixture's clock; SetUp points it at the clock of the
// running test.
plat::FakeClock* fake_clock = nullptr;
std::vector<std::pair<int64_t, int>> keys;  // (time in ms from the start, key)
int64_t start_ms = 0;
std::string shown;
int saves = 0, restores = 0, stops = 0;

// Gives the first listed key whose time has come and marks it used with -1, so that it is
// delivered once. Returns -1 when none is due. Times count from start_ms, so a row need not know
// how far the clock has run.
int fake_read_key() {
  for (auto& k : keys) {
    if (k.second >= 0 && fake_clock->now_ms() - start_ms >= k.first) {
      int key = k.second;
      k.second = -1;
      return key;
    }
  }
  return -1;
}

// A screen without a display. It counts saves and restores and keeps the last text, and its keys
// come from the list above.
const CRIT_SCREEN_T fake_screen = {
    [] { ++saves; },
    [] { ++restores; },
    [](const char* text) { shown = text; },
    [](int* c, int* r) { *c = 3, *r = 4; },
    [](int, int) {},
    [] {},
    fake_read_key,
    [] {},
    [] { return 1; },
};

// Installs the fake clock, so waiting for a key costs no real time, and the fake screen. TearDown
// takes both out again before the clock, a member of the fixture, is destroyed.
struct CritTest : ::testing::Test {
  plat::FakeClock clock;
  void SetUp() override {
    heap_init();
    clock.install();
    fake_clock = &clock;
    crit_screen = &fake_screen;
    stop_program_hook = [] { ++stops; };
    crit_reset_settings();
    clear_error();
  }
  void TearDown() override {
    crit_screen = nullptr;
    clock.uninstall();
    crit_reset_settings();
    clear_error();
  }
};

const CRIT_PLACE_T drive_b{CRIT_DISK, 'B', nullptr};

}  // namespace

TEST_F(CritTest, AnswersTable) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::pair<int64_t, int>> keys;
    std::vector<int> answers;   // of consecutive critical errors
    int64_t slept_ms;           // in all
    int stops;
    const char* text;           // the last prompt text shown, null = none shown
  };
  const char* full = "Error on drive B: Not ready  A=Abort R=Retry F=Fail: ";
  // With 3593=2 the wait is 2 seconds: the unknown key at 1000 ms restarts it, so the default
  // comes at 3000 ms. A value of 0 answers without a prompt, and -2 waits 2 seconds but ignores
  // keys and shows no choices. With 3591=2 two automatic retries are followed by a Fail and the
  // count starts again; the last row shows that retries chosen by key do not use it up.
  Case cases[] = {
      {{}, {{0, 'r'}}, {CRIT_RETRY}, 0, 0, full},
      {{}, {{750, 'f'}}, {CRIT_FAIL}, 750, 0, full},
      {{}, {{0, 'a'}}, {CRIT_FAIL, CRIT_FAIL}, 0, 1, full},      // Abort: later errors fail at once
      {{}, {}, {CRIT_RETRY}, 10000, 0, full},                       // time-out: the default action
      {{"3593=2"}, {{1000, 'x'}}, {CRIT_RETRY}, 3000, 0, full},    // any key restarts the time
      {{"3590=3"}, {}, {CRIT_FAIL}, 10000, 0, full},
      {{"3593=0"}, {}, {CRIT_RETRY, CRIT_RETRY}, 0, 0, nullptr},   // no prompt: default at once
      {{"3593=0", "3591=2"}, {}, {CRIT_RETRY, CRIT_RETRY, CRIT_FAIL, CRIT_RETRY}, 0, 0, nullptr},
      {{"3593=0", "3590=2"}, {}, {CRIT_FAIL, CRIT_FAIL}, 0, 1, nullptr},
      {{"3593=-2"}, {{0, 'f'}}, {CRIT_RETRY}, 2000, 0, "Error on drive B: Not ready"},
      {{"3597=4"}, {{0, 'a'}, {0, 'f'}, {0, 'r'}}, {CRIT_RETRY}, 0, 0,
       "Error on drive B: Not ready   R=Retry: "},
      {{"3594=q", "3595=jy"}, {{0, 'y'}}, {CRIT_RETRY}, 0, 0, full},  // own keys, upper-cased
      {{"3591=1"}, {{0, 'r'}, {0, 'r'}, {0, 'r'}}, {CRIT_RETRY, CRIT_RETRY, CRIT_RETRY}, 0, 0, full},
  };
  int row = 0;
  for (Case& c : cases) {
    // Settings lines change single values, so each row must start from the defaults. This also
    // clears the abort state an earlier row may have left, which would make later errors fail at
    // once.
    crit_reset_settings();
    for (const auto& s : c.settings) read_ini_line(s.c_str());
    keys = c.keys;
    start_ms = clock.now_ms();
    // The clock runs on through all rows, so the time slept is measured as a difference.
    int64_t slept_before = clock.slept_ms();
    stops = 0;
    shown.clear();
    for (size_t i = 0; i < c.answers.size(); ++i)
      EXPECT_EQ(critical_error_handler(plat::CRIT_NOT_READY, CRIT_ALLOW_RETRY | CRIT_ALLOW_FAIL,
                                       drive_b),
                c.answers[i])
          << "row " << row << " error " << i;
    EXPECT_EQ(clock.slept_ms() - slept_before, c.slept_ms) << "row " << row;
    EXPECT_EQ(stops, c.stops) << "row " << row;
    EXPECT_EQ(shown, c.text ? c.text : "") << "row " << row;
    ++row;
  }
  // Compared over all rows together: whatever the answer, a saved screen must have been restored.
  EXPECT_EQ(saves, restores);
  crit_clear_abort();
  EXPECT_EQ(crit_abort_flag, 0);
}

TEST_F(CritTest, FailRecordsTheCodeAndPlacesAreBounded) {
  read_ini_line("3593=0");
  read_ini_line("3590=3");
  critical_error_handler(plat::CRIT_WRITE_PROTECT, CRIT_ALLOW_FAIL, drive_b);
  // The recorded value is the critical code plus one, as the retry test below also shows for the
  // write fault.
  EXPECT_EQ(err_state.critical_code, 1);
  char text[80];
  // Device names come padded with blanks to eight characters; the text must show the name without
  // them.
  CRIT_PLACE_T printer{CRIT_CHAR_DEVICE, 0, "LPT1    "};
  crit_reset_settings();
  crit_compose_text(text, sizeof text, plat::CRIT_WRITE_FAULT, printer, CRIT_ALLOW_RETRY);
  EXPECT_STREQ(text, "Error on LPT1: Write fault   R=Retry: ");
  std::string long_text(200, 'w');
  read_ini_line(("3588=" + long_text).c_str());  // a drive text longer than the place buffer
  read_ini_line(("3584=" + long_text).c_str());
  crit_compose_text(text, sizeof text, 99, drive_b, 7);
  // 79 characters and the closing zero fill the 80-byte buffer. The unknown code 99 must do no
  // harm either.
  EXPECT_EQ(std::string(text), long_text.substr(0, 79));
  crit_reset_settings();
  read_ini_line(("3588=" + long_text).c_str());
  crit_compose_text(text, sizeof text, 2, drive_b, 0);
  // The place is cut to 12 characters before it enters the text, and with no answers allowed the
  // list of choices is empty.
  EXPECT_EQ(std::string(text), "Error on " + long_text.substr(0, 12) + ": Not ready  : ");
}

TEST_F(CritTest, AutomaticRetriesOfOneOperationAreBounded) {
  read_ini_line("3593=0");
  // The caller keeps the count for one operation and passes its address each time, which is how
  // the handler knows when to stop. With no prompt and Retry as the default the loop would
  // otherwise never end.
  int tries = 0, retries = 0;
  while (critical_io_retry(-EIO, 1, "data.dat", &tries)) ++retries;
  EXPECT_EQ(retries, CRIT_AUTO_RETRY_LIMIT);
  EXPECT_EQ(err_state.critical_code, plat::CRIT_WRITE_FAULT + 1);
  tries = 0;
  EXPECT_EQ(critical_io_retry(-ENOENT, 0, "data.dat", &tries), 0);  // an ordinary failure
  // The second argument is 1 for writing and 0 otherwise: the same EIO is a write fault above and
  // a read fault below.
  EXPECT_EQ(plat::critical_code_for_errno(EROFS, 0), -1);           // an open falls back instead
  EXPECT_EQ(plat::critical_code_for_errno(EROFS, 1), plat::CRIT_WRITE_PROTECT);
  EXPECT_EQ(plat::critical_code_for_errno(ENODEV, 0), plat::CRIT_NOT_READY);
  EXPECT_EQ(plat::critical_code_for_errno(ENXIO, 1), plat::CRIT_NOT_READY);
  EXPECT_EQ(plat::critical_code_for_errno(EIO, 0), plat::CRIT_READ_FAULT);
}
