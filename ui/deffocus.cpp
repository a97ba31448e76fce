// The default handler's rows of focus and activation, and of the event loop, keys and
// mouse: each composes the operations of the focus rings and the event loop (ui/uiops.h).
#include <algorithm>

#include "lib/mouse.h"
#include "lib/screen.h"
#include "ui/defmsg.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uiops.h"

namespace qx {

namespace {

// The mouse routines work in pixels and the messages in character cells, 8 pixels each way: x =
// 123 lies in column 15.
constexpr int CELL_PIXELS = 8;

// Turns both a null pointer and the null object into id 0, so callers of these messages have one
// value for "none".
int id_of(const OBJECT_T* o) { return o && o != null_object() ? o->id : 0; }
MsgValue send0(OBJECT_T* o, int m) { return send_message(o, m, mv_int(0), mv_int(0)); }
bool alive(const OBJECT_T* o, int id) { return live_object(id) == o; }
bool is_group(const OBJECT_T* o) { return o->flags_b & FB_FOCUS_GROUP; }
bool on_demand(const OBJECT_T* o) { return o->flags_b & FB_ON_DEMAND; }

// The ring an activation joins: the parent's when flags C bit 1 asks for it and the parent
// takes part in focus, else the focus object's.
OBJECT_T* activation_ring(OBJECT_T* self) {
  if ((self->flags_c & FC_PARENT_RING) && self->parent && self->parent->focus_node)
    return self->parent;
  return focus_object();
}

MsgValue has_node(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(self->focus_node != nullptr);
}

// 4: a1 = 1 puts the object on the screen for activation (157 may refuse: 3), else takes it
// off (162 may refuse: 4).
MsgValue screen_presence(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  if (mv_long(a1) == 1) {
    // An object already on the display stack is raised without asking 157, so a refusal can only
    // stop one that is not yet on it.
    if (image_ops.display_stack_index(self->id) >= 0) {
      image_ops.display_stack_raise(self->id, 0);
      return mv_int(0);
    }
    // Any non-zero answer refuses. The default rows answer 157 and 162 with 0, so a refusal has to
    // come from a handler that answers them itself.
    if (mv_long(send0(self, 157))) return mv_int(3);
    image_ops.put_on_screen(self);
    return mv_int(0);
  }
  // Every a1 other than 1 comes here. The object is asked before it leaves the stack, so a refusal
  // changes nothing in this routine.
  if (mv_long(send0(self, 162))) return mv_int(4);
  image_ops.display_stack_remove(self, 1);
  return mv_int(0);
}

// 118 activates as a group whatever the flags say; 117 does so when the object is marked as a
// focus group and otherwise activates it as a single member.
MsgValue activate(OBJECT_T* self, int m, MsgValue, MsgValue) {
  OBJECT_T* ring = activation_ring(self);
  if (m == 118 || is_group(self)) return mv_int(focus_ops.activate_group(self, ring));
  return mv_int(focus_ops.activate_member(self, ring));
}

MsgValue deactivate(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  OBJECT_T* target = self;
  // 119 with a non-zero a1 is aimed at the owner of the object's ring; if no owner is found the
  // object itself is deactivated. 120 is not redirected.
  if (m == 119 && mv_long(a1) && self->focus_node)
    if (OBJECT_T* owner = focus_ops.ring_owner_of(self, 1)) target = owner;
  // An on-demand object goes back to mode 3, undoing the mode 0 that 290 or 291 gave it. The
  // target is tested, which may be the ring owner rather than self.
  if (on_demand(target)) set_activation_mode(target, 3);
  if (m == 120 || is_group(target)) return mv_int(focus_ops.deactivate_group(target));
  return mv_int(focus_ops.deactivate_member(target));
}

// 51: 119 with word B held at 0.
MsgValue deactivate_unmarked(OBJECT_T* self, int, MsgValue, MsgValue) {
  int id = self->id;
  int16_t kept = self->word_b;
  // Handlers that run during 119 see word B as 0. The old value goes back afterwards if the object
  // survived, and a value written to word B meanwhile is lost.
  self->word_b = 0;
  MsgValue r = send0(self, 119);
  if (alive(self, id)) self->word_b = kept;
  return r;
}

MsgValue join(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  OBJECT_T* ring = object_by_id(mv_long(a1));
  // The focus group flag decides how the object enters the ring, so it has to be set with 123
  // before 279 is sent.
  if (is_group(self)) return mv_int(focus_ops.join_ring_as_group(self, ring));
  return mv_int(focus_ops.join_ring(self, ring));
}
MsgValue leave(OBJECT_T* self, int, MsgValue, MsgValue) {
  focus_ops.leave_ring(self);
  return mv_int(0);
}
MsgValue release(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(focus_ops.release_ring(self));
}
MsgValue move_node(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  return mv_int(focus_ops.move_focus_node(self, object_by_id(mv_long(a1))));
}

// 290/291: an on-demand object becomes active (mode 0), then 117 or 118.
MsgValue activate_on_demand(OBJECT_T* self, int m, MsgValue a1, MsgValue a2) {
  if (!on_demand(self)) return mv_int(0);
  // The mode changes before the activation message goes out, so the handlers of 117 or 118 already
  // find the object active. Objects not marked on-demand are left alone and answer 0.
  set_activation_mode(self, 0);
  return send_message(self, m == 290 ? 117 : 118, a1, a2);
}

// 323: a ring owner activated in its parent's ring.
MsgValue activate_as_window(OBJECT_T* self, int, MsgValue, MsgValue) {
  int id = self->id;
  // 249 marks the object as a ring owner and 307 sets FC_PARENT_RING. Both must precede 117,
  // because activation_ring reads that bit to choose the parent's ring; a parent without a focus
  // node still leaves the focus object's ring.
  send_message(self, 249, mv_int(1), mv_int(0));
  if (alive(self, id)) send_message(self, 307, mv_int(1), mv_int(0));
  return alive(self, id) ? send0(self, 117) : mv_int(0);
}

// 289: the remembered member of that ring owner gets 117.
MsgValue activate_remembered(OBJECT_T*, int, MsgValue a1, MsgValue) {
  OBJECT_T* owner = object_by_id(mv_long(a1));
  // Only ring owners have a remembered member to return to, so any other id answers 0 and sends
  // nothing.
  if (!(owner->flags_b & FB_RING_OWNER)) return mv_int(0);
  OBJECT_T* member = focus_ops.node_link(owner, LINK_REMEMBERED);
  // Nothing remembered, the null object and the DESKTOP all end here without an activation.
  if (!member || member == null_object() || is_desktop(member)) return mv_int(0);
  return send0(member, 117);
}

MsgValue field(OBJECT_T* self, int m, MsgValue, MsgValue) {
  return mv_int(focus_ops.field_move(self, m));
}

// 209/313 forward, 210/314 backward, always from the focus object.
MsgValue focus_order_move(OBJECT_T*, int m, MsgValue, MsgValue) {
  // 313 and 314 differ from 209 and 210 just by this flag, which is passed on to the focus
  // operation.
  int flags = m == 313 || m == 314 ? 1 : 0;
  OBJECT_T* from = focus_object();
  if (m == 209 || m == 313) return mv_int(focus_ops.focus_forward(from, flags));
  return mv_int(focus_ops.focus_backward(from, flags));
}

// Looks up the neighbour and answers its id, 0 for none, without calling the operations that move
// the focus. 333 looks forward, 334 backward, starting from the receiver.
MsgValue focus_order_id(OBJECT_T* self, int m, MsgValue a1, MsgValue) {
  OBJECT_T* o = m == 333 ? focus_ops.next_focus_object(self, mv_long(a1))
                         : focus_ops.previous_focus_object(self, mv_long(a1));
  return mv_int(id_of(o));
}

MsgValue step_in_ring(OBJECT_T*, int m, MsgValue, MsgValue) {
  // 286 passes true and 287 false, and the receiver plays no part.
  focus_ops.focus_step_in_ring(m == 286);
  return mv_int(0);
}

MsgValue ring_neighbour(OBJECT_T* self, int m, MsgValue, MsgValue) {
  // 319 has no test of its own and takes the last branch, so another message mapped to this
  // routine without a new case would answer the last member.
  FOCUS_LINK which = m == 240 ? LINK_PREVIOUS : m == 242 ? LINK_NEXT
                   : m == 301 ? LINK_PARENT_OWNER : m == 302 ? LINK_FIRST_MEMBER
                                                             : LINK_LAST_MEMBER;
  return mv_int(id_of(focus_ops.node_link(self, which)));
}

// 324 answers the owner of the receiver's ring, whereas 288 answers the ring owner held in
// ui_event whoever receives it.
MsgValue ring_owner(OBJECT_T* self, int, MsgValue, MsgValue) {
  return mv_int(id_of(focus_ops.ring_owner_of(self, 1)));
}

MsgValue remembered_member(OBJECT_T* self, int, MsgValue, MsgValue) {
  // A ring owner answers for its own ring, any other object for the ring it belongs to; without an
  // owner the answer is 0.
  OBJECT_T* owner = (self->flags_b & FB_RING_OWNER) ? self : focus_ops.ring_owner_of(self, 1);
  return mv_int(owner ? id_of(focus_ops.node_link(owner, LINK_REMEMBERED)) : 0);
}

MsgValue focus_id(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(id_of(ui_event.focus)); }
MsgValue ring_owner_id(OBJECT_T*, int, MsgValue, MsgValue) {
  return mv_int(id_of(ui_event.ring_owner));
}

MsgValue press_target(OBJECT_T*, int, MsgValue a1, MsgValue) {
  focus_ops.set_press_target(object_by_id(mv_long(a1)));
  return mv_int(0);
}

// 303-306: the recently used ring owners.
MsgValue recent_owners(OBJECT_T*, int m, MsgValue, MsgValue) {
  // 303 and 304 just answer an id. 305 and 306 also activate: 305 rotates the owners first and
  // then takes entry 0, while 306 takes the least recent one with no rotation here.
  if (m == 303) return mv_int(focus_ops.recent_ring_owner(1));
  if (m == 304) return mv_int(focus_ops.least_recent_ring_owner());
  if (m == 305) focus_ops.rotate_ring_owners();
  int id = m == 305 ? focus_ops.recent_ring_owner(0) : focus_ops.least_recent_ring_owner();
  // Goes through 289, so the owner's remembered member receives the activation rather than the
  // owner itself. With id 0 there is nothing to activate.
  if (id) send_message(desktop_object(), 289, mv_int(id), mv_int(0));
  return mv_int(0);
}

// The event loop.

MsgValue end_loop(OBJECT_T*, int, MsgValue, MsgValue) {
  // A counter rather than a flag, so each request to end adds one and several are not merged into
  // one.
  ui_event.exit_counter++;
  return mv_int(1);
}
MsgValue last_key(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(ui_event.last_key); }
// 149: 2 polling, 0 asking the focus object (mode 1), anything else plain.
MsgValue key_read_mode(OBJECT_T*, int, MsgValue a1, MsgValue) {
  int v = mv_long(a1);
  event_ops.set_key_read_mode(v == 2 ? 2 : v == 0 ? 1 : 0);
  return mv_int(0);
}
MsgValue read_key(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(event_ops.read_plain_key()); }
MsgValue type_key(OBJECT_T* self, int, MsgValue a1, MsgValue) {
  return event_ops.dispatch_key(self, mv_long(a1));
}
// 455: a bound key's message, with no arguments, to its target.
MsgValue bound_key(OBJECT_T*, int, MsgValue a1, MsgValue a2) {
  // The message number is the low word of a2; whatever the upper word holds is ignored.
  return send0(object_by_id(mv_long(a1)), mv_lo(a2));
}
MsgValue hit_test(OBJECT_T* self, int, MsgValue a1, MsgValue a2) {
  int column = 0;
  // The answer and the column travel separately: the answer is returned, the column is stored
  // through a1 and is 0 unless the test sets it.
  int answer = event_ops.hit_test(self, mv_long(a2), &column);
  mv_store_word(a1, column);
  return mv_int(answer);
}
MsgValue mouse_position(OBJECT_T*, int, MsgValue, MsgValue) {
  int buttons = 0, x = 0, y = 0;
  mouse_status(&buttons, &x, &y);
  // The row goes in the upper word and the column in the lower: x = 100, y = 45 is row 5, column
  // 12, packed as 0x0005000C.
  return mv_int(int32_t(uint32_t(y / CELL_PIXELS) << 16 | uint32_t(x / CELL_PIXELS)));
}
// 266: a1.lo row, a1.hi on or off, a2 column; the cell is kept on the screen.
MsgValue mouse_cursor(OBJECT_T*, int, MsgValue a1, MsgValue a2) {
  // On a screen whose last row is 24, a request for row 30 becomes 24 and then 192 pixels.
  int row = std::clamp(mv_lo(a1), 0, screen.last_row);
  int col = std::clamp(mv_long(a2), 0, screen.last_col);
  int on = mv_hi(a1) != 0;
  mouse_set_cursor_enabled(on);
  mouse_set_position(col * CELL_PIXELS, row * CELL_PIXELS);
  // Shown after it has been placed, so it appears at the new cell. With a1.hi zero the position is
  // still set but nothing is shown.
  if (on) mouse_show();
  return mv_int(0);
}
// A row with this answer is not the same as no row: without it the message would go to
// delegate_message and could be reported or sent on to the parent or ring owner.
MsgValue ignored(OBJECT_T*, int, MsgValue, MsgValue) { return mv_int(0); }

}  // namespace

// The order of rows does not matter, as RowTable files each one under its message number; the -1
// row must stay last, because reading stops there.
const DEF_ROW_T focus_rows[] = {
    {1, has_node}, {4, screen_presence}, {117, activate}, {118, activate},
    {119, deactivate}, {120, deactivate}, {51, deactivate_unmarked}, {279, join},
    {280, leave}, {281, release}, {296, move_node}, {290, activate_on_demand},
    {291, activate_on_demand}, {323, activate_as_window}, {289, activate_remembered},
    {52, field}, {115, field}, {209, focus_order_move}, {313, focus_order_move},
    {210, focus_order_move}, {314, focus_order_move}, {333, focus_order_id},
    {334, focus_order_id}, {286, step_in_ring}, {287, step_in_ring}, {240, ring_neighbour},
    {242, ring_neighbour}, {301, ring_neighbour}, {302, ring_neighbour}, {319, ring_neighbour},
    {324, ring_owner}, {325, remembered_member}, {113, focus_id}, {288, ring_owner_id},
    {251, press_target}, {303, recent_owners}, {304, recent_owners}, {305, recent_owners},
    {306, recent_owners},
    {-1, nullptr},
};

// Most of these rows are messages the default handler accepts and does nothing with; a class that
// wants one has to answer it before it gets here.
const DEF_ROW_T event_rows[] = {
    {45, end_loop}, {136, last_key}, {149, key_read_mode}, {150, read_key}, {322, type_key},
    {455, bound_key}, {206, hit_test}, {265, mouse_position}, {266, mouse_cursor},
    {213, ignored}, {253, ignored}, {254, ignored}, {255, ignored}, {256, ignored},
    {257, ignored}, {258, ignored}, {259, ignored}, {260, ignored}, {261, ignored},
    {262, ignored}, {263, ignored}, {264, ignored}, {309, ignored}, {328, ignored},
    {459, ignored},
    {-1, nullptr},
};

}  // namespace qx
