// Broadcasts: BROADCAST_HANDLER's fan-out of every message to the objects an ATOM array
// names, and the broadcast sends over an object's children or its focus ring. The receivers
// are always taken before anything is sent, so a receiver that changes or destroys the group
// never makes the walk read what it freed.
#include "ui/bcast.h"

#include "lib/memalloc.h"
#include "ui/atomic.h"
#include "ui/children.h"
#include "ui/focus.h"
#include "ui/handlers.h"
#include "ui/msgdesc.h"
#include "ui/object.h"
#include "ui/ui_send.h"

namespace qx {

namespace {

constexpr uint8_t SWITCH_ON = 1 << 3;  // flags A bits 3-4 hold the broadcast switch

bool switched_on(const OBJECT_T* o) { return (o->flags_a & FA_POSITION) != 0; }

// One send with the receiver's delegation mode at 1 for its duration; the mode comes back
// unless the message destroyed the receiver.
MsgValue send_ignoring(OBJECT_T* r, int message, MsgValue a1, MsgValue a2, bool list_mode) {
  int id = r->id;
  uint8_t mode = r->flags_a & FA_DELEGATION;
  r->flags_a = uint8_t((r->flags_a & ~FA_DELEGATION) | DELEGATE_IGNORE);
  if (list_mode) dispatch.arg_list_mode = 1;
  MsgValue answer = send_message(r, message, a1, a2);
  if (live_object(id) == r) r->flags_a = uint8_t((r->flags_a & ~FA_DELEGATION) | mode);
  return answer;
}

// What a broadcast does with one answer: 1 when it ends the broadcast.
bool ends_broadcast(MsgValue answer, int flags) {
  return mv_long(answer) != 0 && !(flags & BC_GO_ON);
}

using WALK = MsgValue (*)(OBJECT_T*, int, MsgValue, MsgValue, int);

// The part every broadcast shares: the recursion before, the send, the recursion after.
MsgValue broadcast_one(OBJECT_T* r, int message, MsgValue a1, MsgValue a2, int flags,
                       bool list_mode, WALK walk) {
  int id = r->id;
  if (flags & BC_RECURSE_BEFORE) {
    MsgValue inner = walk(r, message, a1, a2, flags);
    if (ends_broadcast(inner, flags)) return inner;
    if (live_object(id) != r) return mv_int(0);
  }
  MsgValue answer = send_ignoring(r, message, a1, a2, list_mode);
  if (ends_broadcast(answer, flags)) return answer;
  if ((flags & BC_RECURSE_AFTER) && mv_long(answer) == 0 && live_object(id) == r) {
    MsgValue inner = walk(r, message, a1, a2, flags);
    if (ends_broadcast(inner, flags)) return inner;
  }
  return mv_int(0);
}

// The ids of the members of the object's ring, first to last; null (count 0) when it has no
// members or memory is short.
int16_t* ring_members(OBJECT_T* o, int* count) {
  *count = 0;
  FOCUS_NODE_T* node = o->focus_node;
  if (!node || !node->first) return nullptr;
  int n = 0;
  for (FOCUS_NODE_T* m = node->first; m && n < OBJ_LIST_MAX; m = m->next) {
    ++n;
    if (m == node->last || m->next == node->first) break;
  }
  int16_t* ids = nullptr;
  if (!mem_alloc(&ids, size_t(n) * sizeof *ids)) return nullptr;
  FOCUS_NODE_T* m = node->first;
  for (int k = 0; k < n; ++k, m = m->next) ids[k] = m->owner ? m->owner->id : 0;
  *count = n;
  return ids;
}

// The ATOM's integer elements taken before the fan-out; null (count 0) when there are none
// or memory is short.
int32_t* element_ids(ATOM_T* a, int* count) {
  *count = 0;
  int n = 0;
  for (int k = 0; k < a->count; ++k) n += a->data_ptr[k].type == VT_INTEGER;
  int32_t* ids = nullptr;
  if (n == 0 || !mem_alloc(&ids, size_t(n) * sizeof *ids)) return nullptr;
  for (int k = 0, j = 0; k < a->count; ++k)
    if (a->data_ptr[k].type == VT_INTEGER) ids[j++] = a->data_ptr[k].value;
  *count = n;
  return ids;
}

// BROADCAST_HANDLER's fan-out: the message with its arguments to every object an integer
// element names, in element order. A message above the described ones that came from an
// argument list carries the list itself and goes on in the argument-list mode.
MsgValue fan_out(ATOM_T* a, int message, MsgValue a1, MsgValue a2) {
  bool list_mode = (message < 0 || message > LAST_BUILTIN_MESSAGE) && dispatch.handler_list >= 0;
  int n = 0;
  int32_t* ids = element_ids(a, &n);
  for (int k = 0; k < n; ++k) {
    OBJECT_T* r = object_by_id(ids[k]);
    if (r == null_object()) continue;
    send_ignoring(r, message, a1, a2, list_mode);
  }
  mem_free(&ids);
  return mv_int(0);
}

}  // namespace

MsgValue broadcast_to_children(OBJECT_T* o, int message, MsgValue a1, MsgValue a2, int flags) {
  bool list_mode = dispatch.arg_list_mode;
  int id = o->id;
  for (int s = 1; live_object(id) == o && o->children && s <= o->children->highest; ++s) {
    int child_id = o->children->entries()[s - 1].id;
    OBJECT_T* child = child_id > 0 ? live_object(child_id) : nullptr;
    if (!child || child->parent != o) continue;
    MsgValue answer = broadcast_one(child, message, a1, a2, flags, list_mode, broadcast_to_children);
    if (ends_broadcast(answer, flags)) {
      dispatch.arg_list_mode = list_mode;
      return answer;
    }
  }
  dispatch.arg_list_mode = list_mode;
  return mv_int(0);
}

MsgValue broadcast_to_ring(OBJECT_T* o, int message, MsgValue a1, MsgValue a2, int flags) {
  bool list_mode = dispatch.arg_list_mode;
  int n = 0;
  int16_t* ids = ring_members(o, &n);
  FOCUS_NODE_T* ring = o->focus_node;
  int id = o->id;
  MsgValue result = mv_int(0);
  for (int k = 0; k < n && live_object(id) == o && o->focus_node == ring; ++k) {
    OBJECT_T* member = live_object(ids[k]);
    if (!member || !member->focus_node || member->focus_node->parent != ring ||
        !(member->focus_node->flags & FN_LINKED))
      continue;
    MsgValue answer = broadcast_one(member, message, a1, a2, flags, list_mode, broadcast_to_ring);
    if (ends_broadcast(answer, flags)) {
      result = answer;
      break;
    }
  }
  mem_free(&ids);
  dispatch.arg_list_mode = list_mode;
  return result;
}

MsgValue BROADCAST_HANDLER(OBJECT_T* o, int m, MsgValue a1, MsgValue a2) {
  ATOM_T* a = atom_of(o);
  if (!a) return default_message_handler(o, m, a1, a2);
  switch (m) {
    case 275:
      o->flags_a = uint8_t((o->flags_a & ~FA_POSITION) | (mv_long(a1) ? SWITCH_ON : 0));
      return mv_int(0);
    case 276:
      return mv_int(switched_on(o) ? 1 : 0);
    case 204:
      o->flags_a &= uint8_t(~FA_POSITION);
      return ATOM_HANDLER(o, m, a1, a2);
    default:
      if (switched_on(o)) return fan_out(a, m, a1, a2);
      return ATOM_HANDLER(o, m, a1, a2);
  }
}

}  // namespace qx
