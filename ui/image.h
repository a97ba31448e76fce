// Screen images: an object is drawn from a page of the program or a virtual image (windows of
// a page in an order of their own). This module maps an image's windows to the program's
// window records, reads and sets their places, colours and options, shows and hides an
// object's image in a text window (objects on one page share one window), and keeps count
// of the objects that show each page.
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

// Image numbers: n > 0 is page n, n < 0 virtual image -n, 0 none.

// The page an image is drawn from (a virtual image's base page); 0 for none and for a page or
// virtual image that does not exist.
int image_index(int image);
// The number of windows of the image (0 when it has none).
int image_window_count(int image);
// The window record index of window n (1-based) of the image. Outside 1..count: error 12 and
// window 1; 0 when the image has no window at all.
int image_window_index(int image, int n);
// The record of that window, null when there is none.
uint8_t* image_window_record(int image, int n);

// Row and column of window n inside its page.
void window_position(int image, int n, int* row, int* col);
// Messages 320/321: the colour byte of window n.
void set_window_colour(int image, int n, int colour);
int get_window_colour(int image, int n);
// The 32-bit option word of window n (display, editor and input options): mode 2 assigns the
// bits, 0 clears them, anything else sets them.
void set_window_options(int image, int n, uint32_t bits, int mode);
// The centring option of window n (messages 41/42): with `set` it becomes `value` and the
// window's text is shown again, centred or not; answers the option.
int window_centring(int image, int n, int set, int value);

// Non-zero colours become the page's window colour (1) and page colour (2).
void set_image_colours(int image, int colour1, int colour2);
void get_image_colours(int image, int* colour1, int* colour2);
// Rows (page word 4) and columns (page byte 15) of the image's page.
void image_size(int image, int* rows, int* cols);
// The page origin on the screen; a full-screen page (255) starts at 0,0.
void image_origin(int image, int* row, int* col);

// Makes image n current (its page the current page) and clears the display registers.
void select_image(int image);
// The image made current last.
int current_image();

// The object shows its image: in the text window of another object that shows the same page,
// or in a new window at the page origin with the page drawn into it; then the object gets 49,
// the page's count of showing objects goes up, and the window is shown once and flushed. An
// object that already has a window is only painted again.
void show_object_image(OBJECT_T* object);
// The object's image leaves the screen: the window is closed when the object was the page's
// last showing object; the count goes down.
void hide_object_image(OBJECT_T* object);
// An object without a text window but with an image adopts the window of the first other
// object that shows the same page.
void find_shared_window(OBJECT_T* object);
// Draws the object's page into the current text window (the object's own).
void draw_object_image(OBJECT_T* object);

// Makes the object's text window current when it has one, flags A bit 7 is clear and it is
// shown (flags B bit 1), and answers 1; with `with_image` its image (or none) then becomes
// the current image. Answers 0 otherwise, changing nothing.
int select_object_window(OBJECT_T* object, int with_image);

// The number of objects that show page p. The count is kept beside the page record (whose
// byte 10 bits 2-7 mirror it, up to 63), so more objects never wrap it.
int page_display_count(int page);

// The counts as a block that a nested run keeps: its size in entries, a copy out (then all
// counts are 0) and the copy back. Releasing them.
struct PAGE_COUNTS_T {
  int16_t* counts = nullptr;
  int size = 0;
};
PAGE_COUNTS_T take_page_counts();
void put_back_page_counts(PAGE_COUNTS_T counts);
void free_page_counts();

// The window of the object's image at a screen cell: its number (1-based) with the column
// inside it in *column; -2 for a cell inside the page but on no window; 0 outside the page.
int image_window_at(const OBJECT_T* object, int row, int col, int* column);

}  // namespace qx
