// Key bindings: the search as one table of cases (precedence, local entries, 111, delegates
// and a delegate cycle, unresolved targets, the global list), and the delivery of a key.
#include <gtest/gtest.h>

#include <vector>

#include "lib/errstat.h"
#include "lib/keytab.h"
#include "tests/ui/fakeinterp.h"
#include "ui/keybind.h"
#include "ui/object.h"
#include "ui/uievent.h"

namespace qx::test {
namespace {

using KeyBindTest = UiTest;

TEST_F(KeyBindTest, SearchAsATable) {
  OBJECT_T* p = make("P");
  OBJECT_T* o = make("O", 2, p);
  OBJECT_T* o2 = make("O2", 2, p);
  OBJECT_T* d = make("D", 2, p);
  OBJECT_T* t = make("T");
  OBJECT_T* arr = make("A", 19, o);  // an array: no list of its own
  ASSERT_EQ(arr->keys, nullptr);
  add_key_binding(o, 'a', 500, 0, 0, 0);
  add_key_binding(o, 'a', 501, 0, 0, 0);        // newer: wins
  add_key_binding(p, 'b', 600, 0, 0, 0);
  add_key_binding(p, 'c', 601, 0, 0, 1);        // local to P
  add_key_binding(o, KN_TAB, 111, 0, 0, 0);     // straight to the global list
  add_key_binding(o, 'x', 111, 0, 0, 0);
  add_key_binding(o, 0x4000 | 'k', 650, 0, 0, 0);  // bits 14-15 are not compared
  add_key_binding(o, 't', 660, t->id, 1, 0);
  o->keys->entries[0].flags |= KB_RESOLVED;     // the target as the commands resolve it
  add_key_binding(o, 'u', 670, 300, 1, 0);      // still the offset of its argument list
  add_key_binding(d, 'e', 700, 0, 0, 0);
  add_key_binding(p, 'e', 701, 0, 0, 0);
  o2->keys->delegate = d->id;

  struct Case { OBJECT_T* from; int key; int message; OBJECT_T* receiver; int error; } cases[] = {
      {o, 'a', 501, o, 0},
      {o, 'b', 600, o, 0},              // a parent's binding
      {o, 'c', 'c', nullptr, 0},        // a parent's local binding does not apply
      {p, 'c', 601, p, 0},              // ... but to the parent itself
      {o, KN_TAB, 52, o, 0},            // 111: Tab still moves to the next field
      {o, 'x', 'x', nullptr, 0},        // 111 and no global binding
      {o, 'k', 650, o, 0},
      {o, 't', 660, t, 0},
      {o, 'u', 'u', nullptr, 40},       // unresolved
      {o2, 'e', 700, o2, 0},            // the delegate instead of the parent
      {o2, 'b', 600, o2, 0},            // ... and then the delegate's parents
      {o, 'e', 701, o, 0},
      {arr, 'b', 600, arr, 0},          // an object without a list: its parents
      {o, 274, 47, o, 0},               // the global list: F1 help
      {o, 282, 165, o, 0}, {o, 258, 166, o, 0}, {o, 284, 114, o, 0},
      {o, KN_SHIFT_TAB, 115, o, 0},
      {o, 'q', 'q', nullptr, 0},
  };
  for (const Case& c : cases) {
    clear_error();
    int key = c.key;
    EXPECT_EQ(find_key_binding(c.from, &key), c.receiver) << c.key;
    EXPECT_EQ(key, c.message) << c.key;
    EXPECT_EQ(error_pending() ? err_state.number : 0, c.error) << c.key;
  }
  clear_error();
  // Adding a binding marks the object's references as unresolved.
  EXPECT_EQ(o->flags_b & FB_RESOLVED, 0);
}

// A cycle of delegates (O -> D -> O) ends with the global list.
TEST_F(KeyBindTest, DelegateCycleEndsWithTheGlobalList) {
  OBJECT_T* o = make("O");
  OBJECT_T* d = make("D");
  o->keys->delegate = d->id;
  d->keys->delegate = o->id;
  int key = 'z';
  EXPECT_EQ(find_key_binding(o, &key), nullptr);
  key = 274;
  EXPECT_EQ(find_key_binding(o, &key), o);
  EXPECT_EQ(key, 47);
  // A delegate that is gone: the parent is searched instead.
  OBJECT_T* child = make("C", 2, o);
  add_key_binding(o, 'y', 800, 0, 0, 0);
  child->keys->delegate = 999;
  key = 'y';
  EXPECT_EQ(find_key_binding(child, &key), child);
  EXPECT_EQ(key, 800);
}

TEST_F(KeyBindTest, MoreThan255BindingsStaySearchable) {
  OBJECT_T* o = make("O");
  for (int i = 0; i < 300; ++i) ASSERT_EQ(add_key_binding(o, 1000 + i, 2000 + i, 0, 0, 0), 1);
  EXPECT_EQ(o->keys->count, 300);
  for (int i : {0, 255, 299}) {
    int key = 1000 + i;
    EXPECT_EQ(find_key_binding(o, &key), o);
    EXPECT_EQ(key, 2000 + i);
  }
}

// A binding sends 455 (receiver, message) to the focus object, which the default handler
// forwards; an unbound key goes as 55; an unresolved one as 55 with error 40 pending.
TEST_F(KeyBindTest, DispatchKey) {
  int cls = recording_class();
  OBJECT_T* o = make("O", cls);
  OBJECT_T* t = make("T", cls);
  add_key_binding(o, 'a', 600, t->id, 1, 0);
  o->keys->entries[0].flags |= KB_RESOLVED;
  add_key_binding(o, 'u', 601, 300, 1, 0);
  answers[55] = mv_int(0);
  received.clear();
  dispatch_key(o, 'a');
  dispatch_key(o, 'b');
  dispatch_key(o, 'u');
  EXPECT_TRUE(error_pending());
  EXPECT_EQ(err_state.number, 40);
  clear_error();
  std::vector<std::vector<int>> got;
  for (const Received& r : received)
    got.push_back({r.object_id, r.message, int(mv_long(r.a1)), int(mv_long(r.a2))});
  std::vector<std::vector<int>> want = {
      {o->id, 455, t->id, 600}, {t->id, 600, 0, 0}, {o->id, 55, 'b', 0}, {o->id, 55, 'u', 0}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace qx::test
