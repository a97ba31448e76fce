// The work model's meeting points with QXMAINT's windows: the restructure progress window, the
// stop request of the progress window, the run-time error box and the exit-status window's
// lines. The program points them at its screens; without it they show nothing and stop.
#pragma once
#include <string>

namespace qx {

// Kinds of restructure_progress.
enum : int { PROGRESS_START = 0, PROGRESS_STEP = 1, PROGRESS_DONE = 2, PROGRESS_CLOSE = 3, PROGRESS_TOTAL = 4 };

struct MAINT_HOOKS_T {
  // The restructure progress window: start (title), total (value), step, done, close.
  void (*progress)(int kind, long value, const char* title);
  // True when the user asked the progress window to stop.
  bool (*cancelled)();
  // The run-time error box with UI text `text` and its argument; returns the answer.
  // `stop_answer` is the answer that ends the caller's work: it is what a run without
  // screens answers.
  int (*error_box)(int text, const char* argument, int stop_answer);
  // A line for the exit-status window.
  void (*status_line)(const std::string& line);
  // The please-wait box with UI text `text` and the program's name, shown or hidden.
  void (*please_wait)(bool show, int text, const char* program);
  // The screen given back to the console before a child program runs (true) and taken back
  // after it (false).
  void (*console)(bool give_back);
};

extern MAINT_HOOKS_T maint_hooks;

// The defaults above: no window, no stop request, the stop answer, the line dropped, no box,
// no screen to give back.
void reset_maint_hooks();

inline void restructure_progress(int kind, long value = 0, const char* title = "") {
  maint_hooks.progress(kind, value, title);
}

}  // namespace qx
