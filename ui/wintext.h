// Text in the windows of an image: a text formatted by the window's value type and shown in
// it (the items of menus and lists, the texts of message objects), the in-place edit of a
// window's text through the field editor, the cursor inside a window, and reading a window's
// text back.
#pragma once
#include <cstddef>

namespace qx {

struct ENTRY_ITEM_T;

// Shows `text` in window |n| of the image. The text is formatted into the string accumulator
// by the window's value type: a text as it is; a date read and written in the date form (a
// text that is no date stays as it is, and the error pending before stays the only one); a
// number or real with its digits, a "0" before a leading decimal point and exactly the
// window's decimals (option 0x10: a text of blanks, zeros and points shows as empty),
// right-justified. A non-empty result is centred when the window asks for it; an empty one
// fills the window with the fill character when n is negative, else clears it. Colour: with
// `force`, or when the window has no colour of its own, `colour` (0 = the page's window
// colour); else the window's own. An entry item's entry flags (without their low three bits)
// join the window's display options for this output. Window numbers outside the image are
// error 12 and window 1.
void show_text_in_window(int image, int n, const char* text, int colour, int force,
                         const ENTRY_ITEM_T* entry_item);

// Edits `buffer` (room for `size` bytes) in window n of the image with the field editor: the
// text is shown in `edit_colour` (forced), edited with the window's length, type and editor
// options, trimmed of trailing blanks and fill characters, and shown in `display_colour`.
// *changed tells whether the text changed. Returns the key that ended the edit.
int edit_text_in_window(int image, int n, char* buffer, size_t size, int edit_colour,
                        int display_colour, int* changed);

// Puts the cursor at character `offset` of the window that was shown or selected last.
void cursor_to_window_offset(int offset);

// The text of window n of the image (trailing blanks and fill characters cut) into `buffer`,
// cut at size - 1 characters.
void window_text(int image, int n, char* buffer, size_t size);

}  // namespace qx
