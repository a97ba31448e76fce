// Command group 7, the window commands, and the chained pop-up pages of command 453.
#pragma once
#include <cstdint>

namespace qx {

// Group 7, commands 448 to 457: show a page, enter a window, move a window, clear windows
// with the fill character or with blanks, chained pop-up pages, test and mark a window's
// changed state, a page's origin and colours (the page of variable 12).
void exec_window_command();

// Shows the chained pop-up pages from page `first` (0: the page after the current one, none
// when no page is shown) while they are marked chained and lie in the page table: each waits
// for an input event, and key 274 goes on to the next page, any other ends. The page current
// before is shown again afterwards.
void show_chained_pages(int32_t first);

}  // namespace qx
