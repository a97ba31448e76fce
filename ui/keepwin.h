// A guard that gives the current text window back when a paint selected another one (the
// base window when the kept one was closed meanwhile).
#pragma once
#include "lib/textwin.h"

namespace qx {

struct KEEP_TEXT_WINDOW_T {
  TEXT_WINDOW_T* kept = current_text_window();
  ~KEEP_TEXT_WINDOW_T() {
    if (current_text_window() == kept) return;
    TEXT_WINDOW_T* w = textwin.top;
    while (w && w != kept) w = w->below;
    select_text_window(w);
  }
};

}  // namespace qx
