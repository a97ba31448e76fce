// Windows and pages of the running program (module formdp): the current-window and current-
// page registers, window colours, writing values into windows and reading them back, and the
// display of a page with its windows. Window operands (storage classes 3, 4 and 13) and the
// window, entry, report and object commands all go through these routines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lib/filepool.h"

namespace qx {

// State bits of a window record's byte 15.
enum : uint8_t {
  WS_PAD_MASK = 0x07,  // pad-character index of the output formatting
  WS_CHANGED = 0x40,   // changed by entry
  WS_SHOWN = 0x80,     // written since the last entry
  WS_KEEP = 0x3F,      // the bits a write keeps
};

// Page flag of a chained pop-up page (page record byte 10 bit 1).
constexpr uint8_t PAGE_CHAINED = 0x02;

// The current window (select_window). Window 0, a number outside the program's windows and
// a window that no place of a page text reached all have length 0 and no page: nothing is
// stored or shown for them and they read as empty.
struct WINDOW_REGS_T {
  int32_t number = 0;      // the window selected (0 after error 12)
  int length = 0;          // its length in characters
  uint8_t type = 255;      // its value type byte (255 text, 128 date, else decimals)
  int page = 0;            // its page, 0 = none
  uint32_t slot = 0;       // offset of its slot in the image buffer (when length > 0)
};
extern WINDOW_REGS_T winreg;

// The current page's registers besides those of `display` (runtime/interp.h).
struct PAGE_REGS_T {
  int row = 0;                // the row show_page_text writes on
  int16_t window_colour = 1;  // the page's window colour (byte 13, 255 = the default colour)
};
extern PAGE_REGS_T pagereg;

// Selects window `number` (the decoded operand's value word): it must lie in 1..variable 29
// and in the window table in memory, else error 12 and window 0. Variable 7 = the number.
void select_window(int32_t number);
// The current window's record in the window table; null for window 0.
uint8_t* current_window_record();
// The current window's slot in the image buffer (length bytes); null when it has none.
uint8_t* current_window_slot();
// 1 when page `page` is the page on the screen (page 0 never is).
int page_is_current(int page);

// The colour a window shows in: its own, else its page's window colour, else the default
// window colour (255 means "the next one" at each step).
int window_colour(const uint8_t* record);
// Applies the current window's colour: with the forced colour on, the current attribute
// becomes the window's colour; the attribute is set when it differs and the page is current.
void apply_window_colour();

// valstr cut or padded with blanks to the window's length, shown when its page is current
// (in its colour, the attribute restored afterwards) and stored in its slot; the state
// becomes shown, not changed.
void put_window_text();
// The same for the text up to valstr's terminating zero.
void put_window_string();
// put_window_text, then the end of the screen burst.
void put_window_text_flush();
// put_window_text in colour `colour` (0 = the window's own), for the clearing commands.
void put_window_text_in(int colour);
// valstr padded with blanks to the length, stored in the slot without writing to the
// screen; the state becomes shown.
void store_window_slot();
// Writes the slot's text at the window's place when its page is current (with the forced
// colour on and the page not current, the current attribute becomes the window's colour);
// the state becomes shown.
void redisplay_window();

// A number or date shown in the window by its type: nothing for a zero with option 0x10, a
// date text for a date window, else the number text in the window's width with the type
// byte's decimals (0 above 128), cut, not rounded.
void put_window_number(const uint8_t* number);
// A real shown in the window with the type byte as its decimals (above 127 the exponent
// form); a date window shows it through a number. Errors of the real text (17) stay pending.
void put_window_real(double x);
// The accumulator shown by its type (an integer through a number).
void put_window_value();

// valstr = the slot's text without trailing blanks and fill characters.
void get_window_text();
// acc.number = the window read as a number or date: a date window through the date parser,
// a text window (type 129 and above) as an expression (errors 51 to 57), else the text
// (cleaned first once the window was written or changed) through number_from_text.
void get_window_number();
// acc.real = the window read as a real.
void get_window_real();
// The window read into the accumulator by the accumulator's type.
void get_window_value();

// Keeps, after leading blanks, only digits, "-", the decimal character, "e" and "E" of
// `text`, stopping at the next blank; in place.
void clean_number_text(char* text);

// Shows page n unless it is the current page and variable 9 already; then variable 9 = n. A
// page outside the page table changes nothing.
void show_page(int32_t n);
// show_page, then the end of the screen burst.
void show_page_flush(int32_t n);
// Draws the current page (display.current_page): colours, origin (255 clears the screen),
// and, when it is not the page of variable 9, its text with the windows' slots.
void display_page();
// Draws page p into the current text window as an object's image is drawn: the page's
// colours, its whole text with the windows' slots, the origin taken as 0,0; p becomes the
// current page.
void draw_page_in_window(int p);
// Writes `length` characters of `text` on the page: a newline goes on at the next row at the
// page's origin column.
void show_page_text(const uint8_t* text, size_t length);

// The file that holds the non-resident page texts: the program loaded first, which stays
// open while group 18 replaces its code.
POOLED_FILE_T* page_text_file();
// Reads the text of non-resident page p into a new heap block (its length in *length);
// null with error 30 when it cannot be read (and 10 when memory is short).
uint8_t* read_page_text(int p, size_t* length);

// Fills the window hooks of the operand layer (storage classes 3, 4 and 13).
void install_window_hooks();

}  // namespace qx
