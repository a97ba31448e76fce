// Virtual images: windows of a page picked into an order of their own, so that an object can
// show part of a page or its windows in another order (commands 1113 and 1124). The table
// holds at most 255 images; image -n is entry n.
#pragma once
#include <cstdint>

namespace qx {

struct VIRTUAL_IMAGE_T {
  uint8_t base_page;
  uint8_t source;          // the virtual image it was built on, 0 when built on a page
  uint8_t count;           // windows in the list
  int16_t* windows;        // window numbers of the base page (1-based), `count` of them
};

struct VIRTUAL_IMAGES_T {
  VIRTUAL_IMAGE_T* entries = nullptr;
  int count = 0;
};
extern VIRTUAL_IMAGES_T virtual_images;

constexpr int MAX_VIRTUAL_IMAGES = 255;
constexpr int MAX_VIRTUAL_WINDOWS = 255;

// Entry n (1..count) of the table, else null.
const VIRTUAL_IMAGE_T* virtual_image(int n);

// A new virtual image of `count` windows on `base` (a page, or a virtual image whose base
// page it takes and records as its source), the window list zero-filled. Answers its number
// n (the image is -n); 0 with error 12 for count 0 or above 255, a base that is no page or
// virtual image, or a table that holds 255 already; 0 with error 10 when memory is short.
int new_virtual_image(int base, int count);

// Commands 1113 (extend = 0) and 1124 (extend = the image to extend): the argument list at
// `list` holds the base image (argument 0), the entries, and the window count (last
// argument). 1113 makes a new virtual image of that many windows, 1124 adds that many to the
// image. Entries: a window number (of the base image: mapped through it when it is virtual);
// -1 start, rows: a column of windows, each the next one below; -2 start, count: a run of
// consecutive windows; -3 start, per row, rows: a block, row by row. Starts are mapped like
// window numbers; the columns, runs and blocks step through the base page. An entry past the
// count, a window outside the base page or a missing neighbour is error 12 and is not
// written. Answers the image number (negative), 0 when none was made.
int define_virtual_image(int list, int extend);

// Releases every entry and the table (the UI reset).
void free_virtual_images();
// The table as a nested run keeps it: taken out (the live table empty) and put back (the
// live table, the nested program's, released first).
VIRTUAL_IMAGES_T take_virtual_images();
void put_back_virtual_images(VIRTUAL_IMAGES_T table);

}  // namespace qx
