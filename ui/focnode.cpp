// Focus-ring nodes: creation, joining and moving, leaving, the walks up the node tree, and the
// list of recently used ring owners. No focus state is left pointing at a released node or
// at an object that left its ring.
#include <cstring>

#include "lib/memalloc.h"
#include "ui/children.h"
#include "ui/focus.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"

namespace qx {

// Keeps the tree of focus nodes, in which the members of a ring hang as a linked list below the
// node of the ring's owner and the DESKTOP's node is the root. A node is first created with only
// its parent set, then linked when its object agrees to be shown, and on release it takes its
// members with it. Messages sent on the way may destroy objects, so ids are saved before them and
// checked after. The recently used ring owners are kept apart, as ids, oldest first.
FOCUS_STATE_T focus_state;

namespace {

// Walks up the node tree never take more steps than there can be objects.
constexpr int MAX_DEPTH = OBJ_LIST_MAX + 2;

MsgValue send1(OBJECT_T* o, int m, int a1) { return send_message(o, m, mv_int(a1), mv_int(0)); }
bool alive(const OBJECT_T* o, int id) { return o && live_object(id) == o; }
bool circular(const FOCUS_NODE_T* ring) { return ring->owner->flags_c & FC_WRAP_NOTICE; }

// Appends the node to the ring, which becomes circular or open by its owner's flag.
void link_into(FOCUS_NODE_T* n, FOCUS_NODE_T* ring) {
  n->parent = ring;
  // A sole member of a circular ring is its own neighbour on both sides; in an open ring both
  // links are null.
  if (!ring->last || !ring->first) {
    ring->first = ring->last = n;
    n->previous = n->next = circular(ring) ? n : nullptr;
  } else {
    FOCUS_NODE_T* first = ring->first;
    // With A and B in a circular ring, adding C gives B-C, C-A and A's previous C; in an open ring
    // the two outer links are null instead.
    ring->last->next = n;
    n->previous = ring->last;
    n->next = circular(ring) ? first : nullptr;
    first->previous = circular(ring) ? n : nullptr;
    ring->last = n;
  }
  n->flags |= FN_LINKED;
}

void unlink_node(FOCUS_NODE_T* n) {
  FOCUS_NODE_T* ring = n->parent;
  if ((n->flags & FN_LINKED) && ring) {
    // A link to itself counts as no neighbour, so removing a sole member empties the ring. Taking
    // B out of a circular ring of A and B leaves A linked to itself.
    FOCUS_NODE_T* prev = n->previous == n ? nullptr : n->previous;
    FOCUS_NODE_T* next = n->next == n ? nullptr : n->next;
    if (prev) prev->next = next;
    if (next) next->previous = prev;
    if (ring->first == n) ring->first = next;
    if (ring->last == n) ring->last = prev;
    if (!ring->first) ring->first = ring->last;
    if (!ring->last) ring->last = ring->first;
    if (ring->last_member == n->owner) ring->last_member = desktop_object();
  }
  n->previous = n->next = nullptr;
  n->flags &= uint8_t(~FN_LINKED);
}

// The object stops being remembered by any ring owner and gives its places in the focus
// state to the DESKTOP.
void forget_object(OBJECT_T* o) {
  OBJECT_T* desk = desktop_object();
  // Any ring owner may remember the object, not just its parent, so all ids in use are searched.
  for (int id = 1; id <= obj_list.highest; ++id) {
    OBJECT_T* p = live_object(id);
    if (p && p->focus_node && p->focus_node->last_member == o) p->focus_node->last_member = desk;
  }
  forget_ring_owner(o);
  if (ui_event.focus == o) ui_event.focus = desk;
  if (ui_event.ring_owner == o) ui_event.ring_owner = desk;
  if (ui_event.press_target == o) ui_event.press_target = desk;
}

// Releases the object's node and, depth first, those of its members. The object is forgotten even
// when it has no node. Only leave_ring asks for a fresh root, so free_focus_node on the DESKTOP
// creates none.
void drop_node(OBJECT_T* o, bool fresh_root) {
  forget_object(o);
  FOCUS_NODE_T* n = o->focus_node;
  if (!n) return;
  for (int guard = 0; n->first && guard < MAX_DEPTH; ++guard) {
    FOCUS_NODE_T* m = n->first;
    if (m->owner && m->owner->focus_node == m) {
      // The recursive call unlinks the member, which moves n->first on to the next one.
      drop_node(m->owner, false);
    } else {  // a node its owner no longer knows
      unlink_node(m);
      mem_free(&m);
    }
  }
  // Must come before the parent is cleared, since unlink_node finds the ring through it.
  unlink_node(n);
  n->parent = nullptr;
  mem_free(&o->focus_node);
  if (fresh_root && is_desktop(o)) create_root_node(o);
}

}  // namespace

// A walk stamps its number on the nodes it passes, so meeting that number again means it has come
// round, and old marks never need clearing.
uint32_t new_focus_walk() {
  static uint32_t walks = 0;
  if (++walks == 0) ++walks;  // 0 marks a node no walk passed
  return walks;
}

// An existing node is returned as it is, whatever ring is passed. A new one gets its parent but is
// not in the ring's list until join_ring links it, so walks upwards already work while the object
// is being asked. Null means no memory.
FOCUS_NODE_T* create_focus_node(OBJECT_T* object, OBJECT_T* ring) {
  if (object->focus_node) return object->focus_node;
  FOCUS_NODE_T* n = nullptr;
  if (!mem_alloc(&n, sizeof *n)) return nullptr;
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  n->owner = object;
  n->last_member = desktop_object();
  n->parent = ring && ring->focus_node ? ring->focus_node : desktop_object()->focus_node;
  object->focus_node = n;
  return n;
}

// The root's parent stays null, which is what ends the walks upwards.
void create_root_node(OBJECT_T* desktop) {
  if (desktop->focus_node) return;
  FOCUS_NODE_T* n = nullptr;
  if (!mem_alloc(&n, sizeof *n)) return;
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  n->owner = desktop;
  n->last_member = desktop;
  desktop->focus_node = n;
}

int join_ring(OBJECT_T* object, OBJECT_T* ring) {
  if (!ring || !ring->focus_node) return FOCUS_NO_RING;
  if (activation_mode(object) == 3) return FOCUS_NOT_ACTIVE;
  bool fresh = !object->focus_node;
  FOCUS_NODE_T* n = create_focus_node(object, ring);
  if (!n) return FOCUS_NO_NODE;
  // An object already in another ring is asked by 296 to change over; its answer is not looked at.
  if (n->flags & FN_LINKED) {
    if (n->parent != ring->focus_node) send1(object, 296, ring->id);
    send1(focus_object(), 214, 0);
    return FOCUS_DONE;
  }
  int id = object->id, ring_id = ring->id;
  // A nonzero answer is a refusal to be shown. Only a node made by this call is released then; an
  // earlier one stays.
  if (mv_long(send1(object, 4, 1))) {
    if (fresh && alive(object, id)) free_focus_node(object);
    return FOCUS_NOT_SHOWN;
  }
  if (!alive(object, id) || !alive(ring, ring_id) || !object->focus_node || !ring->focus_node)
    return FOCUS_NOT_SHOWN;
  // Read again, because the object may have been given a different node during the message.
  n = object->focus_node;
  link_into(n, ring->focus_node);
  // Records whether the ring's owner held the focus at this moment; replacement_for then returns
  // the focus to that owner instead of to the previous neighbour.
  n->flags = uint8_t(FN_LINKED | (ring == ui_event.focus ? FN_OWNER_HELD : 0));
  return FOCUS_DONE;
}

// The object joins first, then its children are asked by 279 to join the object's own ring. At
// least one must end up with a node and activation mode 0; otherwise the answer is
// FOCUS_GROUP_EMPTY, and the object stays in the ring without being marked as a group.
int join_ring_as_group(OBJECT_T* object, OBJECT_T* ring) {
  if (activation_mode(object) == 3) return FOCUS_NOT_ACTIVE;
  int r = join_ring(object, ring);
  if (r) return r;
  int id = object->id;
  bool joined = false;
  int cursor = 1;
  for (int guard = 0; guard < MAX_DEPTH; ++guard) {
    OBJECT_T* child = next_child_object(object, &cursor);
    if (!child || child == null_object() || is_desktop(child)) break;
    if (activation_mode(child) == 3) continue;
    int child_id = child->id;
    int answer = mv_long(send1(child, 279, id));
    if (!alive(object, id)) return FOCUS_DONE;
    if (answer == 0 && alive(child, child_id) && child->focus_node && activation_mode(child) == 0)
      joined = true;
  }
  if (!joined) return FOCUS_GROUP_EMPTY;
  object->flags_b |= FB_FOCUS_GROUP;
  return FOCUS_DONE;
}

int move_focus_node(OBJECT_T* object, OBJECT_T* ring) {
  if (!ring || !ring->focus_node) return FOCUS_NO_RING;
  if (FOCUS_NODE_T* n = object->focus_node) {
    // Hanging a node below itself or one of its own members would close the parent chain into a
    // cycle.
    if (ring == object || node_has_ancestor(ring, object)) return FOCUS_NO_RING;
    // Unlinking clears FN_LINKED, so join_ring does not take its early way out and appends the
    // node at the end of the new ring.
    unlink_node(n);
    n->parent = ring->focus_node;
  }
  return join_ring(object, ring);
}

void leave_ring(OBJECT_T* object) { drop_node(object, true); }

void free_focus_node(OBJECT_T* object) { drop_node(object, false); }

// Bit 2 looks for an on-demand owner, bit 1 for a ring owner; with 3 the nearest of either kind
// wins. The search starts at the parent, so the object itself is never the answer.
OBJECT_T* ring_owner_of(OBJECT_T* object, int flags) {
  if (!object || !object->focus_node) return nullptr;
  FOCUS_NODE_T* p = object->focus_node->parent;
  for (int guard = 0; p && guard < MAX_DEPTH; p = p->parent, ++guard) {
    OBJECT_T* w = p->owner;
    if ((flags & 2) && (w->flags_b & FB_ON_DEMAND)) return w;
    if ((flags & 1) && (w->flags_b & FB_RING_OWNER)) return w;
  }
  return desktop_object();
}

// An object is not its own ancestor here; callers that want it included compare it separately.
int node_has_ancestor(OBJECT_T* object, OBJECT_T* ancestor) {
  if (!object || !object->focus_node) return 0;
  FOCUS_NODE_T* p = object->focus_node->parent;
  for (int guard = 0; p && guard < MAX_DEPTH; p = p->parent, ++guard)
    if (p->owner == ancestor) return 1;
  return 0;
}

OBJECT_T* remembered_member(OBJECT_T* owner) {
  if (owner && owner->focus_node && owner->focus_node->last_member)
    return owner->focus_node->last_member;
  return desktop_object();
}

// In a circular ring with one member, previous and next both give the object itself.
OBJECT_T* focus_node_link(OBJECT_T* object, FOCUS_LINK which) {
  FOCUS_NODE_T* n = object ? object->focus_node : nullptr;
  if (!n) return nullptr;
  FOCUS_NODE_T* to = nullptr;
  switch (which) {
    case LINK_PREVIOUS: to = n->previous; break;
    case LINK_NEXT: to = n->next; break;
    case LINK_PARENT_OWNER: to = n->parent; break;
    case LINK_FIRST_MEMBER: to = n->first; break;
    case LINK_LAST_MEMBER: to = n->last; break;
    case LINK_REMEMBERED: return n->last_member;
  }
  return to ? to->owner : nullptr;
}

// Removing the owner first keeps each id in the list once: 3, 5, 7 becomes 3, 7, 5 when 5 is
// noted. A full list loses its oldest entry.
void note_ring_owner(OBJECT_T* owner) {
  forget_ring_owner(owner);
  FOCUS_STATE_T& s = focus_state;
  if (s.recent_count == RECENT_RING_OWNERS) {
    std::memmove(s.recent, s.recent + 1, (RECENT_RING_OWNERS - 1) * sizeof s.recent[0]);
    --s.recent_count;
  }
  s.recent[s.recent_count++] = owner->id;
}

void forget_ring_owner(OBJECT_T* owner) {
  FOCUS_STATE_T& s = focus_state;
  for (int i = 0; i < s.recent_count; ++i) {
    if (s.recent[i] != owner->id) continue;
    std::memmove(s.recent + i, s.recent + i + 1, size_t(s.recent_count - i - 1) * sizeof s.recent[0]);
    --s.recent_count;
    return;
  }
}

// Counts back from the newest, which is 0: in 3, 7, 5 a back of 1 gives 7. Outside the list the
// answer is 0.
int recent_ring_owner(int back) {
  const FOCUS_STATE_T& s = focus_state;
  return back >= 0 && s.recent_count > back ? s.recent[s.recent_count - 1 - back] : 0;
}

int least_recent_ring_owner() { return focus_state.recent_count ? focus_state.recent[0] : 0; }

// The newest becomes the oldest, 3, 7, 5 turning into 5, 3, 7, so repeated calls bring each owner
// to the end in turn.
void rotate_ring_owners() {
  FOCUS_STATE_T& s = focus_state;
  if (s.recent_count < 2) return;
  int16_t most = s.recent[s.recent_count - 1];
  std::memmove(s.recent + 1, s.recent, size_t(s.recent_count - 1) * sizeof s.recent[0]);
  s.recent[0] = most;
}

}  // namespace qx
