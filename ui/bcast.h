// Broadcasts: one message sent to a group of objects. BROADCAST_HANDLER makes an ATOM array
// of object ids into a fan-out; the broadcast sends reach all children of an object or all
// members of its focus ring (the send command's broadcast modifier and the desktop's
// teardown).
#pragma once
#include "ui/msgval.h"

namespace qx {

struct OBJECT_T;

// Broadcast flags.
enum : int {
  BC_RECURSE_AFTER = 0x01,   // into a receiver's own children or members after it answered 0
  BC_RECURSE_BEFORE = 0x02,  // into them before it is sent the message (deepest first)
  BC_GO_ON = 0x04,           // go on after a non-zero answer
};

// Sends the message to every live child of the object in slot order (the child table read
// again at each slot, since receivers may destroy children). Each receiver's delegation mode
// is 1 (ignore) for the duration and restored afterwards while it still exists; the
// argument-list mode is put back as it was at the call before each send. Answers 0, or the
// first non-zero answer that ends the broadcast (without BC_GO_ON).
MsgValue broadcast_to_children(OBJECT_T* object, int message, MsgValue a1, MsgValue a2, int flags);

// The same over the members of the object's focus ring, from its first member to its last;
// the recursion goes into each receiver's own ring. The members are taken before the walk: a
// member that no longer exists or has left the ring when its turn comes is passed over.
MsgValue broadcast_to_ring(OBJECT_T* object, int message, MsgValue a1, MsgValue a2, int flags);

}  // namespace qx
