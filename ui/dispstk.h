// The display stack: the ids of the objects on the screen, bottom first, a negative id for an
// object that is hidden. It orders raising and painting and the mouse's hit tests. It grows
// as objects are put on it (from room for 256 ids), so no number of objects overruns it.
#pragma once
#include <cstdint>

namespace qx {

struct OBJECT_T;

struct DISPLAY_STACK_T {
  int16_t* ids = nullptr;
  int count = 0;
  int capacity = 0;
};
extern DISPLAY_STACK_T display_stack;

constexpr int DISPLAY_STACK_START = 256;

// Pushes the object's id (its negative when flags A bit 7 is set) and, unless hidden that way,
// shows it (220 with 1). When the stack cannot grow: error 10, nothing pushed.
void put_on_screen(OBJECT_T* object);
// The position of id or -id, -1 when absent (or for id 0).
int display_stack_index(int id);
// Removes the object's entry, closing the gap; with `hide` and flags A bit 7 clear the object
// then gets 221.
void display_stack_remove(OBJECT_T* object, int hide);
// Moves the entry to the top; a shown object's text window comes to the front (an object with
// a virtual image only when another shown object with a virtual image shares its window, or
// with `force`; else it is restacked on top without painting); then each member of the
// object's focus ring gets 214, in ring order.
void display_stack_raise(int id, int force);
// Drops the topmost entry without touching the screen.
void display_stack_drop_top();
// Message 29: flags A bit 7 = !shown, the entry becomes +id or -id, and the object gets 220
// (1) when shown or 221 when hidden. Answers 0, or -id when hiding an object not on the stack.
int set_display_visible(OBJECT_T* object, int shown);

// Empties the stack (the stack's room is kept).
void clear_display_stack();
// Releases the stack's room.
void free_display_stack();

}  // namespace qx
