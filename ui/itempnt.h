// Painting the items of a menu or list into the windows of its image, and moving the current
// and top items (scrolling the page when the current item leaves it).
#pragma once

namespace qx {

struct MENU_OBJECT_T;
struct MENU_ITEM_T;

// Fills the item windows from the top item (a self-painting object gets 413 instead): each
// slot shows its item's display text in its attribute, slots past the last item are cleared;
// a list then tells its scroll bar what lies before and after the page (208) and repaints it
// when the bar answers non-zero. Answers the current position.
int paint_items(MENU_OBJECT_T* menu);
// A list's scroll bar told what lies before and after the page (208), and repainted when
// that changed.
void tell_scroll_bar(MENU_OBJECT_T* menu);
// Repaints one item when it lies on the visible page (414 with its index to a self-painting
// object).
void paint_item(MENU_OBJECT_T* menu, MENU_ITEM_T* item);
// Repaints the current item in its attribute, forced when highlighted; an empty list shows
// an empty first window.
void paint_current_item(MENU_OBJECT_T* menu, int highlighted);

// The window number of item i on the visible page, 0 when it is not on it (or the grid has
// no columns).
int page_position(MENU_OBJECT_T* menu, int index);
// The number of item windows a page shows.
int page_size(MENU_OBJECT_T* menu);

// Item n becomes current: on the visible page only the position is computed; otherwise the
// page scrolls (its row becomes the first or the last visible row, or the top shifts by
// n - previous within the same rows) and the items are repainted. Answers the position.
int set_current_item(MENU_OBJECT_T* menu, int n, int previous);
// Item n becomes the top item and the items are repainted.
void set_top_item(MENU_OBJECT_T* menu, int n);

}  // namespace qx
