// The page printer (module formprt): a page of the running program with the current
// contents of its windows, written to a channel line by line. The IMAGE device reads the
// same text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/seqdev.h"

namespace qx {

// The text of page p with its windows' current contents, in a new heap block (its length in
// *length; freed by the caller with mem_free). A resident page is copied from the image
// buffer; any other is read from the program file and each run of "_" takes the slot of the
// page's next window, first to last (a "_" after the last window stays text, a window that
// would pass the text's end is cut there). An empty block for a page without text; null for
// a page outside 1..the page count, and with error 30 when the text cannot be read.
uint8_t* page_image_text(int p, size_t* length);

// Prints page p to the channel: its lines (page record word 4) added to the line count, its
// text written by write_page_text. A page outside 1..the page count prints nothing.
void print_page(CHANNEL_T* channel, int32_t p);

// Writes `length` bytes of `text` to the channel: each run up to a newline or a NUL as a
// block, a newline as the channel's line end; NUL bytes are never written.
void write_page_text(CHANNEL_T* channel, const uint8_t* text, size_t length);

}  // namespace qx
