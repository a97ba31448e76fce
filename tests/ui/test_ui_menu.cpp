// Menus, lists, message objects and scroll bars over a fake program's pages on the fake
// console: the grid moves of the arrow keys, the three searches, marks in radio and check-box
// menus, choosing, in-place editing, mouse clicks, lists that page and grow with their scroll
// bars, copies between lists, link groups and message windows.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/memalloc.h"
#include "lib/fieldedt.h"
#include "lib/mouse.h"
#include "lib/screen.h"
#include "lib/textwin.h"
#include "lib/uicolor.h"
#include "platform/mouse.h"
#include "tests/ui/fakepages.h"
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/itempnt.h"
#include "ui/linkgrp.h"
#include "ui/menu.h"
#include "ui/object.h"
#include "ui/scroll.h"
#include "ui/ui_class.h"
#include "ui/ui_send.h"
#include "ui/uiops.h"

namespace qx::test {
namespace {

int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, m, mv_int(a1), mv_int(a2)));
}

struct MenuTest : ImageTest {
  plat::FakeMouse fake_mouse{true};
  int made = 0;
  void SetUp() override {
    ImageTest::SetUp();
    fake_mouse.install();
    mouse_reset();
    // A key delivered as if typed: the way the event loop delivers keys without bindings.
    event_ops.dispatch_key = [](OBJECT_T* o, int key) { return send_message(o, 55, mv_int(key), mv_int(0)); };
  }
  // A page of `rows` x `per_row` windows of `length` and an object of class `cls` on it
  // holding `texts`; shown when asked.
  MENU_OBJECT_T* menu(int cls, int rows, int per_row, std::vector<std::string> texts, bool shown = false,
                      int length = 8) {
    int p = fake_pages.page(0, 0, rows, 60);
    fake_pages.grid(0, 0, rows, per_row, length);
    std::string name = "M" + std::to_string(++made);  // names tell the scroll bars apart
    MENU_OBJECT_T* m = menu_of(make_image_object(name.c_str(), cls, p));
    for (const std::string& t : texts) insert_item(m, m->item_count, 0, t.c_str());
    if (shown) put_on_screen(&m->base);
    return m;
  }
  static int current(MENU_OBJECT_T* m) { return current_index(m); }
  static void type(MENU_OBJECT_T* m, const std::string& keys) {
    for (unsigned char c : keys) ask(&m->base, 55, c);
  }
};

struct MoveCase {
  const char* name;
  bool wrap;
  int from, key, want;
};

TEST_F(MenuTest, GridMovesOfAWrappingMenuOfFiveInRowsOfThree) {
  const MoveCase cases[] = {
      {"Right on item 4 wraps to item 0", true, 4, KEY_RIGHT, 0},
      {"Down on item 4 goes to the top of the next column", true, 4, KEY_DOWN, 2},
      {"Up on item 0 goes to the bottom of the last column", true, 0, KEY_UP, 2},
      {"Left on item 0 goes to the last item", true, 0, KEY_LEFT, 4},
      {"Right along a row", true, 0, KEY_RIGHT, 1},
      {"Right at a row's end goes on in the next row", true, 2, KEY_RIGHT, 3},
      {"Left at a row's start goes back a row", true, 3, KEY_LEFT, 2},
      {"Down a column", false, 1, KEY_DOWN, 4},
      {"Up a column", false, 4, KEY_UP, 1},
      {"without wrap Right on item 4 changes nothing", false, 4, KEY_RIGHT, 4},
      {"without wrap Down on item 2 changes nothing", false, 2, KEY_DOWN, 2},
      {"without wrap Up on item 0 changes nothing", false, 0, KEY_UP, 0},
      {"without wrap Left on item 3 changes nothing", false, 3, KEY_LEFT, 3},
  };
  for (const MoveCase& c : cases) {
    MENU_OBJECT_T* m = menu(3, 2, 3, {"a", "b", "c", "d", "e"});
    ASSERT_EQ(m->items_per_row, 3);
    ASSERT_EQ(m->visible_rows, 2);
    ask(&m->base, 33, c.wrap);
    ask(&m->base, 274, c.from);
    ask(&m->base, 55, c.key);
    EXPECT_EQ(current(m), c.want) << c.name;
  }
  // One visible row: Up and Down change nothing; one visible column: Left and Right.
  MENU_OBJECT_T* bar = menu(3, 1, 4, {"File", "Edit", "View", "Help"});
  ask(&bar->base, 33, 1);
  ask(&bar->base, 274, 1);
  for (int key : {KEY_UP, KEY_DOWN}) ask(&bar->base, 55, key);
  EXPECT_EQ(current(bar), 1);
  ask(&bar->base, 55, KEY_RIGHT);
  EXPECT_EQ(current(bar), 2);
  MENU_OBJECT_T* column = menu(3, 4, 1, {"a", "b", "c", "d"});
  for (int key : {KEY_LEFT, KEY_RIGHT}) ask(&column->base, 55, key);
  EXPECT_EQ(current(column), 0);
  ask(&column->base, 55, KEY_DOWN);
  EXPECT_EQ(current(column), 1);
  // An image without windows: nothing to divide by, nothing moves or pages.
  MENU_OBJECT_T* none = menu(6, 0, 0, {"a", "b"});
  none->visible_columns = 0, none->visible_rows = 2, none->items_per_row = 0;
  EXPECT_EQ(grid_move_target(none, 0, 1), -1);
  ask(&none->base, 274, 1);
  EXPECT_EQ(ask(&none->base, 68, 0, 0), 0);
  EXPECT_EQ(current(none), 1);
  EXPECT_FALSE(error_pending());
}

TEST_F(MenuTest, AnOwnedValueIsOnlyABlockMadeForTheItem) {
  MENU_OBJECT_T* m = menu(3, 1, 1, {"a"});
  interp.integer = 41;
  ask(&m->base, 63, 1 << 16 | 0, 77);  // owned asked for, but an integer: not owned
  EXPECT_EQ(ask(&m->base, 62, 0), 77);
  EXPECT_FALSE(m->first_item->flags & MI_OWNED);
  send_message(&m->base, 63, mv_int(1 << 16 | 0), mv_text(interp.valstr));
  ASSERT_TRUE(m->first_item->flags & MI_OWNED);
  EXPECT_NE(reinterpret_cast<char*>(m->first_item->value), interp.valstr);
  EXPECT_EQ(interp.integer, 41);
}

TEST_F(MenuTest, FirstLetterAndFirstCapitalSearchesStepAndWrap) {
  MENU_OBJECT_T* m = menu(3, 5, 1, {"Apple", "Banana", "avocado", "Cherry", "apricot"});
  ask(&m->base, 65, SEARCH_FIRST_LETTER, 0);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    type(m, "a");
    seen.push_back(current(m));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 0, 2}));
  type(m, "z");  // nothing begins with it: the current item stays
  EXPECT_EQ(current(m), 2);
  MENU_OBJECT_T* caps = menu(3, 4, 1, {"the Xerox", "eXtra", "Bax", "xylo"});  // mode 2 by default
  EXPECT_EQ(ask(&caps->base, 64), SEARCH_CAPITAL);
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    type(caps, "x");
    seen.push_back(current(caps));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
  ask(&caps->base, 65, SEARCH_NONE, 0);
  type(caps, "B");
  EXPECT_EQ(current(caps), 1);
}

TEST_F(MenuTest, TheIncrementalSearchIsLiteralAndBackspaceUndoesOneCharacter) {
  MENU_OBJECT_T* l = menu(6, 4, 1, {"abc", "a?c", "abd", "b*"});
  EXPECT_EQ(ask(&l->base, 64), SEARCH_PATTERN);
  type(l, "a");
  EXPECT_EQ(current(l), 0);
  EXPECT_EQ(l->search_length, 1);
  type(l, "?");  // a literal question mark, not any character
  EXPECT_EQ(current(l), 1);
  EXPECT_EQ(l->search_length, 2);
  ask(&l->base, 55, KEY_BACKSPACE);  // back to "a": the first match again
  EXPECT_EQ(current(l), 0);
  EXPECT_EQ(l->search_length, 1);
  type(l, "bd");
  EXPECT_EQ(current(l), 2);
  EXPECT_EQ(l->search_length, 3);
  ask(&l->base, 55, KEY_DOWN);  // any other key clears the search
  EXPECT_EQ(l->search_length, 0);
  type(l, "b*");
  EXPECT_EQ(current(l), 3);
  ask(&l->base, 55, KEY_BACKSPACE);
  ask(&l->base, 55, KEY_BACKSPACE);  // a search length of 1: Backspace only clears it
  EXPECT_EQ(l->search_length, 0);
  EXPECT_EQ(current(l), 3);
}

TEST_F(MenuTest, RadioMenusMoveTheMarkAndCheckBoxesToggle) {
  MENU_OBJECT_T* radio = menu(24, 3, 1, {"Red", "Green", "Blue"}, true, 12);
  EXPECT_EQ(mark_mode(radio), MARK_RADIO);
  ask(&radio->base, 55, KEY_DOWN);
  EXPECT_EQ(current(radio), 1);
  EXPECT_EQ(ask(&radio->base, 37, 1), 1);
  EXPECT_EQ(ask(&radio->base, 37, 0), 0);
  EXPECT_EQ(radio->marked_count, 1);
  EXPECT_EQ(cells(1, 0, 9), "(\xFE) Green");
  EXPECT_EQ(cells(0, 0, 7), "( ) Red");
  ask(&radio->base, 38, 1, 0);  // clearing the mark keeps it in a radio menu
  EXPECT_EQ(ask(&radio->base, 37, 1), 1);
  EXPECT_EQ(ask(&radio->base, 38, 7, 1), 1);  // no such item
  MENU_OBJECT_T* boxes = menu(8, 3, 1, {"Wine", "Beer", "Tea"}, true, 12);
  type(boxes, " ");
  ask(&boxes->base, 55, KEY_DOWN);
  type(boxes, " ");
  EXPECT_EQ(boxes->marked_count, 2);
  EXPECT_EQ(cells(0, 0, 8), "[X] Wine");
  type(boxes, " ");
  EXPECT_EQ(boxes->marked_count, 1);
  EXPECT_EQ(cells(1, 0, 8), "[ ] Beer");
  ask(&boxes->base, 35, 2, 1);  // a disabled item is not marked
  ask(&boxes->base, 55, KEY_DOWN);
  type(boxes, " ");
  EXPECT_EQ(ask(&boxes->base, 37, 2), 0);
  ask(&boxes->base, 24, 1);  // mark all that are not disabled
  EXPECT_EQ(boxes->marked_count, 2);
}

TEST_F(MenuTest, EnterSendsTheItemsMessageOrTheDoneMessage) {
  int cls = create_class(nullptr, 8, 0, 0, 0);
  add_class_message(cls, 700, -50);
  add_class_message(cls, 701, -51);
  MENU_OBJECT_T* boxes = menu(cls, 2, 1, {"a", "b"});
  nth_item(boxes, 0)->message = 700;
  EXPECT_EQ(ask(&boxes->base, 55, KEY_ENTER), 1050);  // the method's answer ends a loop
  ASSERT_EQ(interp.methods.size(), 1u);
  EXPECT_EQ(interp.methods[0].message, 700);
  ask(&boxes->base, 26, 701);
  interp.methods.clear();
  EXPECT_EQ(ask(&boxes->base, 55, KEY_ENTER), 1051);  // check boxes with a done message
  ASSERT_EQ(interp.methods.size(), 1u);
  EXPECT_EQ(interp.methods[0].message, 701);
  ask(&boxes->base, 35, 0, 1);
  EXPECT_EQ(ask(&boxes->base, 55, KEY_ENTER), 0);  // a disabled item chooses nothing
  // An item whose value is an object sends its message to that object.
  int other = create_class(nullptr, 2, 0, 0, 0);
  add_class_message(other, 702, -52);
  OBJECT_T* target = make("T", other);
  MENU_OBJECT_T* m = menu(3, 1, 1, {"x"});
  m->first_item->message = 702;
  m->first_item->value = target->id;
  m->first_item->flags |= MI_OBJECT;
  interp.methods.clear();
  ask(&m->base, 55, KEY_ENTER);
  ASSERT_EQ(interp.methods.size(), 1u);
  EXPECT_EQ(interp.methods[0].current_object, target->id);
}

TEST_F(MenuTest, AnItemEditedInPlaceTakesTheNewText) {
  static std::deque<int> keys;
  keys = {'X', 'Y', KEY_ENTER};
  edit_key_reader = [] {
    int k = keys.front();
    keys.pop_front();
    return k;
  };
  init_screen_input();
  MENU_OBJECT_T* m = menu(10, 2, 1, {"ab", "cd"}, true);
  EXPECT_TRUE(m->first_item->flags & MI_EDIT);
  ask(&m->base, 39, 0, 1);  // the program flag: the first typed character clears the field
  EXPECT_EQ(ask(&m->base, 203), KEY_ENTER);
  EXPECT_STREQ(m->first_item->mi_name, "XY");
  EXPECT_EQ(ask(&m->base, 145, 0), 1);  // marked changed
  EXPECT_EQ(cells(0, 0, 4), "XY  ");
  keys = {KEY_ENTER};
  ask(&m->base, 145 + 1, 0, 0);
  EXPECT_EQ(ask(&m->base, 203), KEY_ENTER);  // no change: not marked again
  EXPECT_EQ(ask(&m->base, 145, 0), 0);
  // Without a window to edit in, the key is still read and the text kept.
  MENU_OBJECT_T* bare = menu_of(make_image_object("BARE", 10, 0));
  insert_item(bare, 0, 0, "ef");
  const auto plain = event_ops.read_plain_key;
  event_ops.read_plain_key = [] { return int('Z'); };
  EXPECT_EQ(ask(&bare->base, 203), 'Z');
  event_ops.read_plain_key = plain;
  EXPECT_STREQ(bare->first_item->mi_name, "ef");
  edit_key_reader = read_key_number_direct;
}

TEST_F(MenuTest, MouseClicksMakeCurrentAndChoose) {
  int cls = create_class(nullptr, 3, 0, 0, 0);
  add_class_message(cls, 700, -50);
  MENU_OBJECT_T* m = menu(cls, 4, 1, {"a", "b", "c", "d"}, true);
  for (MENU_ITEM_T* i = m->first_item; i; i = i->next) i->message = 700;
  ask(&m->base, 259, 3, 1);  // press on window 3
  EXPECT_EQ(current(m), 2);
  EXPECT_EQ(ask(&m->base, 253, 3, 1), 1050);  // release: Enter
  EXPECT_EQ(ask(&m->base, 259, 9, 1), 0);
  EXPECT_EQ(current(m), 2);
  EXPECT_EQ(ask(&m->base, 259, 0, 1), 0);
}

// Lists and their scroll bars.

struct ListTest : MenuTest {
  MENU_OBJECT_T* list30() {
    std::vector<std::string> texts;
    for (int i = 0; i < 30; ++i) texts.push_back("item " + std::to_string(i));
    MENU_OBJECT_T* l = menu(6, 10, 1, {}, false, 10);
    for (const std::string& t : texts) send_message(&l->base, 57, mv_int(0), mv_text(t.c_str()));
    join(l);
    return l;
  }
  // Joins the DESKTOP's focus ring, which puts the list on the screen: the bar repaints only
  // for an owner that has a focus node.
  static void join(MENU_OBJECT_T* l) {
    EXPECT_EQ(ask(&l->base, 279, DESKTOP_ID), 0);
    EXPECT_NE(l->base.focus_node, nullptr);
  }
};

TEST_F(ListTest, AListPagesAndJumpsWithItsKeys) {
  MENU_OBJECT_T* l = list30();
  EXPECT_EQ(cells(0, 0, 6), "item 0");
  EXPECT_EQ(cells(9, 0, 6), "item 9");
  struct { int key, want_current, want_top; } steps[] = {
      {KEY_PGDN, 9, 9}, {KEY_PGDN, 18, 18}, {KEY_PGDN, 27, 27}, {KEY_PGDN, 29, 27},
      {KEY_PGUP, 20, 18}, {KEY_PAGE_BOTTOM, 27, 18}, {KEY_PAGE_TOP, 18, 18},
      {KEY_FIRST, 0, 0}, {KEY_LAST_PAGE, 29, 20}, {KEY_PGUP, 20, 11}, {KEY_PGUP, 11, 2},
      {KEY_PGUP, 0, 0},
  };
  for (auto s : steps) {
    ask(&l->base, 55, s.key);
    EXPECT_EQ(current(l), s.want_current) << s.key;
    EXPECT_EQ(top_index(l), s.want_top) << s.key;
  }
  ask(&l->base, 55, KEY_PGDN);
  EXPECT_EQ(cells(0, 0, 6), "item 9");
  // Down past the page scrolls by one row.
  ask(&l->base, 274, 17);
  ask(&l->base, 55, KEY_DOWN);
  ask(&l->base, 55, KEY_DOWN);
  EXPECT_EQ(current(l), 19);
  EXPECT_EQ(top_index(l), 10);
  EXPECT_EQ(cells(9, 0, 7), "item 19");
}

TEST_F(ListTest, TheScrollBarShowsWhatLiesBeforeAndAfterThePage) {
  MENU_OBJECT_T* l = list30();
  OBJECT_T* bar = owner_scroll_bar(&l->base);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->window, nullptr);
  auto* s = reinterpret_cast<SCROLL_OBJECT_T*>(bar);
  EXPECT_EQ(s->column, 10);
  EXPECT_EQ(s->height, 8);
  EXPECT_EQ(cells(0, 10, 1), " ");
  EXPECT_EQ(cells(9, 10, 1), "\x1F");
  EXPECT_EQ(cells(5, 10, 1), "\xB0");
  ask(&l->base, 55, KEY_PGDN);
  EXPECT_EQ(cells(0, 10, 1), "\x1E");
  // A click on the after arrow pages forward; the bar answers for the list.
  mouse_set_position(10 * 8, 9 * 8);
  int16_t column = 0;
  EXPECT_EQ(mv_long(send_message(&l->base, 206, mv_out_word(&column), mv_int(259))), -3);
  EXPECT_EQ(top_index(l), 18);
  mouse_set_position(10 * 8, 0);
  send_message(&l->base, 206, mv_out_word(&column), mv_int(259));
  EXPECT_EQ(top_index(l), 9);
  mouse_set_position(10 * 8, 4 * 8);  // the track: no page
  EXPECT_EQ(mv_long(send_message(&l->base, 206, mv_out_word(&column), mv_int(259))), -3);
  EXPECT_EQ(top_index(l), 9);
  // When all items fit both arrows are blank and clicks on them do nothing.
  MENU_OBJECT_T* few = menu(6, 10, 1, {}, false, 10);
  for (const char* t : {"one", "two", "three"}) send_message(&few->base, 57, mv_int(0), mv_text(t));
  join(few);
  OBJECT_T* few_bar = owner_scroll_bar(&few->base);
  ASSERT_NE(few_bar, nullptr);
  EXPECT_EQ(ask(&few->base, 55, KEY_PAGE_BOTTOM), 0);
  EXPECT_EQ(current(few), 2);  // a list of 3 on a page of 10: the third item
  display_stack_raise(few->base.id, 0);
  for (int row : {0, 9}) {
    mouse_set_position(10 * 8, row * 8);
    EXPECT_EQ(mv_long(send_message(few_bar, 206, mv_out_word(&column), mv_int(259))), -3);
    EXPECT_EQ(mv_long(send_message(&few->base, 206, mv_out_word(&column), mv_int(259))), -3);
    EXPECT_EQ(top_index(few), 0);
  }
}

TEST_F(ListTest, AppendingBelowThePageRepaintsOnlyTheScrollBar) {
  MENU_OBJECT_T* l = list30();
  OBJECT_T* bar = owner_scroll_bar(&l->base);
  ask(&l->base, 55, KEY_PGDN);
  ask(&l->base, 55, KEY_PGUP);  // the bar shows "more after" already
  static std::vector<int> painted;  // the cells where painting starts
  painted.clear();
  auto kept = screen_drivers[DRV_VIDEO].write_raw;
  screen_drivers[DRV_VIDEO].write_raw = [](const uint8_t*, int) { painted.push_back(screen.cursor); };
  send_message(&l->base, 57, mv_int(0), mv_text("item 30"));
  for (int c : painted) ADD_FAILURE() << "painted at row " << c / 80 << " column " << c % 80;
  screen_drivers[DRV_VIDEO].write_raw = kept;
  EXPECT_EQ(l->item_count, 31);
  // A list whose bar had nothing after the page: appending repaints the bar's cells only.
  MENU_OBJECT_T* short_list = menu(6, 10, 1, {}, false, 10);
  for (int i = 0; i < 10; ++i) send_message(&short_list->base, 57, mv_int(0), mv_text("x"));
  join(short_list);
  OBJECT_T* short_bar = owner_scroll_bar(&short_list->base);
  ASSERT_NE(short_bar, nullptr);
  painted.clear();
  screen_drivers[DRV_VIDEO].write_raw = [](const uint8_t*, int) { painted.push_back(screen.cursor); };
  send_message(&short_list->base, 57, mv_int(0), mv_text("below"));
  screen_drivers[DRV_VIDEO].write_raw = kept;
  ASSERT_FALSE(painted.empty());
  for (int cell : painted) EXPECT_EQ(cell % 80, 10) << cell;
  EXPECT_NE(bar, nullptr);
}

TEST_F(ListTest, ABarMovedByItsOffsetLeavesNoStaleColumnAndADestroyedBarIsMadeAgain) {
  MENU_OBJECT_T* l = list30();
  OBJECT_T* bar = owner_scroll_bar(&l->base);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(cells(9, 10, 1), "\x1F");
  ask(&l->base, 142, 3);
  EXPECT_EQ(ask(&l->base, 143), 3);
  EXPECT_EQ(cells(9, 10, 3), "   ");
  EXPECT_EQ(cells(9, 13, 1), "\x1F");
  int id = bar->id;
  ask(bar, 204, 0);
  EXPECT_EQ(l->scroll_bar, nullptr);
  EXPECT_EQ(live_object(id), nullptr);
  EXPECT_EQ(cells(9, 13, 1), " ");
  ask(&l->base, 220, 1);
  OBJECT_T* again = owner_scroll_bar(&l->base);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->window, nullptr);
  EXPECT_EQ(cells(9, 10, 1), "\x1F");
}

TEST_F(ListTest, ABarIsFoundByItsDottedNameUnlessTheNameIsTooLong) {
  MENU_OBJECT_T* l = menu(6, 10, 1, {}, false, 10);
  OBJECT_T* named = create_object(&l->base, 48, 5, "SCROLL_BAR", 0, 0, 0);
  EXPECT_EQ(find_scroll_bar(&l->base), named);
  std::string long_name(250, 'L');
  OBJECT_T* owner = make_image_object(long_name.c_str(), 6, l->base.image);
  OBJECT_T* other = create_object(owner, 48, 5, "SCROLL_BAR", 0, 0, 0);
  OBJECT_T* made = find_scroll_bar(owner);  // "%s.SCROLL_BAR" does not fit: a new bar
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, other);
  EXPECT_EQ(made->parent, owner);
  EXPECT_STREQ(made->label, "SCROLL_BAR");
}

TEST_F(ListTest, DeletingSortingClearingAndCopies) {
  MENU_OBJECT_T* l = menu(6, 3, 1, {}, false, 10);
  for (const char* t : {"pear", "apple", "fig"}) send_message(&l->base, 57, mv_int(0), mv_text(t));
  ask(&l->base, 274, 2);
  ask(&l->base, 60, 0);  // sorted; the old current index becomes top and current
  EXPECT_STREQ(nth_item(l, 0)->mi_name, "apple");
  EXPECT_EQ(current(l), 2);
  ask(&l->base, 58, -99);
  EXPECT_EQ(l->item_count, 2);
  EXPECT_EQ(current(l), 1);
  // Copying five items into a list of two extends it first.
  MENU_OBJECT_T* five = menu(3, 1, 1, {"1", "2", "3", "4", "5"});
  copy_items(five, 0, l, 0, 5);
  EXPECT_EQ(l->item_count, 5);
  EXPECT_STREQ(nth_item(l, 4)->mi_name, "5");
  copy_items(five, 3, l, 0, 5);  // past the source's end the copy stops
  EXPECT_STREQ(nth_item(l, 0)->mi_name, "4");
  EXPECT_STREQ(nth_item(l, 2)->mi_name, "3");
  // A list that copies itself gains exactly its former items once.
  ask(&l->base, 404, l->base.id);
  EXPECT_EQ(l->item_count, 10);
  EXPECT_STREQ(nth_item(l, 5)->mi_name, "4");
  MENU_OBJECT_T* two = menu(6, 2, 1, {}, false, 10);
  for (const char* t : {"a", "b"}) send_message(&two->base, 57, mv_int(0), mv_text(t));
  ask(&two->base, 405, two->base.id, 1);  // inserted at 1 x 2
  std::vector<std::string> got;
  for (MENU_ITEM_T* i = two->first_item; i; i = i->next) got.push_back(i->mi_name);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "a", "b"}));
  ask(&two->base, 59);
  EXPECT_EQ(two->item_count, 0);
  EXPECT_EQ(two->current_item, nullptr);
}

TEST_F(MenuTest, LinkedItemsShareAChangedText) {
  MENU_OBJECT_T* a = menu(3, 2, 1, {"one", "two"}, true);
  MENU_OBJECT_T* b = menu(3, 2, 1, {"uno", "dos"}, true);
  start_link_group(2);
  add_to_link_group(a->base.id, 1);
  add_to_link_group(b->base.id, 0);
  share_item_text(a->base.id, 1, "zwei");
  EXPECT_STREQ(nth_item(b, 0)->mi_name, "zwei");
  EXPECT_EQ(ask(&b->base, 145, 0), 1);
  EXPECT_STREQ(nth_item(a, 1)->mi_name, "two");  // the sender keeps its own
  // A refresh takes the changed member's text.
  nth_item(b, 0)->flags &= uint8_t(~MI_CHANGED);
  mem_free(&nth_item(b, 0)->mi_name);
  mem_strdup(&nth_item(b, 0)->mi_name, "three");
  nth_item(b, 0)->flags |= MI_CHANGED;
  ask(&a->base, 452);
  EXPECT_STREQ(nth_item(a, 1)->mi_name, "three");
}

TEST_F(MenuTest, MessageObjectsShowTextsInTheirWindows) {
  int p = fake_pages.page(0, 0, 2, 40);
  fake_pages.window(0, 0, 10);
  fake_pages.window(1, 0, 1);
  OBJECT_T* msg = make_image_object("MSG", 2, p);
  put_on_screen(msg);
  send_message(msg, 18, mv_int(0), mv_text("Hello"));
  EXPECT_EQ(cells(0, 0, 5), "Hello");
  EXPECT_STREQ(mv_string(send_message(msg, 17, mv_int(-99), mv_int(0))), "Hello");
  ask(msg, 208, 1, 0);
  EXPECT_EQ(cells(0, 0, 1), "\x1E");
  EXPECT_EQ(cells(1, 0, 1), " ");
  ask(msg, 59);
  EXPECT_EQ(cells(0, 0, 10), "          ");
  EXPECT_EQ(ask(msg, 55, KEY_ENTER), 1);
  EXPECT_EQ(ask(msg, 55, 'x'), 0);
  EXPECT_EQ(ask(msg, 337), 40);
  OBJECT_T* hidden = make_image_object("H", 2, p);
  send_message(hidden, 18, mv_int(1), mv_text("Z"));  // not on the screen: only the slot
  EXPECT_EQ(fake_pages.slots[2], "Z");
  EXPECT_EQ(cells(1, 0, 1), " ");
}

}  // namespace
}  // namespace qx::test
