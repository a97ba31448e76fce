// Activation and deactivation: the negotiated change of focus (the losing object asked by
// 283, the taking one by 282), the walk between rings that tells every ring owner on the way,
// releasing a ring, and the mouse-press target. Screen updates are held for each change, so
// the windows raised on the way are painted once. Any message may destroy an object: each
// is touched afterwards only while it is still the same live object.
#include "lib/textwin.h"
#include "ui/focus.h"
#include "ui/object.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"

namespace qx {

namespace {

constexpr int MAX_DEPTH = OBJ_LIST_MAX + 2;

struct HOLD_T {
  HOLD_T() { hold_screen_updates(1); }
  ~HOLD_T() { hold_screen_updates(0); }
};

// An object together with its id: ok() while it is still the live object of that id.
struct LIVE_T {
  OBJECT_T* o;
  int id;
  explicit LIVE_T(OBJECT_T* x) : o(x), id(x ? x->id : 0) {}
  bool ok() const { return o && live_object(id) == o; }
};

int id_of(const OBJECT_T* o) { return o && o != null_object() ? o->id : 0; }
int ask(OBJECT_T* o, int m, int a1 = 0) { return mv_long(send_message(o, m, mv_int(a1), mv_int(0))); }
bool holds_focus(OBJECT_T* o) {
  OBJECT_T* f = ui_event.focus;
  return f && (f == o || node_has_ancestor(f, o));
}
bool is_ring_owner(const OBJECT_T* o) { return o->flags_b & FB_RING_OWNER; }

OBJECT_T* parent_owner(const OBJECT_T* o) {
  FOCUS_NODE_T* n = o->focus_node;
  return n && n->parent ? n->parent->owner : desktop_object();
}

// The nearest ring owner above the object, the DESKTOP when there is none.
OBJECT_T* ring_owner_above(OBJECT_T* o) {
  FOCUS_NODE_T* p = o->focus_node ? o->focus_node->parent : nullptr;
  for (int guard = 0; p && guard < MAX_DEPTH; p = p->parent, ++guard)
    if (is_ring_owner(p->owner)) return p->owner;
  return desktop_object();
}

// The object that takes the focus from an object that gives it up: the owner of its ring
// when it joined while that owner held the focus or has no usable previous neighbour, else
// that neighbour.
OBJECT_T* replacement_for(OBJECT_T* o) {
  FOCUS_NODE_T* n = o->focus_node;
  FOCUS_NODE_T* prev = n ? n->previous : nullptr;
  if (!n || (n->flags & FN_OWNER_HELD) || !prev || prev == n || activation_mode(prev->owner) != 0)
    return parent_owner(o);
  return prev->owner;
}

// The i-th ancestor of the object in the node tree (0 = itself), null past the root.
OBJECT_T* ancestor(OBJECT_T* o, int i) {
  if (i == 0) return o;
  FOCUS_NODE_T* n = o->focus_node;
  for (; n && i > 0; --i) n = n->parent;
  return n ? n->owner : nullptr;
}

// The focus moves away from an object inside which it lies; 0 when done (or not needed),
// else the refusal of the replacement.
int move_focus_out_of(OBJECT_T* o) {
  if (!holds_focus(o)) return FOCUS_DONE;
  OBJECT_T* replacement = replacement_for(o);
  if (is_desktop(replacement) || replacement == null_object()) {
    ui_event.focus = ui_event.ring_owner = desktop_object();
    return FOCUS_DONE;
  }
  return ask(replacement, 117);
}

// The object leaves the screen and its ring; 4 when it refuses to go.
int take_off_screen(OBJECT_T* o) {
  LIVE_T self(o);
  int r = ask(o, 4, 0);
  if (r || !self.ok()) return r;
  ask(o, 280);
  return FOCUS_DONE;
}

// Each member of the object's ring gets 119, from the last; 2 when one keeps its node.
int deactivate_members(OBJECT_T* o) {
  LIVE_T self(o);
  for (int guard = 0; guard < MAX_DEPTH; ++guard) {
    if (!self.ok() || !o->focus_node || !o->focus_node->last) return FOCUS_DONE;
    LIVE_T member(o->focus_node->last->owner);
    ask(member.o, 119);
    if (member.ok() && member.o->focus_node) return FOCUS_LOSER_REFUSED;
  }
  return FOCUS_LOSER_REFUSED;
}

}  // namespace

void enter_ring(OBJECT_T* old_focus, OBJECT_T* new_focus) {
  HOLD_T hold;
  LIVE_T target(new_focus);
  OBJECT_T* desk = desktop_object();
  OBJECT_T* candidate = is_desktop(new_focus) ? desk : ui_event.ring_owner;
  if (!is_desktop(new_focus)) {
    // Up from the old focus to the joining point, telling the ring owners it leaves.
    OBJECT_T* p = old_focus;
    for (int guard = 0; p && guard < MAX_DEPTH; ++guard) {
      if (p == new_focus || node_has_ancestor(new_focus, p)) break;
      if (is_ring_owner(p)) {
        LIVE_T owner(p);
        ask(p, 285, target.id);
        if (!owner.ok() || !p->focus_node || !target.ok()) return;
        candidate = ring_owner_above(p);
      }
      p = p->focus_node && p->focus_node->parent ? p->focus_node->parent->owner : nullptr;
    }
    OBJECT_T* joining = p ? p : desk;
    int remembered = id_of(remembered_member(joining));
    // Down from below the joining point to the new focus, top first.
    int depth = 0;
    for (OBJECT_T* a = new_focus; a && a != joining && depth < MAX_DEPTH; a = ancestor(a, 1)) ++depth;
    for (int i = depth - 1; i >= 0 && target.ok(); --i) {
      OBJECT_T* x = ancestor(new_focus, i);
      if (!x) continue;
      LIVE_T step(x);
      if (is_ring_owner(x)) {
        ask(x, 284, remembered);
        if (step.ok()) candidate = x;
      }
      if (step.ok()) ask(x, 214, 0);
    }
  }
  if (candidate && candidate != ui_event.ring_owner && candidate != null_object()) {
    if (ui_event.ring_owner && ui_event.ring_owner->focus_node)
      ui_event.ring_owner->focus_node->last_member = ui_event.focus;
    ui_event.ring_owner = candidate;
    ui_event.focus = ui_event.press_target = remembered_member(candidate);
    note_ring_owner(candidate);
  }
}

int activate_member(OBJECT_T* object, OBJECT_T* ring) {
  if (object == ui_event.focus) return FOCUS_DONE;
  if (activation_mode(object) != 0) return FOCUS_NOT_ACTIVE;
  bool had_node = object->focus_node != nullptr;
  if (!create_focus_node(object, ring)) return FOCUS_NO_NODE;
  HOLD_T hold;
  LIVE_T self(object), before(ui_event.focus), ring_ref(ring);
  auto undo_walk = [&] {
    if (self.ok() && before.ok()) enter_ring(object, before.o);
  };
  enter_ring(ui_event.focus, object);
  if (!self.ok()) return FOCUS_LOSER_REFUSED;
  if (ui_event.focus == object) return FOCUS_DONE;
  // 2. The consent of the object that loses the focus.
  if (is_desktop(ui_event.focus)) {
    ui_event.focus = ui_event.press_target = before.ok() ? before.o : desktop_object();
  } else if (ask(ui_event.focus, 283, self.id)) {
    if (had_node) undo_walk();
    else if (self.ok()) free_focus_node(object);
    return FOCUS_LOSER_REFUSED;
  }
  if (!self.ok()) return FOCUS_LOSER_REFUSED;
  // 3. On the screen: raised, or joined to the ring.
  if (had_node) {
    ask(object, 214, 0);
  } else if (int r = ask(object, 279, ring_ref.ok() ? ring_ref.id : 0)) {
    undo_walk();
    if (self.ok()) free_focus_node(object);
    return r;
  }
  if (!self.ok()) return FOCUS_LOSER_REFUSED;
  // 4. The consent of the object that takes it.
  if (ask(object, 282)) {
    undo_walk();
    return FOCUS_TAKER_REFUSED;
  }
  if (!self.ok()) return FOCUS_LOSER_REFUSED;
  ui_event.press_target = object;
  if (ui_event.ring_owner && ui_event.ring_owner->focus_node)
    ui_event.ring_owner->focus_node->last_member = object;
  ui_event.focus = object;
  return FOCUS_DONE;
}

int activate_group(OBJECT_T* object, OBJECT_T* ring) {
  if (activation_mode(object) != 0) return FOCUS_NOT_ACTIVE;
  object->flags_b |= FB_FOCUS_GROUP;
  LIVE_T self(object);
  int ring_id = ring && ring != null_object() ? ring->id : 0;
  if (object->focus_node) {
    ask(object, 214, 0);
  } else if (int r = ask(object, 279, ring_id)) {
    return r;
  }
  if (!self.ok()) return FOCUS_LOSER_REFUSED;
  FOCUS_NODE_T* n = object->focus_node;
  if (!n || !n->first) {
    object->flags_b &= uint8_t(~FB_FOCUS_GROUP);
    return activate_member(object, ring);
  }
  uint32_t mark = new_focus_walk();
  for (FOCUS_NODE_T* m = n->first; m && m->walk_mark != mark; m = m->next) {
    m->walk_mark = mark;
    if (activation_mode(m->owner) == 0) return ask(m->owner, 117);
  }
  return FOCUS_NOT_ACTIVE;
}

int deactivate_member(OBJECT_T* object) {
  LIVE_T self(object);
  if (int r = move_focus_out_of(object)) return r;
  return self.ok() ? take_off_screen(object) : FOCUS_DONE;
}

int deactivate_group(OBJECT_T* object) {
  LIVE_T self(object);
  if (int r = move_focus_out_of(object)) return r;
  if (!self.ok()) return FOCUS_DONE;
  if (int r = deactivate_members(object)) return r;
  return self.ok() ? take_off_screen(object) : FOCUS_DONE;
}

int release_ring(OBJECT_T* object) {
  LIVE_T self(object);
  if (int r = deactivate_members(object)) return r;
  if (!self.ok()) return FOCUS_DONE;
  if (holds_focus(object)) {
    HOLD_T hold;
    LIVE_T replacement(replacement_for(object));
    if (ask(ui_event.focus, 283, replacement.id)) return FOCUS_LOSER_REFUSED;
    if (!replacement.ok()) return FOCUS_LOSER_REFUSED;
    enter_ring(ui_event.focus, replacement.o);
    if (!replacement.ok()) return FOCUS_LOSER_REFUSED;
    if (replacement.o != ui_event.focus && ask(replacement.o, 282)) return FOCUS_TAKER_REFUSED;
    if (!replacement.ok()) return FOCUS_LOSER_REFUSED;
    ui_event.press_target = replacement.o;
    if (ui_event.ring_owner && ui_event.ring_owner->focus_node)
      ui_event.ring_owner->focus_node->last_member = replacement.o;
    ui_event.focus = replacement.o;
    if (replacement.o->flags_b & FB_FOCUS_GROUP) ask(replacement.o, 118);
  }
  if (self.ok()) ask(object, 280);
  return FOCUS_DONE;
}

void set_press_target(OBJECT_T* object) {
  if (!object || object == null_object()) return;
  LIVE_T self(object);
  if (object->focus_node && object != ui_event.focus && activation_mode(object) != 2)
    ask(object, 117);
  if (!self.ok()) return;
  ui_event.press_target = activation_mode(object) == 2 ? object : ui_event.focus;
}

}  // namespace qx
