// Screen images over a fake program's pages on the fake console: the display stack and
// shared windows, the windows of pages and virtual images with their malformed definitions,
// text formatting in windows, item grids, the scroll bar's place, moves, and the UI state
// kept around a nested run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/natset.h"
#include "lib/textwin.h"
#include "tests/ui/fakepages.h"
#include "ui/dispstk.h"
#include "ui/image.h"
#include "ui/item.h"
#include "ui/linkgrp.h"
#include "ui/objgeom.h"
#include "ui/object.h"
#include "ui/pagehook.h"
#include "ui/ui_class.h"
#include "ui/ui_init.h"
#include "ui/ui_send.h"
#include "ui/uievent.h"
#include "ui/uistate.h"
#include "ui/virtimg.h"
#include "ui/wintext.h"

namespace qx::test {
namespace {

// The tests lay out pages and windows in a fake program's page store, attach objects to them, and
// check the outcome in the display stack, the text windows, the raw page and window records, and
// the recorded messages. Page numbers are positive images and virtual images negative ones, and
// both go through the same window-number lookup. The display tests depend on order, because
// objects share a page's window through a count kept per page and the stack runs from bottom to
// top. The last two tests swap the whole object system out and back through a saved state, which
// must either succeed completely or leave everything as it was. This helper sends one message with
// two integer arguments and hands back the answer as an integer.
int32_t ask(OBJECT_T* o, int m, int32_t a1 = 0, int32_t a2 = 0) {
  return mv_long(send_message(o, m, mv_int(a1), mv_int(a2)));
}

using ImageStack = ImageTest;

TEST_F(ImageStack, ObjectsOnOnePageShareOneWindowUntilTheLastIsHidden) {
  // The page is three rows of 20 cells at the screen's origin, and its only window starts at row
  // 1, column 2. That is why the title is looked for at cell 0,0 and the slot text at 1,2.
  int p = fake_pages.page(0, 0, 3, 20, "Title");
  int w = fake_pages.window(1, 2, 6);
  fake_pages.slots[size_t(w)] = "Hello ";
  OBJECT_T* a = make_image_object("A", 2, p);
  OBJECT_T* b = make_image_object("B", 2, p);
  put_on_screen(a);
  ASSERT_NE(a->window, nullptr);
  EXPECT_EQ(cells(0, 0, 5), "Title");
  EXPECT_EQ(cells(1, 2, 5), "Hello");
  put_on_screen(b);
  EXPECT_EQ(b->window, a->window);
  EXPECT_EQ(page_display_count(p), 2);
  // The display count sits in the upper six bits of the flags byte, so two displays read as 2 << 2
  // = 8. The mask drops the low two bits, which are not part of the count.
  EXPECT_EQ(fake_pages.page_record(p)[pagerec::FLAGS] & 0xFC, 8);
  EXPECT_EQ(fake_pages.draws, 1);  // the second object paints into the window it shares
  // The object that opened the window goes first, so the window has to belong to the page's count
  // and not to its first user.
  display_stack_remove(a, 1);      // hiding one leaves the window to the other
  EXPECT_EQ(a->window, nullptr);
  ASSERT_NE(b->window, nullptr);
  EXPECT_EQ(cells(1, 2, 5), "Hello");
  display_stack_remove(b, 1);
  EXPECT_EQ(b->window, nullptr);
  EXPECT_EQ(textwin.top, textwin.base);
  EXPECT_EQ(cells(1, 2, 5), "     ");  // the base window shows again
  EXPECT_EQ(page_display_count(p), 0);
}

// The count in the page record has only six bits, while the real count must go on past it. With
// 300 objects on one page, a count taken modulo 64 would be 44 and one stuck at 63 would also run
// out early. Either way the window would close while objects still use it.
TEST_F(ImageStack, MoreObjectsThanTheStackAndTheCountByteHold) {
  int p = fake_pages.page(0, 0, 1, 10);
  fake_pages.window(0, 0, 4);
  std::vector<OBJECT_T*> shown;
  for (int i = 0; i < 300; ++i) {
    OBJECT_T* o = make_image_object("O", 2, p);
    put_on_screen(o);
    shown.push_back(o);
  }
  EXPECT_EQ(display_stack.count, 300);
  EXPECT_EQ(display_stack_index(shown[299]->id), 299);
  EXPECT_EQ(page_display_count(p), 300);
  EXPECT_EQ(fake_pages.page_record(p)[pagerec::FLAGS] >> 2, 63);  // the byte saturates
  // Removes all but the newest object, bringing the true count from 300 down to 1.
  for (size_t i = 0; i + 1 < shown.size(); ++i) display_stack_remove(shown[i], 1);
  ASSERT_NE(shown.back()->window, nullptr);  // no wrap: the last object still has the window
  display_stack_remove(shown.back(), 1);
  EXPECT_EQ(textwin.top, textwin.base);
}

TEST_F(ImageStack, RaisingVisibilityAndTheDroppedTop) {
  int p = fake_pages.page(0, 0, 2, 10);
  fake_pages.window(0, 0, 4);
  // The second page covers the same cells as the first, so the order of the text windows shows
  // which object is on top.
  int q = fake_pages.page(0, 0, 2, 10);
  fake_pages.window(0, 0, 4);
  OBJECT_T* a = make_image_object("A", 2, p);
  OBJECT_T* b = make_image_object("B", 2, q);
  put_on_screen(a);
  put_on_screen(b);
  EXPECT_EQ(textwin.top, b->window);
  // The stack goes from A, B to B, A, and the text window order has to follow it.
  display_stack_raise(a->id, 0);
  EXPECT_EQ(textwin.top, a->window);
  EXPECT_EQ(display_stack.ids[1], a->id);
  EXPECT_EQ(set_display_visible(b, 0), 0);
  // A hidden object keeps its place on the stack as a negative id and only its window is closed.
  // Showing it again can therefore find the entry and open a window anew.
  EXPECT_EQ(display_stack.ids[0], -b->id);
  EXPECT_EQ(b->window, nullptr);
  EXPECT_EQ(set_display_visible(b, 1), 0);
  EXPECT_NE(b->window, nullptr);
  display_stack_remove(b, 1);
  // The negative id in the answer tells this case apart from the 0 of a change that was made.
  EXPECT_EQ(set_display_visible(b, 0), -b->id);  // hiding an object not on the stack
  display_stack_drop_top();
  EXPECT_EQ(display_stack.count, 0);
  EXPECT_NE(a->window, nullptr);  // dropping touches no screen
}

// Windows of images.

struct VirtualCase {
  // The list is written as the program passes it: the base image first, then the entries, and the
  // number of windows last. An entry above 0 is a single window, while -1, -2 and -3 start a
  // column, a run and a block with their own parameters.
  const char* name;
  std::vector<int32_t> list;  // base, entries..., count
  std::vector<int> want;      // the window list, empty: error 12 expected
};

TEST_F(ImageStack, VirtualImagesFromEntries) {
  int p = fake_pages.page(0, 0, 5, 60);
  // Windows count from 1 row by row, so one step down adds 6. The block entry -3, 8, 4, 3 starts
  // at window 8 and takes 4 across and 3 down: 8 to 11, 14 to 17, 20 to 23. The column entry -1,
  // 3, 4 gives 3, 9, 15, 21.
  fake_pages.grid(0, 0, 5, 6, 4);  // 30 windows, 5 rows of 6
  const VirtualCase cases[] = {
      {"a block of 3 x 4 row by row", {p, -3, 8, 4, 3, 12}, {8, 9, 10, 11, 14, 15, 16, 17, 20, 21, 22, 23}},
      {"a column", {p, -1, 3, 4, 4}, {3, 9, 15, 21}},
      {"a run and single windows", {p, 30, -2, 5, 3, 1, 5}, {30, 5, 6, 7, 1}},
      {"fewer entries than the count leave zeros", {p, 2, 3}, {2, 0, 0}},
  };
  for (const VirtualCase& c : cases) {
    std::vector<FakeOperand> ops;
    for (int32_t v : c.list) ops.push_back(imm(v));
    clear_error();
    // A second argument of 0 asks for a new image. The answer is the negated number of its record,
    // so it is negated again for the lookup.
    int image = define_virtual_image(interp.list(ops), 0);
    ASSERT_LT(image, 0) << c.name;
    EXPECT_FALSE(error_pending()) << c.name;
    const VIRTUAL_IMAGE_T* v = virtual_image(-image);
    EXPECT_EQ(std::vector<int>(v->windows, v->windows + v->count), c.want) << c.name;
  }
  // An image on a virtual base maps the numbers through it, and 1124 extends.
  int block = -1;
  // The base is the block made by the first case. Its 12th window is page window 23 and its first
  // two are 8 and 9, so the new list holds page windows and not positions in the block.
  int on_block = define_virtual_image(interp.list({imm(block), imm(12), imm(-2), imm(1), imm(2), imm(3)}), 0);
  const VIRTUAL_IMAGE_T* v = virtual_image(-on_block);
  EXPECT_EQ(std::vector<int>(v->windows, v->windows + v->count), (std::vector<int>{23, 8, 9}));
  EXPECT_EQ(v->source, 1);
  EXPECT_EQ(image_window_index(on_block, 1), 23);
  // Passing an existing image appends to it. The entry 1 is still taken through the block the
  // image was built on and becomes page window 8, although the list itself names base 0.
  define_virtual_image(interp.list({imm(0), imm(1), imm(1)}), on_block);
  // The record is looked up again after the extension, so the checks do not rely on the earlier
  // pointer.
  v = virtual_image(-on_block);
  EXPECT_EQ(v->count, 4);
  EXPECT_EQ(v->windows[3], 8);
}

TEST_F(ImageStack, MalformedVirtualImagesGiveError12) {
  int p = fake_pages.page(0, 0, 2, 40);
  // Two rows of three make windows 1 to 6. A run of three from 5 reaches 7, and a column of three
  // from 2 reaches 8, so the last place of each stays 0.
  fake_pages.grid(0, 0, 2, 3, 4);  // 6 windows
  const VirtualCase cases[] = {
      {"an entry past the count", {p, 1, 2, 3, 2}, {1, 2}},
      {"a block larger than the count", {p, -3, 1, 3, 2, 4}, {1, 2, 3, 4}},
      {"a window outside the base page", {p, 7, 1}, {0}},
      {"a run off the page", {p, -2, 5, 3, 3}, {5, 6, 0}},
      {"a column off the page's bottom", {p, -1, 2, 3, 3}, {2, 5, 0}},
      {"an image beyond the page count", {p + 1, 1, 1}, {}},
      {"a virtual base that does not exist", {-9, 1, 1}, {}},
      {"count 0", {p, 0}, {}},
      {"count 256", {p, 256}, {}},
  };
  for (const VirtualCase& c : cases) {
    std::vector<FakeOperand> ops;
    for (int32_t v : c.list) ops.push_back(imm(v));
    clear_error();
    int image = define_virtual_image(interp.list(ops), 0);
    EXPECT_EQ(error_number(), 12) << c.name;
    // An empty expected list stands for a definition that gives no image at all, as with a bad
    // base or count. The others report the error but still leave an image holding the entries that
    // fitted.
    if (c.want.empty()) {
      EXPECT_EQ(image, 0) << c.name;
      continue;
    }
    const VIRTUAL_IMAGE_T* v = virtual_image(-image);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_EQ(std::vector<int>(v->windows, v->windows + v->count), c.want) << c.name;
  }
  // The 256th virtual image.
  free_virtual_images();
  // The cases above end with error 12 pending, which would hide whether filling the table raises
  // one.
  clear_error();
  // Numbers are handed out from 1 without gaps once the table has been freed, and 0 is kept for
  // failure.
  for (int i = 0; i < MAX_VIRTUAL_IMAGES; ++i) ASSERT_EQ(new_virtual_image(p, 1), i + 1);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(new_virtual_image(p, 1), 0);
  EXPECT_EQ(error_number(), 12);
  // A window number outside an image: error 12 and window 1.
  clear_error();
  EXPECT_EQ(image_window_index(p, 9), 1);
  EXPECT_EQ(error_number(), 12);
}

TEST_F(ImageStack, WindowColoursOptionsAndPlaces) {
  int p = fake_pages.page(0, 0, 3, 40);
  int w = fake_pages.window(2, 7, 5);
  set_window_colour(p, 1, 0x1E);
  EXPECT_EQ(get_window_colour(p, 1), 0x1E);
  // Mode 2 writes both bytes of the value: 0x2010 puts 0x10 in the options and 0x20 in the editor
  // byte. Modes 0 and 1 then clear and set option bits, and the editor byte stays 0x20 through
  // both.
  set_window_options(p, 1, 0x2010, 2);
  EXPECT_EQ(fake_pages.window_record(w)[winrec::OPTIONS], 0x10);
  EXPECT_EQ(fake_pages.window_record(w)[winrec::EDITOR], 0x20);
  set_window_options(p, 1, 0x10, 0);
  EXPECT_EQ(fake_pages.window_record(w)[winrec::OPTIONS], 0);
  set_window_options(p, 1, 0x08, 1);
  EXPECT_EQ(fake_pages.window_record(w)[winrec::OPTIONS], 0x08);
  EXPECT_EQ(fake_pages.window_record(w)[winrec::EDITOR], 0x20);
  // A first colour given as 0 reads back as 255, while the second comes back as it was given.
  set_image_colours(p, 0, 0x4F);
  int c1 = 0, c2 = 0;
  get_image_colours(p, &c1, &c2);
  EXPECT_EQ(c1, 255);
  EXPECT_EQ(c2, 0x4F);
  int row = 0, col = 0;
  window_position(p, 1, &row, &col);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 7);
  // A page whose window range runs past the window table holds only the windows there are.
  uint8_t* pg = fake_pages.page_record(p);
  // Read low byte first, the two bytes make 0xEA60, or 60000, far past the one window that exists.
  // The count has to stop at the table's end instead of reading beyond it.
  pg[pagerec::LAST_WINDOW] = 0x60, pg[pagerec::LAST_WINDOW + 1] = 0xEA;
  EXPECT_EQ(image_window_count(p), 1);
  OBJECT_T* o = make_image_object("O", 2, p);
  int column = 0;
  // Column 9 lies in the window that starts at column 7, so the offset within it is 2. The next
  // two calls separate a cell on the page but in no window, -2, from a cell below the three-row
  // page, 0.
  EXPECT_EQ(image_window_at(o, 2, 9, &column), 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(image_window_at(o, 1, 9, &column), -2);
  EXPECT_EQ(image_window_at(o, 5, 9, &column), 0);
}

// Text in windows.

struct TextCase {
  const char* name;
  // As the cases use it, a small type is the number of decimals, 128 is a date, 129 a real and 255
  // plain text. The length is the window's width, to which the result is padded: "12.5" with type
  // 2 and length 8 becomes "12.50" behind three blanks.
  int type, length, options, centre;
  const char* text;
  int n;            // window number as given (negative: fill an empty window)
  const char* want;
};

TEST_F(ImageStack, TextsAreFormattedByTheWindowsType) {
  const TextCase cases[] = {
      {"a text as it is", 255, 8, 0, 0, "abc", 1, "abc     "},
      {"exactly two decimals", 2, 8, 0, 0, "12.5", 1, "   12.50"},
      {"a 0 before a leading point", 2, 8, 0, 0, ".5", 1, "    0.50"},
      {"a minus stays in front", 2, 8, 0, 0, "-1.2", 1, "   -1.20"},
      {"leading blanks skipped, missing digits 0", 2, 8, 0, 0, "   7", 1, "    7.00"},
      {"digits beyond the decimals dropped", 2, 8, 0, 0, "3.14159", 1, "    3.14"},
      {"no decimals drops the fraction", 0, 8, 0, 0, "12.9", 1, "      12"},
      {"option 0x10: zeros show as empty", 2, 8, 0x10, 0, " 0.00", 1, "        "},
      {"option 0x10 keeps a value", 2, 8, 0x10, 0, "0.01", 1, "    0.01"},
      {"an empty text with a negative window fills it", 2, 6, 0x10, 0, "0", -1, "______"},
      {"an empty text clears", 255, 6, 0, 0, "", 1, "      "},
      {"a real copies its rest to the next blank", 129, 10, 0, 0, "1.5e+03 x", 1, "   1.5e+03"},
      {"centred", 255, 9, 0, 1, "abc", 1, "   abc   "},
      {"a number centred has no room left", 1, 6, 0, 1, "4", 1, "   4.0"},
      {"a date in the date form", 128, 8, 0, 0, "2/9/92", 1, "02/09/92"},
  };
  for (const TextCase& c : cases) {
    // Each case gets its own page store, so its page and window are the first ones there. It is
    // installed in place of the fixture's store and lives only for this pass of the loop.
    FakePages local;
    local.install();
    int p = local.page(0, 0, 1, 20);
    int w = local.window(0, 0, c.length, c.type);
    local.window_record(w)[winrec::OPTIONS] = uint8_t(c.options);
    local.window_record(w)[winrec::CENTRE] = uint8_t(c.centre);
    clear_error();
    show_text_in_window(p, c.n, c.text, 0, 0, nullptr);
    EXPECT_EQ(local.slots[size_t(w)], c.want) << c.name;
    EXPECT_FALSE(error_pending()) << c.name;
  }
  // The last local store is gone by now, so the fixture's own has to be put back before anything
  // else uses the pages.
  fake_pages.install();
}

TEST_F(ImageStack, ABadDateStaysAsItIsAndTheEarlierErrorStaysPending) {
  int p = fake_pages.page(0, 0, 1, 20);
  int w = fake_pages.window(0, 0, 8, 128);
  // An unrelated error is left pending on purpose: trying the date must neither replace nor clear
  // it. The second call starts with none pending and must not leave one behind.
  set_error(25);
  show_text_in_window(p, 1, "13/45/92", 0, 0, nullptr);
  EXPECT_EQ(fake_pages.slots[size_t(w)], "13/45/92");
  EXPECT_EQ(error_number(), 25);
  clear_error();
  show_text_in_window(p, 1, "99/99/92", 0, 0, nullptr);
  EXPECT_FALSE(error_pending());
}

// The colour is chosen in this order: the caller's when forced, the window's own, the caller's
// unforced, and the page's window colour when the caller gives 0.
TEST_F(ImageStack, TheSettingsDecimalCharacterAndColourRules) {
  int p = fake_pages.page(0, 0, 1, 40);
  int own = fake_pages.window(0, 0, 8, 2, 0x1F);
  int none = fake_pages.window(0, 10, 8, 255);
  // The separator is a global setting that applies to both the text read and the text written. It
  // goes back to the defaults right after the one call that needs it.
  natset().decimal_separator = ',';
  show_text_in_window(p, 1, "12,5", 0x70, 0, nullptr);
  natset_defaults();
  EXPECT_EQ(fake_pages.slots[size_t(own)], "   12,50");
  EXPECT_EQ(fake_pages.puts.back().colour, 0x1F);  // the window's own colour wins
  show_text_in_window(p, 1, "1", 0x70, 1, nullptr);
  EXPECT_EQ(fake_pages.puts.back().colour, 0x70);  // unless forced
  show_text_in_window(p, 2, "x", 0x70, 0, nullptr);
  EXPECT_EQ(fake_pages.puts.back().colour, 0x70);  // a window without its own takes it
  fake_pages.page_record(p)[pagerec::WINDOW_COLOUR] = 0x3C;
  show_text_in_window(p, 2, "x", 0, 0, nullptr);
  EXPECT_EQ(fake_pages.puts.back().colour, 0x3C);  // 0: the page's window colour
  EXPECT_EQ(fake_pages.puts.back().window, none);
}

// Geometry.

TEST_F(ImageStack, ItemGridsFromTheRowsOfWindows) {
  struct Grid {
    // Message 127 carries columns and rows. Message 417 carries the items per row, or 0 when there
    // is a single row, and then 1, or 0 when there is a single column.
    const char* name;
    int rows, per_row;
    std::vector<int> want;  // 417 a1, a2, 127 a1, a2
  } grids[] = {
      {"two rows of three", 2, 3, {3, 1, 3, 2}},
      {"one row of four (a menu bar)", 1, 4, {0, 1, 4, 1}},
      {"a column of ten", 10, 1, {1, 0, 1, 10}},
  };
  int cls = recording_class();
  for (const Grid& g : grids) {
    int p = fake_pages.page(0, 0, g.rows, 60);
    fake_pages.grid(0, 0, g.rows, g.per_row, 5);
    OBJECT_T* o = make_image_object("G", cls, p);
    received.clear();
    set_item_grid(o);
    // The entries are indexed right below, so a wrong number of messages must stop the test here.
    ASSERT_EQ(received.size(), 2u) << g.name;
    std::vector<int> got = {mv_long(received[0].a1), mv_long(received[0].a2), mv_long(received[1].a1),
                            mv_long(received[1].a2)};
    EXPECT_EQ(received[0].message, 417);
    EXPECT_EQ(received[1].message, 127);
    EXPECT_EQ(got, g.want) << g.name;
  }
  int uneven = fake_pages.page(0, 0, 2, 60);
  // Three windows on the first row and one on the second form no rectangle. The four are then
  // treated as a single row, 4 by 1, with a row step of 0.
  fake_pages.grid(0, 0, 1, 3, 5);
  fake_pages.window(1, 0, 5);
  OBJECT_T* o = make_image_object("U", cls, uneven);
  received.clear();
  set_item_grid(o);
  EXPECT_EQ(mv_long(received[1].a1), 4);
  EXPECT_EQ(mv_long(received[1].a2), 1);
  EXPECT_EQ(mv_long(received[0].a1), 0);
}

TEST_F(ImageStack, AMoveShiftsTheWindowThePageOriginAndTheChildrenThatFollow) {
  int p = fake_pages.page(0, 0, 2, 10);
  fake_pages.window(0, 0, 4);
  OBJECT_T* o = make_image_object("O", 2, p);
  put_on_screen(o);
  int cls = recording_class();
  OBJECT_T* follows = create_object(o, 40, cls, "F", 0, 0, 0);
  OBJECT_T* stays = create_object(o, 40, cls, "S", 0, 0, 0);
  // Only this bit differs between the two children, so it alone decides which of them is told
  // about the move.
  follows->flags_a |= 1 << 3;
  // Clearing after both children exist keeps messages from their creation out of the count below.
  received.clear();
  ask(o, 6, 5, 20);  // to row 5, column 20
  EXPECT_EQ(o->window->row, 5);
  EXPECT_EQ(o->window->col, 20);
  EXPECT_EQ(fake_pages.page_record(p)[pagerec::ROW], 5);
  EXPECT_EQ(fake_pages.page_record(p)[pagerec::COLUMN], 20);
  ASSERT_EQ(received.size(), 1u);  // only the child that follows, told by 225
  EXPECT_EQ(received[0].object_id, follows->id);
  EXPECT_EQ(received[0].message, 225);
  EXPECT_EQ(mv_long(received[0].a1), 5);
  EXPECT_EQ(mv_long(received[0].a2), 20);
  (void)stays;
  // Message 5 answers the place in one number, with the row in the upper 16 bits and the column in
  // the lower: 5 * 65536 + 20 = 327700.
  EXPECT_EQ(ask(o, 5), 5 << 16 | 20);
}

TEST_F(ImageStack, TheScrollBarStandsRightOfTheFirstRow) {
  int cls = create_class(nullptr, 6, 0, 0, 0);  // a list class
  int p = fake_pages.page(3, 4, 10, 30);
  fake_pages.grid(0, 1, 10, 1, 12);
  OBJECT_T* o = make_image_object("L", cls, p);
  // The cast relies on objects of a list class being laid out as a MENU_OBJECT_T, so the class
  // created above must keep its base of 6.
  auto* m = reinterpret_cast<MENU_OBJECT_T*>(o);
  m->visible_columns = 1, m->visible_rows = 10, m->items_per_row = 1;
  int row = 0, col = 0;
  EXPECT_EQ(scroll_bar_place(o, &row, &col), 8);
  EXPECT_EQ(row, 0);  // construction moved the page to 0,0
  // The first window starts at column 1 and is 12 cells wide, so the bar stands in column 13.
  EXPECT_EQ(col, 13);
  m->visible_rows = 1;
  EXPECT_EQ(scroll_bar_place(o, &row, &col), -1);
  m->visible_columns = 0;
  EXPECT_EQ(scroll_bar_place(o, &row, &col), -1);
}

// The state kept around a nested run.

TEST_F(ImageStack, ANestedRunSeesAFreshObjectSystemAndTheCallersComesBack) {
  int p = fake_pages.page(0, 0, 2, 10);
  fake_pages.window(0, 0, 4);
  int cls = create_class(nullptr, 2, 0, 0, 0);
  OBJECT_T* menu = make_image_object("MAIN", cls, p);
  put_on_screen(menu);
  ui_event.focus = menu;
  define_virtual_image(interp.list({imm(p), imm(1), imm(1)}), 0);
  start_link_group(2);
  // Taken before the save, because the save empties both tables and these values are what the
  // restore has to bring back.
  int highest = obj_list.highest, classes = class_table.count;
  TEXT_WINDOW_T* window = menu->window;
  UI_STATE_T* saved = save_ui_state();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(find_object_by_name("MAIN"), nullptr);
  EXPECT_EQ(class_table.count, BUILTIN_CLASSES);
  EXPECT_EQ(obj_list.highest, 1);
  EXPECT_EQ(display_stack.count, 0);
  EXPECT_EQ(virtual_images.count, 0);
  EXPECT_EQ(link_groups.count, 0);
  // The nested run uses the same page, so the caller's display count is set aside too. Otherwise
  // the child would seem to share a window that is not its own.
  EXPECT_EQ(page_display_count(p), 0);
  // The nested program: its desktop, a class and an object on the same ids, then its end.
  ASSERT_NE(create_desktop(), nullptr);
  int child_class = create_class(nullptr, 2, 0, 0, 0);
  EXPECT_EQ(child_class, BUILTIN_CLASSES);
  OBJECT_T* child = make_image_object("CHILD", child_class, p);
  // Ids start again in the nested run, so the child has the same number as the saved menu. The
  // restore must therefore bring back the saved tables themselves, since an id alone does not tell
  // the two apart.
  EXPECT_EQ(child->id, menu->id);
  put_on_screen(child);
  // The nested objects are shut down before the restore, while the tables still describe them.
  // After it, the tables belong to the caller again.
  ui_shutdown();
  restore_ui_state(saved);
  EXPECT_EQ(find_object_by_name("MAIN"), menu);
  EXPECT_EQ(obj_list.highest, highest);
  EXPECT_EQ(class_table.count, classes);
  EXPECT_EQ(ui_event.focus, menu);
  EXPECT_EQ(ui_event.press_target, menu);
  EXPECT_EQ(display_stack.count, 1);
  EXPECT_EQ(virtual_images.count, 1);
  EXPECT_EQ(link_groups.count, 1);
  EXPECT_EQ(page_display_count(p), 1);
  // The same window pointer shows that the caller's window was kept through the nested run and not
  // opened again.
  EXPECT_EQ(menu->window, window);
}

TEST_F(ImageStack, ASaveThatCannotAllocateChangesNothing) {
  OBJECT_T* o = make("KEPT");
  int highest = obj_list.highest;
  CLASS_T* classes = class_table.records;
  uint32_t blocks = heap_blocks();
  // The cast comes before the shift because a 32-bit int cannot be shifted by 33. The result, 8
  // GiB, makes the save fail with error 10.
  ui_pages.display_registers_size = size_t(1) << 33;  // more than the heap can hold
  EXPECT_EQ(save_ui_state(), nullptr);
  EXPECT_EQ(error_number(), 10);
  // An unchanged block count shows that whatever the save had already allocated was given back
  // when it failed.
  EXPECT_EQ(heap_blocks(), blocks);
  EXPECT_EQ(find_object_by_name("KEPT"), o);
  EXPECT_EQ(obj_list.highest, highest);
  EXPECT_EQ(class_table.records, classes);
  clear_error();
}

}  // namespace
}  // namespace qx::test
