// Focus rings as a model: joins and refusals, the negotiated activation, Tab and Shift+Tab
// through rings and windows with the wrap notice, ring owners remembering their member
// across windows, the recently used list at 33 owners, groups, modal objects, releasing a
// ring, destroyed owners and members (run under ASan), a circular ring whose members are all
// skipped, and 296 onto a descendant.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/fakeinterp.h"
#include "ui/focus.h"
#include "ui/object.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"

namespace qx::test {
namespace {

int ask(OBJECT_T* o, int m, int a1 = 0) { return mv_long(send_message(o, m, mv_int(a1), mv_int(0))); }
OBJECT_T* link(OBJECT_T* o, FOCUS_LINK which) { return focus_node_link(o, which); }

struct FocusTest : UiTest {
  int cls = 0;
  OBJECT_T* desk = nullptr;
  void SetUp() override {
    UiTest::SetUp();
    cls = answering_class();
    desk = desktop_object();
  }
  // An object under `parent` joined to the ring of `ring`.
  OBJECT_T* member(const char* name, OBJECT_T* ring, OBJECT_T* parent = nullptr) {
    OBJECT_T* o = make(name, cls, parent);
    EXPECT_EQ(ask(o, 279, ring->id), FOCUS_DONE) << name;
    return o;
  }
  OBJECT_T* window(const char* name) {
    OBJECT_T* w = make(name, cls);
    w->flags_b |= FB_RING_OWNER;
    EXPECT_EQ(ask(w, 279, desk->id), FOCUS_DONE) << name;
    return w;
  }
  // The members of a ring in order, from its first node along the next links.
  std::vector<OBJECT_T*> ring_of(OBJECT_T* owner) {
    std::vector<OBJECT_T*> got;
    FOCUS_NODE_T* n = owner->focus_node ? owner->focus_node->first : nullptr;
    for (int i = 0; n && i < 50; ++i, n = n->next) {
      got.push_back(n->owner);
      if (n->next == owner->focus_node->first) break;
    }
    return got;
  }
};

TEST_F(FocusTest, JoinsRefusalsAndMoves) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* w2 = window("W2");
  // The DESKTOP's ring is circular (it takes the wrap notice).
  EXPECT_EQ(ring_of(desk), (std::vector<OBJECT_T*>{w1, w2}));
  EXPECT_EQ(link(w2, LINK_NEXT), w1);
  EXPECT_EQ(link(w1, LINK_PREVIOUS), w2);
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* f2 = member("F2", w1, w1);
  OBJECT_T* f3 = member("F3", w1, w1);
  EXPECT_EQ(ring_of(w1), (std::vector<OBJECT_T*>{f1, f2, f3}));
  EXPECT_EQ(link(f1, LINK_PREVIOUS), nullptr);  // W1's ring is open
  EXPECT_EQ(link(f3, LINK_NEXT), nullptr);
  EXPECT_EQ(link(f2, LINK_PARENT_OWNER), w1);
  EXPECT_EQ(ask(w1, 302), f1->id);
  EXPECT_EQ(ask(w1, 319), f3->id);
  EXPECT_EQ(ask(f2, 324), w1->id);  // its ring owner

  OBJECT_T* inactive = make("X", cls);
  set_activation_mode(inactive, 3);
  EXPECT_EQ(ask(inactive, 279, w1->id), FOCUS_NOT_ACTIVE);
  OBJECT_T* no_ring = make("Y", cls);
  EXPECT_EQ(ask(make("Z", cls), 279, no_ring->id), FOCUS_NO_RING);
  OBJECT_T* shy = make("SHY", cls);
  object_answers[{shy->id, 157}] = 1;  // refuses to be put on the screen
  EXPECT_EQ(ask(shy, 279, w1->id), FOCUS_NOT_SHOWN);
  EXPECT_EQ(shy->focus_node, nullptr);
  EXPECT_EQ(inactive->focus_node, nullptr);

  // A linked node joining another ring moves there.
  EXPECT_EQ(ask(f1, 279, w2->id), FOCUS_DONE);
  EXPECT_EQ(ring_of(w1), (std::vector<OBJECT_T*>{f2, f3}));
  EXPECT_EQ(ring_of(w2), (std::vector<OBJECT_T*>{f1}));
  // 296 onto the object itself or a descendant would make the tree loop: refused.
  EXPECT_EQ(ask(w1, 296, f2->id), FOCUS_NO_RING);
  EXPECT_EQ(ask(w1, 296, w1->id), FOCUS_NO_RING);
  EXPECT_EQ(link(w1, LINK_PARENT_OWNER), desk);
  EXPECT_EQ(ring_of(w1), (std::vector<OBJECT_T*>{f2, f3}));
  EXPECT_EQ(ask(f2, 296, w2->id), FOCUS_DONE);
  EXPECT_EQ(ring_of(w2), (std::vector<OBJECT_T*>{f1, f2}));
}

TEST_F(FocusTest, NegotiatedActivation) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* f2 = member("F2", w1, w1);
  received.clear();
  EXPECT_EQ(ask(f1, 117), FOCUS_DONE);
  EXPECT_EQ(ui_event.focus, f1);
  EXPECT_EQ(ui_event.ring_owner, w1);
  EXPECT_EQ(ui_event.press_target, f1);
  std::vector<std::pair<int, int>> w1_got = sent_to(w1->id);
  EXPECT_EQ(w1_got, (std::vector<std::pair<int, int>>{{284, desk->id}, {214, 0}}));
  EXPECT_EQ(recent_ring_owner(0), w1->id);
  EXPECT_EQ(ask(f1, 117), FOCUS_DONE);  // the focus already

  // The object losing the focus refuses: 2, the focus stays.
  object_answers[{f1->id, 283}] = 1;
  EXPECT_EQ(ask(f2, 117), FOCUS_LOSER_REFUSED);
  EXPECT_EQ(ui_event.focus, f1);
  // ... and an object that had no node is not left in the ring it joined for the attempt.
  OBJECT_T* f4 = make("F4", cls, w1);
  f4->flags_c |= FC_PARENT_RING;
  EXPECT_EQ(ask(f4, 117), FOCUS_LOSER_REFUSED);
  EXPECT_EQ(f4->focus_node, nullptr);
  EXPECT_EQ(ring_of(w1), (std::vector<OBJECT_T*>{f1, f2}));
  object_answers.erase({f1->id, 283});
  // The object taking it refuses: 1.
  object_answers[{f2->id, 282}] = 1;
  EXPECT_EQ(ask(f2, 117), FOCUS_TAKER_REFUSED);
  EXPECT_EQ(ui_event.focus, f1);
  object_answers.erase({f2->id, 282});
  received.clear();
  EXPECT_EQ(ask(f2, 117), FOCUS_DONE);
  EXPECT_EQ(ui_event.focus, f2);
  EXPECT_EQ(sent_to(f1->id), (std::vector<std::pair<int, int>>{{283, f2->id}}));
  // Joining the parent's ring on activation.
  EXPECT_EQ(ask(f4, 117), FOCUS_DONE);
  EXPECT_EQ(ring_of(w1), (std::vector<OBJECT_T*>{f1, f2, f4}));
  // Not active: 5.
  set_activation_mode(f1, 1);
  EXPECT_EQ(ask(f1, 117), FOCUS_NOT_ACTIVE);
}

TEST_F(FocusTest, TabThroughMembersAndWindowsWithTheWrapNotice) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* f2 = member("F2", w1, w1);
  OBJECT_T* f3 = member("F3", w1, w1);
  OBJECT_T* w2 = window("W2");
  ASSERT_EQ(ask(f1, 117), 0);
  ask(f1, 52);
  EXPECT_EQ(ui_event.focus, f2);
  ask(f2, 115);
  EXPECT_EQ(ui_event.focus, f1);
  f2->flags_c |= FC_SKIPPED;
  ask(f1, 52);
  EXPECT_EQ(ui_event.focus, f3);
  ask(f3, 115);
  EXPECT_EQ(ui_event.focus, f1);
  ask(f1, 52);
  // Past the last member of W1's open ring: the next window, which remembers nothing yet.
  ask(f3, 52);
  EXPECT_EQ(ui_event.focus, w2);
  EXPECT_EQ(ui_event.ring_owner, w2);
  EXPECT_EQ(remembered_member(w1), f3);
  // Past the last member of the DESKTOP's circular ring the DESKTOP is told (309, forward);
  // answering 1 keeps the focus where it is.
  add_class_message(1, 309, -60);
  int notices = 0, refuse = 1;
  interp.method_body = [&](FakeInterpreter& f, int, int label) {
    if (label == -60 || label == 60) ++notices;
    f.result_int(refuse);
  };
  ask(w2, 52);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(ui_event.focus, w2);
  refuse = 0;
  ask(w2, 52);  // allowed: round to W1, down into its ring
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(ui_event.focus, w1);
  ask(w1, 52);
  EXPECT_EQ(ui_event.focus, f1);
  // Shift+Tab from the first member goes to the ring's owner.
  ask(f1, 115);
  EXPECT_EQ(ui_event.focus, w1);
}

// Activating a member of another window makes that window the ring owner and remembers the
// member that had the focus in the old one; going back to the old window restores it.
TEST_F(FocusTest, RingOwnersRememberTheirMemberAcrossWindows) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* f2 = member("F2", w1, w1);
  OBJECT_T* w2 = window("W2");
  OBJECT_T* g1 = member("G1", w2, w2);
  ASSERT_EQ(ask(f2, 117), 0);
  ASSERT_EQ(ask(g1, 117), 0);
  EXPECT_EQ(ui_event.ring_owner, w2);
  EXPECT_EQ(remembered_member(w1), f2);
  EXPECT_EQ(ask(desk, 303), w1->id);  // the previous ring owner
  ask(desk, 289, w1->id);             // back to W1's remembered member
  EXPECT_EQ(ui_event.focus, f2);
  EXPECT_EQ(ui_event.ring_owner, w1);
  EXPECT_EQ(remembered_member(w2), g1);
  EXPECT_EQ(ask(desk, 303), w2->id);
  // 306 activates the least recent owner's member; 305 rotates, then the most recent.
  EXPECT_EQ(ask(g1, 325), g1->id);  // W2 remembers G1
  (void)f1;
  ask(desk, 305);
  EXPECT_EQ(ui_event.ring_owner, w2);
  EXPECT_EQ(ui_event.focus, g1);
}

TEST_F(FocusTest, ThirtyThreeRingOwners) {
  std::vector<OBJECT_T*> owners;
  for (int i = 0; i < 33; ++i) {
    owners.push_back(make("R", cls));
    note_ring_owner(owners.back());
  }
  EXPECT_EQ(focus_state.recent_count, 32);
  EXPECT_EQ(least_recent_ring_owner(), owners[1]->id);  // the least recent was dropped
  EXPECT_EQ(recent_ring_owner(0), owners[32]->id);
  note_ring_owner(owners[5]);  // to the end
  EXPECT_EQ(recent_ring_owner(0), owners[5]->id);
  EXPECT_EQ(recent_ring_owner(1), owners[32]->id);
  rotate_ring_owners();
  EXPECT_EQ(least_recent_ring_owner(), owners[5]->id);
  forget_ring_owner(owners[5]);
  EXPECT_EQ(focus_state.recent_count, 31);
}

TEST_F(FocusTest, GroupsModalObjectsAndReleasingARing) {
  // A group whose members are all inactive answers 5.
  OBJECT_T* g = window("G");
  OBJECT_T* a1 = member("A1", g, g);
  OBJECT_T* a2 = member("A2", g, g);
  set_activation_mode(a1, 1);
  set_activation_mode(a2, 2);
  EXPECT_EQ(ask(g, 118), FOCUS_NOT_ACTIVE);
  set_activation_mode(a2, 0);
  EXPECT_EQ(ask(g, 118), FOCUS_DONE);
  EXPECT_EQ(ui_event.focus, a2);  // the first active member
  // Joining as a group: the children join its ring; the inactive one stays out.
  OBJECT_T* h = make("H", cls);
  h->flags_b |= FB_FOCUS_GROUP;
  OBJECT_T* c1 = make("C1", cls, h);
  OBJECT_T* c2 = make("C2", cls, h);
  set_activation_mode(make("C3", cls, h), 3);
  EXPECT_EQ(ask(h, 279, desk->id), FOCUS_DONE);
  EXPECT_EQ(ring_of(h), (std::vector<OBJECT_T*>{c1, c2}));
  OBJECT_T* lone = make("LONE", cls);
  lone->flags_b |= FB_FOCUS_GROUP;
  EXPECT_EQ(ask(lone, 279, desk->id), FOCUS_GROUP_EMPTY);

  // A modal object keeps the focus against forward and backward moves.
  OBJECT_T* m = window("M");
  m->flags_b |= FB_MODAL;
  ASSERT_EQ(ask(m, 117), FOCUS_DONE);
  ask(m, 52);
  EXPECT_EQ(ui_event.focus, m);
  EXPECT_EQ(ask(m, 210), FOCUS_LOSER_REFUSED);
  EXPECT_EQ(ui_event.focus, m);
  m->flags_b &= uint8_t(~FB_MODAL);

  // 281 releases the ring: each member deactivated and out of the ring, the focus moved on,
  // the object out of its own parent's ring.
  ASSERT_EQ(ask(c2, 117), FOCUS_DONE);
  EXPECT_EQ(ask(h, 281), FOCUS_DONE);
  EXPECT_EQ(ring_of(h), std::vector<OBJECT_T*>{});
  EXPECT_EQ(h->focus_node, nullptr);
  EXPECT_NE(ui_event.focus, c2);
  EXPECT_NE(ui_event.focus, h);
  // A member that refuses to leave the screen keeps its node: 2.
  OBJECT_T* k = window("K");
  OBJECT_T* stays = member("STAYS", k, k);
  object_answers[{stays->id, 162}] = 1;
  EXPECT_EQ(ask(k, 281), FOCUS_LOSER_REFUSED);
  EXPECT_NE(stays->focus_node, nullptr);
}

// Objects that leave by destruction leave no focus state behind (ASan watches).
TEST_F(FocusTest, DestroyedOwnersAndMembers) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* f2 = member("F2", w1, w1);
  OBJECT_T* w2 = window("W2");
  OBJECT_T* g1 = member("G1", w2, w2);
  OBJECT_T* g2 = member("G2", w2, w2);
  ASSERT_EQ(ask(g1, 117), 0);
  ASSERT_EQ(ask(f2, 117), 0);  // W2 remembers G1
  int w1_id = w1->id;
  ask(w1, 204);  // the owner goes while the focus is inside its ring
  EXPECT_FALSE(object_is_live(w1_id));
  EXPECT_EQ(ui_event.focus, desk);
  EXPECT_EQ(ui_event.ring_owner, desk);
  EXPECT_EQ(f1->focus_node, nullptr);
  EXPECT_EQ(f2->focus_node, nullptr);
  EXPECT_EQ(ring_of(desk), (std::vector<OBJECT_T*>{w2}));
  for (int i = 0; i < focus_state.recent_count; ++i) EXPECT_NE(focus_state.recent[i], w1_id);
  // The remembered member goes: the owner remembers the DESKTOP again.
  ask(g1, 204);
  EXPECT_EQ(remembered_member(w2), desk);
  ask(desk, 289, w2->id);  // nothing to restore
  EXPECT_EQ(ui_event.focus, desk);
  // The focus object itself goes: the focus moves to a live object first.
  ASSERT_EQ(ask(g2, 117), 0);
  ask(g2, 204);
  EXPECT_TRUE(object_is_live(ui_event.focus->id));
  EXPECT_TRUE(object_is_live(ui_event.ring_owner->id) || is_desktop(ui_event.ring_owner));
  ask(desk, 52);  // moves from whatever is left
  ask(desk, 115);
}

// A circular ring whose members all skip focus moves: the walks end with the start.
TEST_F(FocusTest, AllSkippedRingEnds) {
  OBJECT_T* r = window("R");
  r->flags_c |= FC_WRAP_NOTICE;  // its ring is circular
  OBJECT_T* a = member("A", r, r);
  OBJECT_T* b = member("B", r, r);
  OBJECT_T* c = member("C", r, r);
  for (OBJECT_T* o : {a, b, c}) o->flags_c |= FC_SKIPPED;
  EXPECT_EQ(link(c, LINK_NEXT), a);
  EXPECT_EQ(next_focus_object(a, 0), a);
  EXPECT_EQ(previous_focus_object(a, 0), a);
  EXPECT_EQ(next_focus_object(r, 0), r);
  EXPECT_EQ(next_focus_object(b, 2), b);
  // One that takes part is found from anywhere.
  b->flags_c &= uint8_t(~FC_SKIPPED);
  EXPECT_EQ(next_focus_object(c, 2), b);
  EXPECT_EQ(previous_focus_object(a, 2), b);
}

// Stepping from window to window (286/287) passes over skipped and inactive siblings.
TEST_F(FocusTest, StepInRing) {
  OBJECT_T* w1 = window("W1");
  OBJECT_T* f1 = member("F1", w1, w1);
  OBJECT_T* w2 = window("W2");
  OBJECT_T* w3 = window("W3");
  w2->flags_c |= FC_SKIPPED;
  ASSERT_EQ(ask(f1, 117), 0);
  ask(desk, 286);  // from F1's window to the next one that qualifies
  EXPECT_EQ(ui_event.focus, w3);
  (void)w2;
}

}  // namespace
}  // namespace qx::test
