// The display stack: pushing, finding, removing and raising entries, and showing or hiding an
// object through its entry.
#include "ui/dispstk.h"

#include <cstring>

#include "lib/memalloc.h"
#include "lib/textwin.h"
#include "ui/image.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uiops.h"

namespace qx {

// Keeps one growable array of 16-bit object ids whose order is the stacking order, last entry on
// top, and whose sign tells shown from hidden. Operations edit the array first and only then send
// messages or move text windows, so a handler that looks at the stack finds the new order. Lookups
// by id ignore the sign, so callers pass the plain id.
DISPLAY_STACK_T display_stack;

namespace {

constexpr int SHOW = 1;

bool hidden_by_flags(const OBJECT_T* o) { return o->flags_a & FA_NO_AUTO_DISPLAY; }

// Room for one more id: the stack doubles (from 256) when it is full.
bool make_room() {
  if (display_stack.count < display_stack.capacity) return true;
  int grown = display_stack.capacity ? display_stack.capacity * 2 : DISPLAY_STACK_START;
  size_t bytes = size_t(grown) * sizeof(int16_t);
  void* p = nullptr;
  if (display_stack.ids) p = mem_realloc(display_stack.ids, bytes);
  else mem_alloc(&p, bytes);
  // Both fields change only once a block was obtained, so after a failure they still describe the
  // previous stack and the push is given up.
  if (!p) return false;
  display_stack.ids = static_cast<int16_t*>(p);
  display_stack.capacity = grown;
  return true;
}

void remove_at(int i) {
  // With 5 entries and i = 1, the three ids above slide down one place; for the top entry zero
  // bytes move.
  std::memmove(display_stack.ids + i, display_stack.ids + i + 1,
               size_t(display_stack.count - i - 1) * sizeof(int16_t));
  display_stack.count--;
}

// 1 when another shown object with a virtual image uses the same text window.
bool shared_by_virtual_image(const OBJECT_T* o) {
  for (int i = 0; i < display_stack.count; ++i) {
    OBJECT_T* other = display_stack.ids[i] > 0 ? live_object(display_stack.ids[i]) : nullptr;
    if (other && other != o && other->image < 0 && other->window == o->window) return true;
  }
  return false;
}

// The members of the object's focus ring, each raised in ring order (a circular ring ends
// where it began).
void raise_ring_members(OBJECT_T* o) {
  OBJECT_T* first = focus_ops.node_link(o, LINK_FIRST_MEMBER);
  // Limits the walk to highest + 1 members, so links that never lead back to the first one still
  // end.
  int guard = obj_list.highest + 1;
  for (OBJECT_T* m = first; m && m != null_object() && guard-- > 0;) {
    int id = m->id;
    send_message(m, 214, mv_int(0), mv_int(0));
    // The handler of 214 may destroy the member, so its id is saved before the send and checked
    // before its link is read.
    if (live_object(id) != m) break;
    m = focus_ops.node_link(m, LINK_NEXT);
    if (m == first) break;
  }
}

}  // namespace

void put_on_screen(OBJECT_T* o) {
  if (!o || !make_room()) return;
  bool hidden = hidden_by_flags(o);
  display_stack.ids[display_stack.count++] = int16_t(hidden ? -o->id : o->id);
  if (!hidden) send_message(o, 220, mv_int(SHOW), mv_int(0));
}

int display_stack_index(int id) {
  if (id == 0) return -1;
  for (int i = 0; i < display_stack.count; ++i)
    if (display_stack.ids[i] == id || display_stack.ids[i] == -id) return i;
  return -1;
}

void display_stack_remove(OBJECT_T* o, int hide) {
  if (!o) return;
  int i = display_stack_index(o->id);
  if (i < 0) return;
  remove_at(i);
  if (hide && !hidden_by_flags(o)) send_message(o, 221, mv_int(0), mv_int(0));
}

void display_stack_raise(int id, int force) {
  int i = display_stack_index(id);
  if (i < 0) return;
  // The signed entry is carried over, so a hidden object moves to the top and stays hidden.
  int16_t entry = display_stack.ids[i];
  remove_at(i);
  display_stack.ids[display_stack.count++] = entry;
  OBJECT_T* o = live_object(id);
  if (!o) return;
  if (entry > 0 && o->window) {
    if (o->image >= 0 || force || shared_by_virtual_image(o)) textwin_to_front(o->window);
    else textwin_restack(o->window, nullptr);
  }
  raise_ring_members(o);
}

void display_stack_drop_top() {
  if (display_stack.count > 0) display_stack.count--;
}

int set_display_visible(OBJECT_T* o, int shown) {
  o->flags_a = uint8_t(shown ? o->flags_a & ~FA_NO_AUTO_DISPLAY : o->flags_a | FA_NO_AUTO_DISPLAY);
  int i = display_stack_index(o->id);
  if (i >= 0) display_stack.ids[i] = int16_t(shown ? o->id : -o->id);
  if (shown) {
    // Sent even when the object has no entry; nothing is pushed here.
    send_message(o, 220, mv_int(SHOW), mv_int(0));
    return 0;
  }
  send_message(o, 221, mv_int(0), mv_int(0));
  return i < 0 ? -o->id : 0;
}

void clear_display_stack() { display_stack.count = 0; }

void free_display_stack() {
  mem_free(&display_stack.ids);
  // Zero count and capacity go with the null pointer, so a later push allocates from the starting
  // size again.
  display_stack = DISPLAY_STACK_T{};
}

}  // namespace qx
