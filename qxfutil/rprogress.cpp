// The restructure progress window's state: the percentage done, the start and last update
// times and the estimated end, updated at most every 10 seconds across midnight, and the
// calls that keep it and tell the window.
#include <cstdio>

#include "qxfutil/mhooks.h"

namespace qx {

namespace {

RESTRUCTURE_PROGRESS_T state;

constexpr int64_t UPDATE_SECONDS = 10;
constexpr int64_t DAY_SECONDS = 86400;

std::string clock_text(int64_t seconds) {
  seconds %= DAY_SECONDS;
  char out[8];
  std::snprintf(out, sizeof out, "%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60));
  return out;
}

}  // namespace

void progress_state_start(RESTRUCTURE_PROGRESS_T* p, const char* title, int64_t now) {
  *p = RESTRUCTURE_PROGRESS_T{};
  p->start = p->last = now;
  p->item[0] = title;
  p->item[1] = "0";
  p->item[2] = p->item[3] = clock_text(now);
}

bool progress_state_step(RESTRUCTURE_PROGRESS_T* p, int64_t now) {
  p->count++;
  p->changed = false;
  if (p->total <= 0) return false;
  int64_t since = now - p->last;
  if (since < 0) since += DAY_SECONDS;
  if (since < UPDATE_SECONDS) return false;
  if (now < p->last) p->midnights++;
  p->last = now;
  p->item[1] = std::to_string(p->count * 100 / p->total);
  p->item[3] = clock_text(now);
  int64_t elapsed = now + DAY_SECONDS * p->midnights - p->start;
  int64_t rate = elapsed > 0 ? p->count / elapsed : 0;
  if (rate > 0) p->item[4] = clock_text(now + (p->total - p->count) / rate);
  p->changed = true;
  return true;
}

void restructure_progress(int kind, long value, const char* title) {
  switch (kind) {
    case PROGRESS_START: progress_state_start(&state, title ? title : "", maint_hooks.seconds_of_day()); break;
    case PROGRESS_TOTAL: state.total = value; break;
    case PROGRESS_STEP: progress_state_step(&state, maint_hooks.seconds_of_day()); break;
    case PROGRESS_DONE: state.item[1] = "100"; break;
    default: break;
  }
  maint_hooks.progress(kind, value, title ? title : "");
}

const RESTRUCTURE_PROGRESS_T& restructure_state() { return state; }

}  // namespace qx
