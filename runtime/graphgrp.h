// Command group 14, the graphics commands (896 to 959): graphics on and off, drawing and
// queries through the graphics kernel, printing the picture, saving and loading pictures, the
// speaker, and the chart points with their sum, count, smallest and largest value.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// Runs the current instruction of group 14. Every command but 898, 899, 917, 922-927, 934 and
// 935 first needs graphics (error 46 while neither the current nor the base driver is 4) and
// applies the current attribute to the kernel's text colours.
void exec_graphics_command();

// The state the graphics commands keep between instructions.
struct GRAPHICS_STATE_T {
  float reference_x = 0, reference_y = 0;  // the reference point (world units)
  int mode = 0;                            // the graphics mode of the last graphics start
  int largest_x = 0, largest_y = 0;        // the device's largest x and y
  int colours = 0;
  // The text state of the graphics start.
  int attribute = 0, clear_attribute = 0;
  int base_driver = 0, current_driver = 0;
  int window_driver_was_current = 0;
};
extern GRAPHICS_STATE_T graphics_state;

// false for an empty name; otherwise opens it as an input channel: when that works the name
// becomes the channel's file name (as found along the search path) and the result is true.
// A failed open gives false and leaves the pending error as it was before.
bool graphics_file_exists(std::string* name);

// Loads the operand as a real into `place`, saturated to the range of a 32-bit real.
void load_real_operand(const uint8_t* descriptor, float* place);

// 898 and 899: graphics on with the mode of operand 1 and the display driver of operand 2;
// graphics off with the text state of the graphics start back.
void graphics_on();
void graphics_off();

// 922 to 927: the chart points.
void chart_reset();
void chart_add();
void chart_sum_and_count();
void chart_smallest_and_largest();
void chart_first();
void chart_next();

}  // namespace qx
