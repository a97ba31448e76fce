// The current text window moved back over the window a nested run began with.
#include "runtime/nestwin.h"

#include "lib/textwin.h"
#include "runtime/nestrun.h"

namespace qx {

namespace {

bool in_stack(const TEXT_WINDOW_T* w) {
  for (const TEXT_WINDOW_T* x = textwin.top; x; x = x->below)
    if (x == w) return true;
  return false;
}

}  // namespace

void restack_nested_text_window() {
  TEXT_WINDOW_T* w = current_text_window();
  TEXT_WINDOW_T* recorded = nested_run_window;
  if (!w || !recorded || w == recorded || !in_stack(w) || !in_stack(recorded)) return;
  if (recorded->above == w) return;
  // Directly below the window above the recorded one is just above the recorded one.
  textwin_restack(w, recorded->above);
  refresh_screen();
}

}  // namespace qx
