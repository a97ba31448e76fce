// Focus moves: the next and previous object in focus order (a depth-first walk of the node
// tree), the wrap notice at the end of a circular ring, Tab-like moves that retry past
// refusing objects, the step from window to window and the field moves. Every walk ends: a
// node or object met a second time ends it with the start.
#include <bitset>

#include "ui/focus.h"
#include "ui/item.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"

namespace qx {

namespace {

constexpr int MAX_DEPTH = OBJ_LIST_MAX + 2;
constexpr int EDIT_BASE_CLASS = 24;

int ask(OBJECT_T* o, int m, int a1 = 0) { return mv_long(send_message(o, m, mv_int(a1), mv_int(0))); }
bool modal(const OBJECT_T* o) { return o->flags_b & FB_MODAL; }
bool skipped(const OBJECT_T* o) { return o->flags_c & FC_SKIPPED; }
bool last_of_ring(const FOCUS_NODE_T* n) { return n->parent && n->parent->last == n; }
bool first_of_ring(const FOCUS_NODE_T* n) { return n->parent && n->parent->first == n; }

// A node the walk reaches: false when it passed there already (the walk then ends).
bool pass(FOCUS_NODE_T* n, uint32_t mark) {
  if (n->walk_mark == mark) return false;
  n->walk_mark = mark;
  return true;
}

int kind_of(const OBJECT_T* o) {
  const CLASS_T* c = class_record(o->cls);
  return c ? class_kind(*c) : KIND_PLAIN;
}

// Objects a Tab-like move has tried, by id.
using TRIED_T = std::bitset<OBJ_LIST_MAX + 1>;

}  // namespace

int focus_wrap_notice(int forward) {
  OBJECT_T* o = focus_object();
  for (int guard = 0; o && !(o->flags_c & FC_WRAP_NOTICE) && guard < MAX_DEPTH; ++guard)
    o = o->focus_node && o->focus_node->parent ? o->focus_node->parent->owner : nullptr;
  if (!o || !(o->flags_c & FC_WRAP_NOTICE)) o = desktop_object();
  return ask(o, 309, forward ? 1 : 0) != 0;
}

OBJECT_T* next_focus_object(OBJECT_T* start, int flags) {
  uint32_t mark = new_focus_walk();
  if (start->focus_node) start->focus_node->walk_mark = mark;
  OBJECT_T* x = start;
  for (;;) {
    FOCUS_NODE_T* n = x->focus_node;
    FOCUS_NODE_T* to = nullptr;
    if (n && n->first && flags == 0) {
      to = n->first;
    } else {
      if (modal(x)) return start;
      if (n && n->next) {
        if (!(flags & 2) && last_of_ring(n) && focus_wrap_notice(1)) return null_object();
        to = n->next;
        if (to->owner == start && skipped(start)) return start;
      } else {
        FOCUS_NODE_T* p = n ? n->parent : nullptr;
        for (int guard = 0; p && guard < MAX_DEPTH; p = p->parent, ++guard) {
          if (modal(p->owner)) return start;
          if (p->next) break;
        }
        if (!p || !p->next) return start;
        if (!(flags & 2) && last_of_ring(p) && focus_wrap_notice(1)) return null_object();
        to = p->next;
      }
    }
    if (!pass(to, mark)) return start;
    x = to->owner;
    if (!skipped(x)) return x;
  }
}

OBJECT_T* previous_focus_object(OBJECT_T* start, int flags) {
  uint32_t mark = new_focus_walk();
  if (start->focus_node) start->focus_node->walk_mark = mark;
  OBJECT_T* x = start;
  OBJECT_T* group = nullptr;  // a group whose own previous object is being sought
  for (;;) {
    if (modal(x)) return start;
    FOCUS_NODE_T* n = x->focus_node;
    FOCUS_NODE_T* to = nullptr;
    if (!n || !n->previous) {
      FOCUS_NODE_T* p = n ? n->parent : nullptr;
      if (!p) return start;
      if (p->owner->flags_b & FB_FOCUS_GROUP) {
        if (!pass(p, mark)) return start;
        group = x = p->owner;
        continue;
      }
      to = p;
    } else {
      if (!(flags & 2) && first_of_ring(n) && focus_wrap_notice(0)) return null_object();
      to = n->previous;
      for (int guard = 0; flags == 0 && to->last && guard < MAX_DEPTH; ++guard) to = to->last;
    }
    if (!pass(to, mark)) return start;
    x = to->owner;
    if (x == start && skipped(start)) return start;
    if (!skipped(x)) return x == group ? start : x;
  }
}

namespace {

// A Tab-like move: the next (333) or previous (334) object gets 117; a refusal other than 2
// moves on from the refusing object; after a success the new focus object may ask by 328 to
// be passed over. Backwards a move repeated that way ends as soon as it succeeds.
int focus_move(OBJECT_T* object, int flags, bool forward) {
  TRIED_T tried;
  OBJECT_T* from = object;
  int result = FOCUS_DONE;
  bool repeated = false;
  for (int guard = 0; guard < MAX_DEPTH; ++guard) {
    int id = ask(from, forward ? 333 : 334, flags);
    OBJECT_T* to = live_object(id);
    if (!to || to == from || tried[size_t(id)]) return result;
    tried[size_t(id)] = true;
    int r = activation_mode(to) ? FOCUS_TAKER_REFUSED : ask(to, 117);
    if (r == FOCUS_LOSER_REFUSED) return r;
    if (r) {
      result = r;
      from = to;
      repeated = true;
      continue;
    }
    if ((!forward && repeated) || !ask(focus_object(), 328, forward ? 1 : 0)) return FOCUS_DONE;
    from = focus_object();
    repeated = true;
  }
  return result;
}

}  // namespace

int focus_forward(OBJECT_T* object, int flags) { return focus_move(object, flags, true); }

int focus_backward(OBJECT_T* object, int flags) {
  if (modal(object)) return FOCUS_LOSER_REFUSED;
  return focus_move(object, flags, false);
}

void focus_step_in_ring(int forward) {
  OBJECT_T* f = focus_object();
  if (modal(f) || !f->focus_node) return;
  FOCUS_NODE_T* ring = f->focus_node->parent;
  if (!ring || ring == desktop_object()->focus_node) return;
  for (int level = 0; ring && level < MAX_DEPTH; ++level) {
    uint32_t mark = new_focus_walk();
    ring->walk_mark = mark;
    for (FOCUS_NODE_T* s = forward ? ring->next : ring->previous; s && pass(s, mark);
         s = forward ? s->next : s->previous) {
      OBJECT_T* o = s->owner;
      if (skipped(o) || activation_mode(o) != 0) continue;
      if (!is_desktop(o)) ask(o, 117);
      return;
    }
    if (modal(ring->owner)) return;
    ring = ring->parent;
  }
}

int field_move(OBJECT_T* object, int message) {
  bool forward = message == 52;
  OBJECT_T* f = focus_object();
  if (f->flags_b & FB_ITEMS_AS_FIELDS) {
    int current = ask(f, 13), count = ask(f, 21);
    int item = current + (forward ? 1 : -1);
    if (item >= 0 && item < count) {
      ask(f, 14, item);
      return FOCUS_DONE;
    }
  }
  int result = ask(object, forward ? 209 : 210);
  OBJECT_T* now = focus_object();
  const CLASS_T* c = class_record(now->cls);
  if ((c && c->base == EDIT_BASE_CLASS) || kind_of(now) == KIND_EDIT ||
      !(now->flags_b & FB_ITEMS_AS_FIELDS))
    return result;
  MENU_OBJECT_T* menu = menu_of(now);
  if (forward && now != f && menu && (menu->menu_flags & MF_BACK_TO_TOP)) return result;
  ask(now, 328, forward ? 1 : 0);
  return result;
}

}  // namespace qx
