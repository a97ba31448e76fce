// Wrap windows of the report output (commands 521 and 522): a text source read through a
// channel that wraps its lines at a window's width, one line into its window per call for
// the windows of a page. The records stay in one list, in the order they were opened, until
// their page has delivered its last line; a nested program starts with an empty list.
#pragma once
#include <cstdint>

#include "lib/seqdev.h"

namespace qx {

struct WRAP_WINDOW_T {
  int16_t window = 0;         // the window it fills
  int16_t page = 0;           // the window's page
  int16_t end_flag = 0;       // the source has no more text
  CHANNEL_T channel;          // the source, open for input
  WRAP_WINDOW_T* next = nullptr;
};

// Command 521 for the current window (select_window has run): opens `source` (any channel
// name) as "WIDTH:<window length>:<source>" and appends the record at the list's tail; its
// end flag is the status after the open.
void open_wrap_window(const char* source);

// Command 522 for page `page`: the next wrapped line of each of its wrap windows into its
// window (an ended source gives an empty line). Indicator 122 = 1 when none delivered text;
// then every record of the page is closed and removed. The channel status is as before.
void next_wrap_lines(int32_t page);

// Closes and frees every record of the list that begins at `head` (the records a nested
// program left behind).
void free_wrap_windows(WRAP_WINDOW_T* head);

}  // namespace qx
