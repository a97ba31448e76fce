// Picture files of the graphics screen, read and written through a binary channel: a 6-byte
// header (width, height, a reserved word; 16-bit little-endian) and for each row from the top
// a 16-bit length and the row in the kernel's compressed form.
#pragma once

namespace qx {

// Loads picture file `name` with its top-left corner at device (x, y) in put mode 1..8.
// A damaged file (short header or row, a width or height above 32767, a row longer than the
// compressed buffer or one the kernel cannot expand) ends the load with error 30; what was
// drawn stays. The world window is restored afterwards.
void load_graphics_image(const char* name, int x, int y, int mode);

// Saves the device rectangle from (x1, y1) to (x2, y2) as picture file `name`: width pixels
// from x1 and height rows from y1, each at most the device's size (pixels off the device are
// colour 0); x2 < x1 or y2 < y1 saves an empty picture. Channel errors end the rows.
void save_graphics_image(const char* name, int x1, int y1, int x2, int y2);

}  // namespace qx
