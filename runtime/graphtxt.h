// Text on the graphics screen: screen driver 4, whose operations turn character cells into
// the kernel's coordinates (its text cell, then world coordinates) and draw characters at
// the kernel's current position; the text cursor on the graphics screen; leaving graphics;
// and the BIOS video-mode byte.
#pragma once
#include <cstdint>

namespace qx {

// Driver 4's operations.
void graphics_text_clear();
void graphics_text_goto(int row, int col);
void graphics_text_clear_to_end(int row, int col);
int graphics_text_wait_key();
void graphics_text_new_line();
void graphics_text_put_char(int c);
void graphics_text_write(const uint8_t* buffer, int n);
void graphics_text_init();
// a >= 0: the text colours (bits 0-3 foreground, 4-7 background, the high byte + 1 the
// kernel's fill style); 8002h leaves graphics; other codes (8001h) change nothing.
void set_graphics_text_colour(int a);

// The text cursor: kernel function 16 with (flag, 8, 15); show keeps the current position.
void set_graphics_cursor(int flag);
void hide_graphics_cursor();
void show_graphics_cursor();

// Graphics start's part for text: column 4 of the driver table gets driver 4's operations,
// the hardware-cursor hooks the graphics cursor, the screen's last row and column are kept
// for leaving, and the console shows the kernel's picture.
void graphics_text_begin();

// The text grid of the graphics screen: last row := largest y / cell height and last
// column := largest x / cell width (a cell of 0 counts as 1; each saturates at 255), from
// kernel function 26. The cell buffer of the text screen keeps its size.
void graphics_text_grid(int largest_x, int largest_y);

// Leaves graphics: kernel functions 58, 204 (the printer driver released), 93 into 134, the
// kernel unloaded; the text screen's last row and column and the mouse's text ranges come
// back, the console shows the text screen, and driver 2 is current and base driver.
void leave_graphics_mode();

// Writes the BIOS video-mode byte and returns the old one.
int set_bios_video_mode_byte(int value);

}  // namespace qx
