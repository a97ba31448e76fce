// The critical-error prompt: text on the bottom row, keys polled in 250 ms steps.
#include "lib/critprmt.h"

#include <cstring>

#include "lib/rdinicri.h"
#include "platform/clock.h"

namespace qx {

// Asks the user how to go on after a critical error. The bottom row and the cursor are saved
// through the crit_screen table, polled keys become an abort, retry or fail answer, and both are
// put back before it returns. The table must be set before crit_prompt runs, which
// crit_prompt_available tests.
const CRIT_SCREEN_T* crit_screen = nullptr;

int crit_prompt_available() { return crit_screen && crit_screen->usable(); }

static int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

static bool among(const char* keys, int c) {
  // strchr also finds the terminating NUL, and 0x100 cut to a char is 0, so without the range test
  // such codes would match every list.
  return keys && c > 0 && c < 256 && std::strchr(keys, c) != nullptr;
}

int crit_prompt(const char* text, int steps, unsigned allowed) {
  const CRIT_SCREEN_T& s = *crit_screen;
  int column = 0, row = 0;
  s.get_cursor(&column, &row);
  s.save_row();
  s.beep();
  s.show_text(text);
  // Keys typed before the text appeared must not answer it.
  s.flush_keys();
  int answer = 0;
  if (steps > 0) {
    int left = steps;
    while (!answer) {
      int key = s.read_key();
      if (key >= 0) {
        if (key == 0) s.read_key();  // an extended key reads two codes
        int c = upper(key);
        crit_retry_counter = crit_err.retry_count;
        left = steps;
        if ((allowed & CRIT_ALLOW_ABORT) && among(crit_err.abort_keys, c)) answer = CRIT_ABORT;
        else if ((allowed & CRIT_ALLOW_RETRY) && among(crit_err.retry_keys, c)) answer = CRIT_RETRY;
        else if ((allowed & CRIT_ALLOW_FAIL) && among(crit_err.fail_keys, c)) answer = CRIT_FAIL;
        if (answer) crit_last_prompted = 1;
        continue;
      }
      plat::clock_ops().sleep_ms(250);
      if (--left <= 0) answer = crit_err.default_action;
    }
  } else {
    for (int i = steps; i < 0; ++i) plat::clock_ops().sleep_ms(250);
    answer = crit_err.default_action;
  }
  s.restore_row();
  s.set_cursor(column, row);
  return answer;
}

}  // namespace qx
