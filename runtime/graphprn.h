// The print command's helpers for the graphics screen: the printer options from a text of
// "option|value" pairs, one printer option, and the picture's printed size that keeps its
// proportions on the page.
#pragma once

namespace qx {

// Kernel function 115 with (option, value).
void set_graphics_print_option(int option, int value);

// A text of pairs "option|value" separated by ",": each pair goes to the kernel. A pair
// without "|" before its "," takes its own number as the value too ("5,2|300" gives (5, 5)
// and (2, 300)).
void apply_graphics_print_options(const char* text);

// Sizes the printed picture of width x height so that it keeps its proportions within the
// printable page (printer options 0 and 1, turned when the printer prints rotated), and
// turns colour off (option 19) for a printer without it. A page limit of -1 stands for ten
// inches of the printer's resolution; a zero or non-finite divisor prints at the page size.
void set_graphics_aspect(int width, int height);

}  // namespace qx
