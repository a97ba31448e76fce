// The work model's meeting points with QXMAINT's windows: the restructure progress window, the
// progress window of a long operation with its stop request, the boxes, the exit-status
// window's lines and its text written to a file, and the clock of the progress estimate. The
// program points them at its screens; without it they show nothing and stop.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// Kinds of restructure_progress.
enum : int { PROGRESS_START = 0, PROGRESS_STEP = 1, PROGRESS_DONE = 2, PROGRESS_CLOSE = 3, PROGRESS_TOTAL = 4 };
// Kinds of the task window (the progress window of a long operation).
enum : int { TASK_OPEN = 0, TASK_TEXT = 1, TASK_CLOSE = 2 };
// Kinds of the exit-status window's hook.
enum : int { EXIT_OPEN = 0, EXIT_SHOW = 1, EXIT_WRITE = 2 };

// The defaults of the later hooks, so that a table filled with only the first six keeps them.
void no_task_window(int kind, const std::string& text);
void no_exit_status(int kind, const char* name);
int default_answer(int text, long number, int answer);
int64_t local_seconds_of_day();

struct MAINT_HOOKS_T {
  // The restructure progress window (OBJ_RESTRUCTURESTATUS), told of each call of
  // restructure_progress after its state (restructure_state()) was brought up to date: start
  // (title), total (value), step, done, close. On a step the window is repainted only when
  // the state says its items changed.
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
  // The progress window of a long operation: opened with the title `text`, its line replaced
  // by `text`, closed.
  void (*task_window)(int kind, const std::string& text) = no_task_window;
  // The exit-status window: opened (the focus remembered), shown until the user leaves it, or
  // its whole text written into the file `name` (the window's own error when that fails).
  void (*exit_status)(int kind, const char* name) = no_exit_status;
  // The question box with UI text `text` formatted with `number`; returns the answer.
  // `default_answer` is what a run without screens answers.
  int (*question)(int text, long number, int default_answer) = default_answer;
  // Seconds of the day now (hours x 3600 + minutes x 60 + seconds), local time.
  int64_t (*seconds_of_day)() = local_seconds_of_day;
};

extern MAINT_HOOKS_T maint_hooks;

// The defaults above: no window, no stop request, the stop answer, the line dropped, no box,
// no screen to give back, the default answer, the platform's local time.
void reset_maint_hooks();

// The restructure progress window's items (0 title, 1 percentage done, 2 start time, 3 time of
// the last update, 4 estimated end, times "hh:mm") and the state they are computed from;
// times are seconds of the day. `changed` tells whether the last step updated the items.
struct RESTRUCTURE_PROGRESS_T {
  std::string item[5];
  int64_t start = 0, last = 0, midnights = 0, count = 0, total = 0;
  bool changed = false;
};

// Start: title, "0", the time twice, no estimate; no steps yet.
void progress_state_start(RESTRUCTURE_PROGRESS_T* p, const char* title, int64_t now);
// One step. The items are updated at most every 10 seconds and never while the total is 0;
// returns true when they were. A time below the last one means midnight passed.
bool progress_state_step(RESTRUCTURE_PROGRESS_T* p, int64_t now);

// The restructure progress: kind 0 start (`title`), 4 set the total (`value`), 1 one step, 2
// done (item 1 "100"), 3 close. The state is kept here, the clock read through the hooks,
// and the window hook told.
void restructure_progress(int kind, long value = 0, const char* title = "");
const RESTRUCTURE_PROGRESS_T& restructure_state();

}  // namespace qx
