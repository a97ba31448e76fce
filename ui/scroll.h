// Scroll bars (class 5): a one-column text window beside a list or an edit window, an arrow
// cell at each end that shows whether there is more before or after the visible part, and a
// track between them. A bar is the child "SCROLL_BAR" of its owner.
#pragma once
#include <cstdint>

#include "ui/object.h"

namespace qx {

struct SCROLL_OBJECT_T {
  OBJECT_T base;
  uint8_t row, column;        // screen place of the first arrow
  int8_t height;              // track cells between the arrows, negative = not shown
  uint8_t offset;             // column offset from the place the owner gave
  uint8_t more_before, more_after;
  uint8_t arrow_colour, track_colour;
};

// The record size a scroll bar answers to 337.
constexpr int SCROLL_RECORD_SIZE = 48;
constexpr int SCROLL_ACCESS = 0x4000;

// The owner's scroll bar: the one it holds, else the object named "%s.SCROLL_BAR" after the
// owner's full name (a name too long for that finds none), else a new one made under the
// owner (class 5, label "SCROLL_BAR", image 0, access value 0x4000). Null when none can be
// made. Lists and edit windows hold theirs.
OBJECT_T* find_scroll_bar(OBJECT_T* owner);
// LIST message 243: id < 0 finds or makes the bar; id > 0 takes that object (its entry in its
// parent's child table gets the access value 0x4000 and it moves under the owner by message
// 3); id 0 leaves the owner without one.
void set_scroll_bar(OBJECT_T* owner, int id);
// The owner's scroll bar while it is a live object, else null.
OBJECT_T* owner_scroll_bar(OBJECT_T* owner);

// Fills the scroll-bar entry of the operation table (142 and 143 of a list).
void install_scroll_ops();

}  // namespace qx
