// The behaviour of menu and list objects that the class handlers share (MENU_HANDLER,
// LIST_HANDLER, and the entry forms through them): construction by base class, key
// navigation with the grid moves and the searches, the in-place edit of an item, and the
// mouse on an item window.
#pragma once
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;
struct MENU_OBJECT_T;

// Key numbers the menus act on.
enum : int {
  KEY_ENTER = 257, KEY_LEFT = 260, KEY_RIGHT = 261, KEY_UP = 272, KEY_DOWN = 273,
  KEY_BACKSPACE = 278, KEY_PGUP = 290, KEY_PGDN = 291, KEY_HOME = 294, KEY_END = 295,
  KEY_PAGE_TOP = 298, KEY_PAGE_BOTTOM = 299, KEY_FIRST = 300, KEY_LAST_PAGE = 301,
};

// The construction settings of a menu (kind 1) or list (kind 2) by its base class, then its
// item grid from its image.
void construct_menu_object(MENU_OBJECT_T* menu);

// Message 55 with a current item: Enter chooses, arrows move in the item grid, page keys
// page, characters search or mark. Answers what choosing answered, else 0.
MsgValue menu_key_navigation(MENU_OBJECT_T* menu, int key);
// The index a grid move by a row step dr and a column step dc (one of them 1 or -1) leads
// to from the current item; -1 when nothing moves (no columns, or no item there).
int grid_move_target(MENU_OBJECT_T* menu, int dr, int dc);

// Message 203: the current item edited in place; answers the key that ended the edit.
MsgValue edit_current_item(MENU_OBJECT_T* menu);

// Messages 253, 256, 259 and 262 on item window a1 at column a2.
MsgValue menu_mouse_event(MENU_OBJECT_T* menu, int code, int window, int column);

}  // namespace qx
