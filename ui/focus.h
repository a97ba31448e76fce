// Focus rings: a tree of nodes whose root belongs to the DESKTOP, each node's members forming
// a ring (circular when the ring's owner receives the wrap notice); the focus operations that
// negotiate a change of focus by messages; the ring owners' memory of their last member and
// the list of recently used ring owners.
#pragma once
#include <cstdint>

#include "ui/uiops.h"

namespace qx {

struct OBJECT_T;

// Node flags.
enum : uint8_t {
  FN_LINKED = 0x01,        // linked into its parent's ring
  FN_OWNER_HELD = 0x02,    // the ring's owner held the focus when this node joined
};

struct FOCUS_NODE_T {
  OBJECT_T* owner;
  OBJECT_T* last_member;   // for a ring owner: the member that had the focus when it left
  FOCUS_NODE_T* parent;    // the node of the ring this node is a member of
  FOCUS_NODE_T* first;     // first and last node of this node's own ring
  FOCUS_NODE_T* last;
  FOCUS_NODE_T* previous;  // neighbours in the parent's ring
  FOCUS_NODE_T* next;
  uint8_t flags;
  uint32_t walk_mark;      // the last walk that passed this node
};

// Result codes of the focus operations.
enum : int {
  FOCUS_DONE = 0,
  FOCUS_TAKER_REFUSED = 1,   // the object taking the focus refused (282)
  FOCUS_LOSER_REFUSED = 2,   // the object losing the focus refused (283), or a member kept
                             // its node after being deactivated
  FOCUS_NOT_SHOWN = 3,       // the object refused to be put on the screen (4)
  FOCUS_NOT_ACTIVE = 5,
  FOCUS_NO_NODE = 6,
  FOCUS_NO_RING = 7,         // the ring to join has no node (or is the object's own subtree)
  FOCUS_GROUP_EMPTY = 8,     // no child could join the ring of a new group
};

// The recently used ring owners, least recent first. A 33rd owner drops the least recent.
constexpr int RECENT_RING_OWNERS = 32;
struct FOCUS_STATE_T {
  int16_t recent[RECENT_RING_OWNERS] = {};
  int recent_count = 0;
};
extern FOCUS_STATE_T focus_state;

// ---- nodes and rings (focnode) ----

// A zeroed node for the object when it has none: last member the DESKTOP, parent the ring
// object's node (the DESKTOP's when it has none). Null with error 10 when memory is short.
FOCUS_NODE_T* create_focus_node(OBJECT_T* object, OBJECT_T* ring);
// The DESKTOP's root node (no parent).
void create_root_node(OBJECT_T* desktop);
// Message 279 without the group flag.
int join_ring(OBJECT_T* object, OBJECT_T* ring);
// Message 279 with the group flag: joins, then each live child that is not inactive joins
// the object's ring.
int join_ring_as_group(OBJECT_T* object, OBJECT_T* ring);
// Message 296: the node moves under the ring object's node. A node of the object itself or of
// one of its descendants is refused (7): the tree would loop.
int move_focus_node(OBJECT_T* object, OBJECT_T* ring);
// Message 280: the object leaves its ring: its own members leave first; it is forgotten as
// remembered member, recent ring owner, focus object, ring owner and press target (the
// DESKTOP takes those places); its node is released. The DESKTOP gets a fresh root node.
void leave_ring(OBJECT_T* object);
// The same without the fresh root node (the DESKTOP torn down).
void free_focus_node(OBJECT_T* object);
// Up the parent nodes: the DESKTOP, or with flags bit 1 the first on-demand object, with bit
// 0 the first ring owner. Null for an object without a node.
OBJECT_T* ring_owner_of(OBJECT_T* object, int flags);
// 1 when `ancestor` owns the object's node or one above it.
int node_has_ancestor(OBJECT_T* object, OBJECT_T* ancestor);
// The owner of the remembered member of a ring owner's node, the DESKTOP by default.
OBJECT_T* remembered_member(OBJECT_T* owner);
// The owner of a node next to the object's (uiops' node_link); null when none.
OBJECT_T* focus_node_link(OBJECT_T* object, FOCUS_LINK which);

// Recently used ring owners: moved to the end (appended when absent), removed; the id
// `back` places before the most recent (0 when there is none), the least recent, a rotation.
void note_ring_owner(OBJECT_T* owner);
void forget_ring_owner(OBJECT_T* owner);
int recent_ring_owner(int back);
int least_recent_ring_owner();
void rotate_ring_owners();

// A new walk's mark for the nodes it passes.
uint32_t new_focus_walk();

// ---- activation (focact) ----

int activate_member(OBJECT_T* object, OBJECT_T* ring);  // 117
int activate_group(OBJECT_T* object, OBJECT_T* ring);   // 118, 117 of a group
void enter_ring(OBJECT_T* old_focus, OBJECT_T* new_focus);
int deactivate_member(OBJECT_T* object);                // 119 of a member
// 120, 119 of a group: the focus moves out first, then the members are deactivated (119,
// from the last; one keeping its node answers 2), then the object leaves the screen.
int deactivate_group(OBJECT_T* object);
int release_ring(OBJECT_T* object);                     // 281
void set_press_target(OBJECT_T* object);                // 251

// ---- moves (focmove) ----

OBJECT_T* next_focus_object(OBJECT_T* start, int flags);      // 333
OBJECT_T* previous_focus_object(OBJECT_T* start, int flags);  // 334
// The wrap check of a move off the end of a ring: 309 (1 forward, 0 backward) to the nearest
// object from the focus object upward that receives the notice; 1 when it refused.
int focus_wrap_notice(int forward);
int focus_forward(OBJECT_T* object, int flags);    // 209, 313
int focus_backward(OBJECT_T* object, int flags);   // 210, 314
void focus_step_in_ring(int forward);              // 286, 287
int field_move(OBJECT_T* object, int message);     // 52, 115

}  // namespace qx
