// The loaded program's pages and windows as the object system reads and draws them: the page
// and window records (16 bytes each, the compiled program's layout), the interpreter's window
// selection, window output and page drawing, its display registers and the in-place edit
// column. QXRUN fills the table with its page display, the tools with their UI loader's;
// until then there are no pages and nothing is drawn.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qx {

// Places in a page record and a window record that the object system reads and writes.
namespace pagerec {
enum : size_t {
  LINES = 4, FIRST_WINDOW = 6, LAST_WINDOW = 8, FLAGS = 10, COLUMN = 11, ROW = 12,
  WINDOW_COLOUR = 13, COLOUR = 14, WIDTH = 15,
};
constexpr uint8_t FULL_SCREEN = 255;  // an origin byte of a page that starts at 0,0
}  // namespace pagerec
namespace winrec {
enum : size_t {
  OPTIONS = 4, EDITOR = 5, CENTRE = 8, COLOUR = 9, PAGE = 10, ROW = 11, COLUMN = 12,
  LENGTH = 13, TYPE = 14,
};
constexpr uint8_t OWN_COLOUR_NONE = 255;  // the colour byte of a window without its own
constexpr uint8_t TYPE_TEXT = 255, TYPE_DATE = 128, TYPE_REAL_EXPONENT = 129;
}  // namespace winrec

struct UI_PAGE_HOOKS_T {
  // The program's page and window counts.
  int (*page_count)();
  int (*window_count)();
  // The record of page p (1..page count) and of window w (1..window count); null outside.
  uint8_t* (*page_record)(int p);
  uint8_t* (*window_record)(int w);

  // Selects window w for the window output below (the interpreter's current-window
  // registers). REQUIRES: w is a window of the program.
  void (*select_window)(int w);
  // The selected window's text from its slot into the string accumulator, trailing blanks
  // and fill characters cut.
  void (*get_window_text)();
  // The string accumulator, cut or padded to the selected window's length, stored in its slot
  // and shown when its page is the current page, at the page origin plus the window's place,
  // in `colour` (0 = the window's own colour, its page's window colour when it has none).
  void (*put_window_text)(int colour);

  // Draws page p (its text and its windows' slots, in the page's colours) into the current
  // text window with the origin taken as 0,0; p becomes the current page.
  void (*draw_page)(int p);
  // Page p (0 = none) becomes the current page with the display registers cleared: the
  // origin 0,0 and no output row.
  void (*select_page)(int p);
  // The default window colour (for a page whose window colour is 255).
  int (*default_window_colour)();

  // The interpreter's display registers, kept around a nested run and a timer's message:
  // their size in bytes, a copy out, the copy back, and clearing them.
  size_t display_registers_size;
  void (*save_display_registers)(void* copy);
  void (*restore_display_registers)(const void* copy);
  void (*clear_display_registers)();

  // The initial cursor column of in-place item editing (integer variable 82).
  int32_t* edit_column;
};

extern UI_PAGE_HOOKS_T ui_pages;

// Puts back the table of a program without pages: counts 0, no records, nothing drawn, a
// column variable of the object system's own.
void ui_page_hooks_defaults();

}  // namespace qx
