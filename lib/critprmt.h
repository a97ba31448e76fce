// The critical-error prompt on the bottom screen row: the row is saved, the text shown, the
// keys of the allowed answers awaited in 250 ms steps, and the row restored. The screen and
// keyboard helpers are a table that the screen module fills; without one no prompt is shown.
#pragma once

namespace qx {

struct CRIT_SCREEN_T {
  void (*save_row)();                    // the bottom row's characters and attributes
  void (*restore_row)();
  void (*show_text)(const char* text);   // bottom row from column 0, normal attribute, cut
  void (*get_cursor)(int* column, int* row);
  void (*set_cursor)(int column, int row);
  void (*flush_keys)();
  int (*read_key)();                     // a waiting key's code, -1 when none
  void (*beep)();                        // 1600 Hz for 250 ms, or the terminal bell
  int (*usable)();                       // 1 when a prompt can be shown now (not while the
                                         // graphics text screen is on)
};

// The table in use; null = no screen (the default action is taken at once).
extern const CRIT_SCREEN_T* crit_screen;

// 1 when a prompt can be shown.
int crit_prompt_available();

// The start-up step of the handler: the prompt goes to the bottom row of the PC screen's cell
// buffer (under the PC screen drivers; under the terminal driver no prompt is shown and the
// default action answers).
void critical_error_setup();

// Shows `text` and waits: with positive `steps`, a key of an allowed answer (Abort, Retry,
// Fail keys, in that order) answers; any key restarts the time and resets the retry counter;
// at 0 steps the default action answers. Negative steps show the text for that many 250 ms
// steps without reading keys. Result 1 retry, 2 abort, 3 fail.
int crit_prompt(const char* text, int steps, unsigned allowed);

}  // namespace qx
