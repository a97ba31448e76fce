// The defaults of the work model's window hooks, for runs without QXMAINT's screens.
#include "qxfutil/mhooks.h"

#include "platform/clock.h"

namespace qx {

namespace {
// Gives the hook table functions that show nothing, never report a stop request and return the
// caller's own stop or default answer, so the work model runs without screens.
void no_progress(int, long, const char*) {}
bool never_cancelled() { return false; }
int answer_stop(int, const char*, int stop_answer) { return stop_answer; }
void drop_line(const std::string&) {}
void no_box(bool, int, const char*) {}
void no_screen(bool) {}
}  // namespace

void no_task_window(int, const std::string&) {}
void no_exit_status(int, const char*) {}
int default_answer(int, long, int answer) { return answer; }
int64_t local_seconds_of_day() {
  plat::LOCAL_TIME_T t;
  plat::clock_ops().local_time(&t);
  return int64_t(t.hour) * 3600 + t.minute * 60 + t.second;
}

namespace {
// Six entries are enough: the later members take their initializers from MAINT_HOOKS_T.
const MAINT_HOOKS_T kDefaults = {no_progress, never_cancelled, answer_stop, drop_line, no_box, no_screen};
}  // namespace

MAINT_HOOKS_T maint_hooks = kDefaults;

void reset_maint_hooks() { maint_hooks = kDefaults; }

}  // namespace qx
