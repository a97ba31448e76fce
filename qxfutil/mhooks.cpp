// The defaults of the work model's window hooks, for runs without QXMAINT's screens.
#include "qxfutil/mhooks.h"

namespace qx {

namespace {
void no_progress(int, long, const char*) {}
bool never_cancelled() { return false; }
int answer_stop(int, const char*, int stop_answer) { return stop_answer; }
void drop_line(const std::string&) {}
void no_box(bool, int, const char*) {}
void no_screen(bool) {}
}  // namespace

MAINT_HOOKS_T maint_hooks = {no_progress, never_cancelled, answer_stop, drop_line, no_box, no_screen};

void reset_maint_hooks() { maint_hooks = {no_progress, never_cancelled, answer_stop, drop_line, no_box, no_screen}; }

}  // namespace qx
