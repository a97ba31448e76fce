// Object geometry: where an object is on the screen, moving it with its relatively placed
// children, the item grid of a menu or list from the rows of its image's windows, and the
// place of a list's scroll bar.
#pragma once

namespace qx {

struct OBJECT_T;

// Row and column of the object: its page origin with an image, else its answer to 224.
void object_position(OBJECT_T* object, int* row, int* col);
// The place of the object's current item window inside its image (0,0 for an object
// without items).
void current_item_position(OBJECT_T* object, int* row, int* col);
// Moves the object by rows and columns: its text window, then its origin (a page image's
// page origin; an object without an image gets 225 with the offsets; a virtual image whose
// page has an origin of its own takes its text window's place), then every child whose
// position mode is not 0. Offsets of 0 move nothing.
void move_object_by(OBJECT_T* object, int rows, int cols, int parent_row, int parent_col);
// From the rows of the image's windows: when every row holds k windows, items per row k (0
// for a single row), horizontal when k > 1, k visible columns and one visible row per row;
// otherwise items per row 0, every window a visible column, one row. Sent as 417 and 127.
void set_item_grid(OBJECT_T* object);
// The scroll bar's place beside a menu or list: one column right of the last window of the
// first visible row, from the row of the first item window; answers the number of track cells
// (the item area's height less the two arrows), -1 for no bar.
int scroll_bar_place(OBJECT_T* object, int* row, int* col);

}  // namespace qx
