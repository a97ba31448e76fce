// Item lists: insertion with the kind flags, deletion with its current and top rules, the
// definition's item list, copies with owned values, values, the stable sort, wildcard
// matching, display texts, attributes and link groups.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/uicolor.h"
#include "tests/ui/fakeinterp.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/linkgrp.h"
#include "ui/object.h"
#include "ui/palette.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/wildcard.h"

namespace qx::test {
namespace {

// Builds real menu objects through create_object and insert_item, then reads them back by walking
// the next chain from first_item. Comparing that walk with the expected lists checks the links
// themselves, not only item_count.
struct ItemTest : UiTest {
  // A menu object of class `cls` holding items named by `texts` (messages 100, 101, ...).
  MENU_OBJECT_T* menu(int cls, std::vector<std::string> texts) {
    MENU_OBJECT_T* m = menu_of(create_object(desktop_object(), 76, cls, "M", 0, 0, 0));
    // Inserting at item_count appends. The message 100 + i records where an item started, so a
    // test can still tell equal texts apart after a sort or a copy.
    for (size_t i = 0; i < texts.size(); ++i) insert_item(m, m->item_count, 100 + int(i), texts[i].c_str());
    return m;
  }
  static std::vector<std::string> texts(MENU_OBJECT_T* m) {
    std::vector<std::string> out;
    // A null name becomes "-", because a std::string must not be built from a null pointer.
    for (MENU_ITEM_T* i = m->first_item; i; i = i->next) out.push_back(i->mi_name ? i->mi_name : "-");
    return out;
  }
  static std::vector<int> messages(MENU_OBJECT_T* m) {
    std::vector<int> out;
    for (MENU_ITEM_T* i = m->first_item; i; i = i->next) out.push_back(i->message);
    return out;
  }
};

TEST_F(ItemTest, InsertingKeepsOrderIndexesAndTheKindFlags) {
  MENU_OBJECT_T* m = menu(3, {"b", "d"});
  insert_item(m, 0, 1, "a");
  insert_item(m, 2, 2, "c");
  insert_item(m, 4, 3, "e");
  EXPECT_EQ(texts(m), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // "b" was inserted first at index 0 and now stands at 1: the current item follows the item, not
  // the index.
  EXPECT_EQ(m->current_item, nth_item(m, 1));  // the first item inserted stays current
  EXPECT_EQ(item_index(m, m->last_item), 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(item_index(m, nth_item(m, i)), i);
  // With five items, 5 would still append, but 7 leaves a gap and is refused. For nth_item below,
  // 5 is already out of range.
  EXPECT_EQ(insert_item(m, 7, 0, "x"), nullptr);
  EXPECT_EQ(error_number(), 4150);
  clear_error();
  EXPECT_EQ(nth_item(m, 5), nullptr);
  EXPECT_EQ(error_number(), 4150);
  clear_error();
  // The quiet lookup gives the same null without raising an error. The clear_error before it is
  // needed for the next check to prove that.
  EXPECT_EQ(nth_item_quiet(m, -1), nullptr);
  EXPECT_FALSE(error_pending());
  struct { int cls; uint8_t flags; } kinds[] = {{10, MI_EDIT}, {11, MI_EDIT}, {8, MI_MARKER},
                                                {24, MI_MARKER}, {9, MI_MARKER}, {3, 0}, {6, 0}};
  for (auto k : kinds) {
    MENU_OBJECT_T* o = menu(k.cls, {"x"});
    EXPECT_EQ(o->first_item->flags, k.flags) << k.cls;
  }
  EXPECT_EQ(insert_item(m, 0, 0, nullptr)->mi_name, nullptr);  // no text, no copy
}

// One deletion: the list's state before it, the index to delete and the state wanted after it.
// Indexes count from 0, a negative `deleted` means the current item, and a wanted index of -1
// means that there is no such item.
struct DeleteCase {
  const char* name;
  int count, current, top, position, deleted;
  int want_current, want_top, want_position, want_count;
};

// In the first row the current item is c, index 2 of a, b, c. It has no successor, so b at 1
// becomes current and the position falls from 3 to 2. In the third row the successor slides into
// the freed index, so current stays 1.
TEST_F(ItemTest, DeletingTheCurrentOrTopItem) {
  const DeleteCase cases[] = {
      {"the current last item: the previous one", 3, 2, 0, 3, 2, 1, 0, 2, 2},
      {"the current last item that is the top", 5, 4, 4, 1, 4, 3, 3, 1, 4},
      {"the current item: its successor", 4, 1, 0, 2, 1, 1, 0, 2, 3},
      {"the top item: its successor", 5, 4, 2, 3, 2, 3, 2, 3, 4},
      {"the current item as -99", 3, 0, 0, 1, -99, 0, 0, 1, 2},
      {"the only item", 1, 0, 0, 1, 0, -1, -1, 1, 0},
  };
  for (const DeleteCase& c : cases) {
    std::vector<std::string> t;
    for (int i = 0; i < c.count; ++i) t.push_back(std::string(1, char('a' + i)));
    MENU_OBJECT_T* m = menu(6, t);
    m->current_item = nth_item(m, c.current);
    m->top_item = nth_item(m, c.top);
    m->current_position = int16_t(c.position);
    // Marking the item about to go, with a count of 1, lets the check for 0 below prove that
    // deletion also takes the item out of marked_count.
    nth_item(m, c.deleted < 0 ? c.current : c.deleted)->flags |= MI_MARKED;
    m->marked_count = 1;
    delete_item(m, c.deleted);
    EXPECT_EQ(current_index(m), c.want_current) << c.name;
    EXPECT_EQ(top_index(m), c.want_top) << c.name;
    EXPECT_EQ(m->current_position, c.want_position) << c.name;
    EXPECT_EQ(m->item_count, c.want_count) << c.name;
    EXPECT_EQ(m->marked_count, 0) << c.name;
    // last_item must move back when the tail is deleted. For the emptied list the expected index
    // is -1.
    EXPECT_EQ(item_index(m, m->last_item), c.want_count - 1) << c.name;
  }
  MENU_OBJECT_T* m = menu(6, {"a"});
  // Index 1 in a list of one item is an error, unlike deleting from an empty list below.
  delete_item(m, 1);
  EXPECT_EQ(error_number(), 4150);
  clear_error();
  delete_item(m, 0);
  delete_item(m, 0);  // an empty list: nothing, no error
  EXPECT_FALSE(error_pending());
}

TEST_F(ItemTest, ADefinitionsItemsWrapAroundAndTheEndKeepsWhatWasFilled) {
  MENU_OBJECT_T* m = menu(3, {"old"});
  // Three slots are asked for and five items taken: A, B and C fill them, then D and E reuse the
  // first two. The end keeps only the slots filled since the wrap, so D and E remain and C is
  // dropped.
  ASSERT_EQ(start_item_list(&m->base, 3), 1);
  EXPECT_EQ(m->item_count, 0);
  for (const char* t : {"A", "B", "C", "D", "E"}) {
    MENU_ITEM_T* item = take_next_item(&m->base);
    ASSERT_NE(item, nullptr);
    mem_strdup(&item->mi_name, t);
  }
  end_item_list(&m->base);
  EXPECT_EQ(texts(m), (std::vector<std::string>{"D", "E"}));
  EXPECT_EQ(m->item_count, 2);
  EXPECT_EQ(m->current_item, m->first_item);
  // Four slots are asked for but only two taken; the end cuts off the unused ones.
  start_item_list(&m->base, 4);
  for (const char* t : {"x", "y"}) mem_strdup(&take_next_item(&m->base)->mi_name, t);
  end_item_list(&m->base);
  EXPECT_EQ(texts(m), (std::vector<std::string>{"x", "y"}));
  // A list object takes its items at its end; an object without items refuses.
  MENU_OBJECT_T* list = menu(6, {"a"});
  EXPECT_EQ(start_item_list(&list->base, 5), 1);
  take_next_item(&list->base);
  // The count rises from 1 to 2 with the take itself, without end_item_list, and the existing item
  // is kept. The 5 asked for does not show in the count.
  EXPECT_EQ(list->item_count, 2);
  OBJECT_T* plain = make("P");
  EXPECT_EQ(start_item_list(plain, 2), 0);
  EXPECT_EQ(error_number(), 68);
  clear_error();
  EXPECT_EQ(take_next_item(plain), nullptr);
  EXPECT_EQ(error_number(), 68);
  clear_error();
  start_item_list(&m->base, 2);  // a list that never ends is released with the object
}

TEST_F(ItemTest, CopiesOwnTheirBlocksAndStopAtEitherEnd) {
  MENU_OBJECT_T* source = menu(3, {"one", "two", "three", "four", "five"});
  set_item_value(nth_item(source, 1), mv_text("owned text"), 1);
  ASSERT_TRUE(nth_item(source, 1)->flags & MI_OWNED);
  MENU_OBJECT_T* target = menu(3, {"p", "q"});
  // The first target item owns a block before the copy, while its source item owns none. The copy
  // must therefore also clear MI_OWNED, as checked below.
  set_item_value(nth_item(target, 0), mv_text("old block"), 1);
  copy_items(source, 0, target, 0, 5);  // a menu too short ends the copy
  EXPECT_EQ(texts(target), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(messages(target), (std::vector<int>{100, 101}));
  MENU_ITEM_T* copied = nth_item(target, 1);
  ASSERT_TRUE(copied->flags & MI_OWNED);
  // The blocks must differ: if two items owned the same one, releasing either would leave the
  // other with a dangling pointer.
  EXPECT_NE(copied->value, nth_item(source, 1)->value);
  EXPECT_STREQ(reinterpret_cast<const char*>(copied->value), "owned text");
  EXPECT_FALSE(nth_item(target, 0)->flags & MI_OWNED);
  // Three items are asked for from index 4 of 5, so only "five" is copied and the second target
  // item keeps "two".
  copy_items(source, 4, target, 0, 3);  // one past the source's end
  EXPECT_EQ(texts(target), (std::vector<std::string>{"five", "two"}));
  copy_items(target, 0, target, 0, 2);  // onto itself: nothing released
  EXPECT_EQ(texts(target), (std::vector<std::string>{"five", "two"}));
  // A plain item copied onto an entry item leaves the entry fields alone.
  MENU_OBJECT_T* form = menu(21, {"field"});
  // The cast relies on class 21 allocating its items as ENTRY_ITEM_T with the plain item at the
  // start. A copy from a plain item may cover that part only, as nothing lies behind it in the
  // source.
  auto* entry = reinterpret_cast<ENTRY_ITEM_T*>(form->first_item);
  entry->entry_flags = 0x1234;
  entry->window = 7;
  copy_items(source, 2, form, 0, 1);
  EXPECT_STREQ(entry->item.mi_name, "three");
  EXPECT_EQ(entry->entry_flags, 0x1234u);
  EXPECT_EQ(entry->window, 7);
}

TEST_F(ItemTest, OnlyATextValueIsOwned) {
  MENU_OBJECT_T* m = menu(3, {"a"});
  MENU_ITEM_T* item = m->first_item;
  int32_t program_integer = 77;
  // The last argument asks for ownership, but an integer is stored in the value field itself and
  // there is no block to own. Setting the flag would make a later release treat 77 as a pointer.
  set_item_value(item, mv_int(program_integer), 1);  // would own the program's integer
  EXPECT_FALSE(item->flags & MI_OWNED);
  EXPECT_EQ(item->value, 77);
  EXPECT_TRUE(item->flags2 & MI2_RESOLVED);
  set_item_value(item, mv_text(interp.valstr), 1);  // the accumulator is copied, not owned
  ASSERT_TRUE(item->flags & MI_OWNED);
  EXPECT_NE(reinterpret_cast<char*>(item->value), interp.valstr);
  set_item_value(item, mv_int(5), 0);  // the owned block goes
  EXPECT_FALSE(item->flags & MI_OWNED);
}

TEST_F(ItemTest, SortingIsStableBothWays) {
  MENU_OBJECT_T* m = menu(6, {"b", "a", "ab ", "c", "a", "ab", "b"});
  sort_items(m, -1);
  EXPECT_EQ(texts(m), (std::vector<std::string>{"c", "b", "b", "ab ", "ab", "a", "a"}));
  // "ab " (102) and "ab" (105) compare as equal, so trailing blanks do not count. Equal items keep
  // their insertion order even in descending order: 100 before 106, 101 before 104.
  EXPECT_EQ(messages(m), (std::vector<int>{103, 100, 106, 102, 105, 101, 104}));
  sort_items(m, 1);
  // Reversing the descending list would give 104 before 101; a stable sort keeps 101 first.
  EXPECT_EQ(messages(m), (std::vector<int>{101, 104, 102, 105, 100, 106, 103}));
  // Sorting changes the links, so last_item has to be set anew and its next must be null, or a
  // walk would run on past the end.
  EXPECT_EQ(item_index(m, m->last_item), 6);
  EXPECT_EQ(m->last_item->next, nullptr);
}

// A pattern must cover the whole text, so "A*B" rejects "AxBx". `*` also matches nothing, `?`
// needs exactly one character, and `~` makes the next character literal: "~?x~~" matches "?x~".
// Case is ignored by default.
TEST_F(ItemTest, WildcardPatterns) {
  struct { const char* pattern; const char* text; int want; } cases[] = {
      {"A*B", "AxxB", 1}, {"A*B", "AB", 1}, {"A*B", "AxBx", 0}, {"~*", "*", 1}, {"~*", "x", 0},
      {"A?", "AB", 1}, {"A?", "A", 0}, {"a*b", "AXB", 1}, {"*", "", 1}, {"?", "", 0},
      {"~?x~~", "?x~", 1}, {"**A", "bA", 1}, {"", "", 1}, {"", "a", 0},
  };
  uint8_t code[WILDCARD_BUFFER];
  for (auto c : cases) {
    ASSERT_GT(compile_wildcard(c.pattern, code), 0);
    EXPECT_EQ(match_wildcard(code, c.text), c.want) << c.pattern << " " << c.text;
  }
  set_wildcard_case(1);
  compile_wildcard("a*b", code);
  EXPECT_EQ(match_wildcard(code, "AXB"), 0);
  // The case setting outlives the call. Without this reset the search below would not find "ab"
  // with "A*B".
  set_wildcard_case(0);
  // A pattern that does not fit matches nothing.
  std::string long_pattern(200, 'x');
  EXPECT_EQ(compile_wildcard(long_pattern.c_str(), code), -1);
  MENU_OBJECT_T* m = menu(6, {long_pattern.substr(0, 100), "AxB", "ab"});
  // The first item consists of the same letter as the pattern, so a search that went on with a
  // shortened pattern would have something to hit.
  EXPECT_EQ(find_item_matching(m, long_pattern.c_str(), 0), -1);
  EXPECT_EQ(find_item_matching(m, "A*B", 0), 1);
  // The last argument is the index where the search starts; from 2 it passes over the match at 1.
  EXPECT_EQ(find_item_matching(m, "A*B", 2), 2);
  EXPECT_EQ(find_item_matching(m, "Z*", 0), -1);
  // The pattern that made the search exponential answers at once.
  std::string text(20000, 'A');
  compile_wildcard("*A*A*A*A*A*A*B", code);
  auto start = std::chrono::steady_clock::now();
  // The text holds no B, so a matcher that backtracks into every star would try each way of
  // sharing 20000 letters among seven stars before failing.
  EXPECT_EQ(match_wildcard(code, text.c_str()), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  char escaped[16];
  escape_wildcards("a*b?~c", escaped, sizeof escaped);
  EXPECT_STREQ(escaped, "a~*b~?~~c");
  // "ab~*" needs five bytes with its terminator. Only four are there, so the whole escape is left
  // out.
  escape_wildcards("ab*", escaped, 4);
  EXPECT_STREQ(escaped, "ab");  // never half an escape
}

TEST_F(ItemTest, DisplayTextsAndAttributes) {
  MENU_OBJECT_T* boxes = menu(8, {"Wine", "Beer"});  // check boxes
  // The marker style is stored in menu_flags from bit 2 upwards, hence the shift.
  boxes->menu_flags = uint8_t(MARK_CHECK << 2);
  nth_item(boxes, 0)->flags |= MI_MARKED;
  EXPECT_STREQ(item_display_text(boxes, nth_item(boxes, 0)), "[X] Wine");
  EXPECT_STREQ(item_display_text(boxes, nth_item(boxes, 1)), "[ ] Beer");
  boxes->menu_flags = uint8_t(MARK_RADIO << 2);
  EXPECT_STREQ(item_display_text(boxes, nth_item(boxes, 0)), "(\xFE) Wine");
  interp.max_string = 6;
  // The limit of 6 covers the marker too: "( ) " takes four characters and leaves two for the
  // name.
  EXPECT_STREQ(item_display_text(boxes, nth_item(boxes, 1)), "( ) Be");
  interp.max_string = 2047;
  MENU_OBJECT_T* plain = menu(3, {"Plain"});
  EXPECT_STREQ(item_display_text(plain, plain->first_item), "Plain");
  // Every combination of marked, disabled and highlighted, with and without a marker.
  for (int e = 0; e < 8; ++e) set_palette_entry(3, e, 0x10 + e);
  class_table.records[3].palette = 3;
  // The class record and set_palette_entry use 3, while object_palette returns 2, the number
  // item_attribute takes below.
  EXPECT_EQ(object_palette(&plain->base), 2);
  // Each entry holds 0x10 plus its index, so the result shows which was chosen: disabled adds 1,
  // highlighted 2, marked 4. Marked, disabled and highlighted give 0x17. With MI_MARKER the 4 is
  // left out, as in 0x12 for marked and highlighted. An item with none of the three states gives
  // 0.
  struct { uint8_t flags; int highlighted, want; } cases[] = {
      {0, 0, 0}, {0, 1, 0x12}, {MI_DISABLED, 0, 0x11}, {MI_DISABLED, 1, 0x13},
      {MI_MARKED, 0, 0x14}, {MI_MARKED, 1, 0x16}, {MI_MARKED | MI_DISABLED, 0, 0x15},
      {MI_MARKED | MI_DISABLED, 1, 0x17}, {MI_MARKED | MI_MARKER, 0, 0x10},
      {MI_MARKED | MI_MARKER, 1, 0x12}, {MI_MARKED | MI_MARKER | MI_DISABLED, 1, 0x13},
      {MI_MARKER, 0, 0},
  };
  MENU_ITEM_T item = {};
  for (auto c : cases) {
    item.flags = c.flags;
    EXPECT_EQ(item_attribute(&item, c.highlighted, 2), c.want) << int(c.flags) << c.highlighted;
  }
}

TEST_F(ItemTest, LinkGroupsJoinAndMerge) {
  int cls = create_class(RECORDING_HANDLER, 3, 0, 0, 0);
  MENU_OBJECT_T* a = menu(cls, {"a0", "a1"});
  MENU_OBJECT_T* b = menu(cls, {"b0", "b1"});
  // Each object answers 457 (the owning menu) with its own id.
  auto owner = [](OBJECT_T* o) { answers[457] = mv_int(o->id); };
  start_link_group(1);
  LINK_GROUP_T* first = link_groups.current;
  // There is one shared answer for 457, so it must be set to the right object before each
  // add_to_link_group.
  owner(&a->base);
  add_to_link_group(a->base.id, 0);
  add_to_link_group(a->base.id, 0);  // an item of the current group: nothing changes
  ASSERT_EQ(link_groups.count, 1);
  EXPECT_EQ(link_groups.current, first);
  EXPECT_EQ(first->count, 1);
  EXPECT_TRUE(nth_item(a, 0)->flags2 & MI2_LINKED);
  start_link_group(1);
  owner(&b->base);
  add_to_link_group(b->base.id, 1);
  owner(&a->base);
  // The second group holds only b1 at this point. Adding a0 moves b1 into the first group, which
  // then counts 2 and becomes current again.
  add_to_link_group(a->base.id, 0);  // already in the first group: the second merges into it
  EXPECT_EQ(link_groups.count, 1);
  EXPECT_EQ(link_groups.current, first);
  EXPECT_EQ(first->count, 2);
  // The groups are global state, so they are released here rather than left to the next test.
  free_link_groups();
  EXPECT_EQ(link_groups.count, 0);
}

}  // namespace
}  // namespace qx::test
