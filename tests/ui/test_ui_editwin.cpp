// WORD edit windows: the messages around an empty text, positions outside the text, the limits
// of max_line and the line array, tabs, the status line, painting with the block, scrolling,
// reading and writing channels, and the edit window without an editor record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/keytab.h"
#include "lib/memalloc.h"
#include "tests/ui/edittest.h"
#include "ui/dispstk.h"
#include "ui/handlers.h"
#include "ui/ui_class.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

// Adds a helper that creates the window and places it with message 6 before putting it on the
// screen, so a test can read the cells at the row and column it passed in.
struct EditWinTest : EditTest {
  OBJECT_T* shown(int row, int col, int rows, int cols, const char* name = "W") {
    OBJECT_T* w = window(rows, cols, 4, name);
    ask(w, 6, row, col);
    put_on_screen(w);
    return w;
  }
};

TEST_F(EditWinTest, AnEmptyWindowHoldsOneEmptyHardEndedLine) {
  OBJECT_T* w = window(4, 30);
  EXPECT_EQ(ask(w, 337), 44);
  // Rows travel in the high 16 bits and columns in the low 16, so 4 rows by 30 columns is 262174.
  // Cursor and scroll positions are packed the same way.
  EXPECT_EQ(ask(w, 12), 4 << 16 | 30);
  EXPECT_EQ(ask(w, 167), 30);
  EXPECT_EQ(ask(w, 103), 0);
  EXPECT_STREQ(mv_string(send_message(w, 17, mv_int(CURRENT_LINE), mv_int(0))), "");
  // Writing a text without lines still creates the file, with no bytes in it.
  ask_text(w, 141, dir.file("empty.txt"));
  EXPECT_TRUE(dir.exists("empty.txt"));
  EXPECT_EQ(dir.read("empty.txt"), "");
  EXPECT_STREQ(mv_string(send_message(w, 110, mv_int(0), mv_int(0))), "W");
}

TEST_F(EditWinTest, PositionsFromMessagesNeverLeaveTheText) {
  OBJECT_T* w = window(4, 30);
  type(w, "abc");
  struct Case {
    const char* name;
    int message, a1, a2, ask_message, want;
  } cases[] = {
      {"11 takes sizes below 1 as 1", 11, 0, -4, 12, 1 << 16 | 1},
      {"71 below 1 counts as 1", 71, -5, 0, 0, 0},
      {"68 with a negative count moves nothing", 68, 1, -3, 133, 0 << 16 | 3},
      {"268 keeps max_line at 0 or more", 268, -7, 0, 269, 1},
      {"268 keeps max_line at 32766 or less", 268, 40000, 0, 269, 32767},
  };
  // The cases share one window and run in order. An ask_message of 0 skips the check here: the
  // result of 71 is read from hscroll after the loop. Message 269 answers a count, one more than
  // max_line, so -7 gives 1 and 40000 gives 32767.
  for (const Case& c : cases) {
    ask(w, c.message, c.a1, c.a2);
    if (c.ask_message) {
      EXPECT_EQ(ask(w, c.ask_message), c.want) << c.name;
    }
  }
  EXPECT_EQ(ed(w)->hscroll, 1);
  ask(w, 268, 32767);
  // The first case left the window at 1 by 1, so its size is restored before lines are stored.
  ask(w, 11, 4, 30);
  // For a line number below 0 or above max_line, 17 answers an empty text and 18 stores nothing.
  for (int line : {-5, 32767, 40000}) {
    EXPECT_STREQ(mv_string(send_message(w, 17, mv_int(line), mv_int(0))), "") << line;
    send_message(w, 18, mv_int(line), mv_text("x"));
  }
  EXPECT_EQ(lines(w), (Lines{"abc\n"}));
  send_message(w, 18, mv_int(2), mv_text("a text longer than the line width of thirty"));
  EXPECT_EQ(lines(w), (Lines{"abc\n", "\n", "a text longer than the line wi\n"}));
  EXPECT_STREQ(mv_string(send_message(w, 17, mv_int(2), mv_int(0))), "a text longer than the line wi");
}

TEST_F(EditWinTest, TheCursorMovesBelowTheTextAndTypingFillsTheGap) {
  OBJECT_T* w = window(4, 30);
  type(w, "top");
  ask(w, 85, 3);
  EXPECT_EQ(ask(w, 103), 1);
  type(w, "x");
  EXPECT_EQ(lines(w), (Lines{"top\n", "\n", "\n", "x\n"}));
  ask(w, 77);
  EXPECT_EQ(cursor(w), std::make_pair(3, 1));
  ask(w, 76);
  EXPECT_EQ(cursor(w), std::make_pair(0, 0));
}

TEST_F(EditWinTest, MaxLineRefusesMovesEnterAndAFullLastLine) {
  OBJECT_T* w = window(3, 10);
  ask(w, 268, 3);
  ask(w, 85, 5);  // refused
  EXPECT_EQ(cursor(w), std::make_pair(0, 0));
  ask(w, 85, 2);
  key(w, KN_DOWN);
  EXPECT_EQ(cursor(w), std::make_pair(2, 0));
  // With 10 columns the last usable column is 9: k and l are dropped and the cursor stays on
  // column 9.
  type(w, "abcdefghijkl");  // no wrap on max_line; the line holds line_limit + 1 characters
  EXPECT_EQ(lines(w), (Lines{"\n", "\n", "abcdefghij\n"}));
  EXPECT_EQ(cursor(w), std::make_pair(2, 9));
  insert_mode(w, true);
  ask(w, 80);
  // Each inserted character pushes one off the full line: X costs the j and Y the i.
  type(w, "XY");  // insert mode: the last character falls off
  key(w, KN_ENTER);  // nothing on max_line
  EXPECT_EQ(lines(w), (Lines{"\n", "\n", "XYabcdefgh\n"}));
}

TEST_F(EditWinTest, TheLineArrayEndsAtItsCap) {
  OBJECT_T* w = window(4, 30);
  // LINE_CAP - 1 is the index of the last slot, so filling it brings the count to exactly LINE_CAP
  // without an error.
  ask(w, 85, LINE_CAP - 1);
  type(w, "last");
  EXPECT_EQ(ask(w, 103), LINE_CAP);
  EXPECT_FALSE(error_pending());
  ask(w, 85, LINE_CAP);  // storing the line before leaving it is fine; this one cannot be stored
  type(w, "over");
  ask(w, 103);
  EXPECT_EQ(error_number(), 10);
  // The failed store leaves last_line on the last slot.
  EXPECT_EQ(ed(w)->last_line, LINE_CAP - 1);
  clear_error();
}

TEST_F(EditWinTest, TabsInsertBlanksOrMoveTheCursor) {
  OBJECT_T* w = window(4, 30);
  insert_mode(w, true);
  type(w, "abcdeX");
  ask(w, 86, 0, 5);
  // With stops every 4 columns, a tab at column 5 goes to column 8, so three blanks go in before
  // the X.
  ask(w, 55, KN_TAB, 4);
  EXPECT_EQ(lines(w), (Lines{"abcde   X \n"}));
  EXPECT_EQ(cursor(w), std::make_pair(0, 8));
  insert_mode(w, false);
  // In overwrite mode the tab only moves the cursor, from column 8 to the next stop at 12.
  ask(w, 55, KN_TAB, 0);  // width 4
  EXPECT_EQ(cursor(w), std::make_pair(0, 12));
  OBJECT_T* r = window(4, 30, 4, "R");
  insert_mode(r, true);
  // Reading expands tabs to stops every 8 columns: eight blanks from column 0, and seven after the
  // single a below.
  load(r, "\tx");
  EXPECT_EQ(lines(r), (Lines{"        x \n"}));
  OBJECT_T* o = window(4, 30, 4, "O");
  load(o, "a\tb");
  EXPECT_EQ(lines(o), (Lines{"a       b\n"}));
}

TEST_F(EditWinTest, TheStatusLineAsComposed) {
  OBJECT_T* w = window(4, 40, 4, "NOTES");
  char text[300];
  // The composed text is two characters shorter than the width passed: 41 gives 39 and 10 gives 8.
  // The blanks in the middle take up the difference, so the change mark costs one blank and the
  // position stays in place.
  edit_status_text(ed(w), 41, text, sizeof text);
  EXPECT_EQ(std::string(text), "NOTES" + std::string(22, ' ') + " 1 : 1 [OVR]");
  EXPECT_EQ(std::strlen(text), 39u);
  insert_mode(w, true);
  type(w, "ab");
  edit_status_text(ed(w), 41, text, sizeof text);
  EXPECT_EQ(std::string(text), "NOTES*" + std::string(21, ' ') + " 1 : 3 [INS]");
  // Narrow windows: no room for the name, then none for the mark; the position is cut.
  edit_status_text(ed(w), 3, text, sizeof text);
  EXPECT_EQ(std::string(text), "*");
  edit_status_text(ed(w), 2, text, sizeof text);
  EXPECT_EQ(std::string(text), "");
  edit_status_text(ed(w), 10, text, sizeof text);
  EXPECT_EQ(std::string(text), "NOTES* 1");
  // A window wider than the screen line is cut to it.
  edit_status_text(ed(w), 400, text, 257);
  // The buffer size of 257 leaves room for 256 characters and the terminating null.
  EXPECT_EQ(std::strlen(text), 256u);
}

TEST_F(EditWinTest, TheStatusLineOnTheScreenAndAsMessage446) {
  OBJECT_T* w = window(3, 30, 4, "MEMO");
  ask(w, 104, 1);
  ask(w, 6, 2, 5);
  put_on_screen(w);
  type(w, "hi");
  // The window's extra row; the scroll bar beside the window makes the text one longer.
  EXPECT_EQ(cells(5, 5, 30), "MEMO*" + std::string(13, ' ') + " 1 : 3 [OVR]");
  int cls = create_class(nullptr, 4, 0, 0, 0);
  // Binding 446 to a method sends the composed line to the interpreter as its single argument.
  add_class_message(cls, 446, -50);
  OBJECT_T* m = window(3, 20, cls, "SIDE");
  ask(m, 104, 2);
  put_on_screen(m);
  // This must stop the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(interp.methods.empty());
  const MethodCall& call = interp.methods.back();
  EXPECT_EQ(call.message, 446);
  ASSERT_EQ(call.args.size(), 1u);
  EXPECT_EQ(call.args[0].text, "SIDE" + std::string(4, ' ') + " 1 : 1 [OVR]");
}

TEST_F(EditWinTest, PaintingShowsTheTextWithTheMarkedBlock) {
  OBJECT_T* w = shown(2, 5, 3, 20);
  type(w, "hello world");
  EXPECT_EQ(cells(2, 5, 20), "hello world         ");
  // The text covers columns 5 to 15, so column 16 shows the attribute of an unmarked cell.
  int normal = attribute(2, 16);
  EXPECT_EQ(normal, 0x70);
  ask(w, 76);
  ask(w, 88);
  // Four steps right put the cursor on column 9 of the screen. The block includes the cursor's
  // cell, so 5 to 9 are marked and 10 is not.
  key(w, KN_RIGHT, 4);
  for (int c = 5; c <= 9; ++c) EXPECT_NE(attribute(2, c), normal) << c;
  EXPECT_EQ(attribute(2, 10), normal);
  ask(w, 237);
  EXPECT_EQ(attribute(2, 5), normal);
  // A line block takes the whole current line and follows the cursor.
  ask(w, 107, 2);
  ask(w, 88);
  key(w, KN_DOWN);
  EXPECT_EQ(ed(w)->mark_line, 1);
  EXPECT_NE(attribute(3, 5), normal);
  EXPECT_EQ(attribute(2, 5), normal);
}

TEST_F(EditWinTest, ScrollingKeepsTheCursorInTheWindow) {
  OBJECT_T* w = shown(0, 0, 3, 10);
  for (const char* l : {"one", "two", "three", "four"}) {
    type(w, l);
    key(w, KN_ENTER);
  }
  EXPECT_EQ(ed(w)->top_line, 2);
  EXPECT_EQ(cells(0, 0, 10), "three     ");
  EXPECT_EQ(cells(1, 0, 10), "four      ");
  key(w, KN_PGUP);
  EXPECT_EQ(cursor(w), std::make_pair(2, 0));
  EXPECT_EQ(ed(w)->top_line, 0);
  // Each press scrolls by the window's width of 10, giving a left_col of 20, while the cursor
  // column stays within line_limit.
  key(w, 293);  // Ctrl+PgDn
  key(w, 293);
  EXPECT_LE(ed(w)->cur_col, ed(w)->line_limit);
  EXPECT_EQ(ed(w)->left_col, 20);
  ask(w, 131, 1, 2);
  EXPECT_EQ(ask(w, 132), 1 << 16 | 2);
}

TEST_F(EditWinTest, ReadingTakesLineEndsTabsAndTheLastLine) {
  struct Case {
    const char* name;
    std::string file;
    Lines want;
    std::string written;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab\n", "cd\n"}, "ab\r\ncd\r\n"},
      {"LF", "ab\ncd\n", {"ab\n", "cd\n"}, "ab\r\ncd\r\n"},
      {"no final line end", "ab\ncd", {"ab\n", "cd\n"}, "ab\r\ncd\r\n"},
      {"an empty file", "", {}, ""},
      {"a tab", "a\tb\n", {"a       b\n"}, "a       b\r\n"},
      {"a paragraph longer than the line", "aaa bbb ccc ddd\n", {"aaa bbb ", "ccc ddd\n"},
       "aaa bbb ccc ddd\r\n"},
  };
  // A line without "\n" in the expected list was wrapped, not ended. Writing puts CR LF only after
  // hard ends, so "aaa bbb " and "ccc ddd" come out as one line again.
  for (const Case& c : cases) {
    OBJECT_T* w = window(4, 10);
    load(w, c.file);
    EXPECT_EQ(lines(w), c.want) << c.name;
    ask_text(w, 141, dir.file("out.txt"));
    EXPECT_EQ(dir.read("out.txt"), c.written) << c.name;
    EXPECT_FALSE(error_pending()) << c.name;
    ask(w, 204);
  }
}

TEST_F(EditWinTest, WritingWithTheMarginAndEveryLineEnded) {
  OBJECT_T* w = window(4, 10);
  load(w, "aaa bbb ccc ddd\nx\n");
  // The margin of 2 goes before each written line. The wrapped paragraph is joined first, so it
  // gets the margin once.
  ask(w, 247, 2);
  ask_text(w, 141, dir.file("out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "  aaa bbb ccc ddd\r\n  x\r\n");
  // Now the wrapped line is also ended in the file, and its continuation gets a margin of its own.
  ask(w, 245, 1);
  EXPECT_EQ(ask(w, 244), 1);
  EXPECT_EQ(ask(w, 246), 2);
  ask_text(w, 141, dir.file("out.txt"));
  EXPECT_EQ(dir.read("out.txt"), "  aaa bbb \r\n  ccc ddd\r\n  x\r\n");
  ask_text(w, 141, dir.file("out.txt"), 1);  // appended
  EXPECT_EQ(dir.read("out.txt"), "  aaa bbb \r\n  ccc ddd\r\n  x\r\n  aaa bbb \r\n  ccc ddd\r\n  x\r\n");
  ask(w, 109);
  ask_text(w, 109, dir.file("named.txt"));
  ask_text(w, 141, "");  // the window's name
  EXPECT_TRUE(dir.exists("named.txt"));
}

TEST_F(EditWinTest, WritingToAChannelThatCannotBeOpenedIsError32) {
  OBJECT_T* w = window(4, 10);
  type(w, "x");
  ask_text(w, 141, dir.file("no/such/dir/out.txt"));
  EXPECT_EQ(error_number(), 32);
  clear_error();
  ask_text(w, 140, dir.file("missing.txt"));  // inserts nothing
  EXPECT_EQ(lines(w), (Lines{"x\n"}));
}

// A device whose writes fail after a few characters: the output stops at the failure and
// leaves its error pending.
int bad_writes = 0;
// Calls one to five succeed; from the sixth on, the error and the channel status are set. The
// return value is 0 either way, so a caller can notice the failure only through those two.
int failing_put(CHANNEL_T* ch, int) {
  if (++bad_writes > 5) {
    set_error(4127);
    ch->status = 1;
  }
  return 0;
}

TEST_F(EditWinTest, WritingStopsAtTheFirstFailedWrite) {
  DEVICE_T* d = register_device("BADDEV");
  init_channel_ops_unbuffered(d);
  // Set after the operations are initialised, so that the failing function is the one in place.
  d->ops.put_char = failing_put;
  OBJECT_T* w = window(4, 30);
  for (int i = 0; i < 20; ++i) {
    type(w, "line");
    key(w, KN_ENTER);
  }
  // The counter is global and would otherwise carry over when the test is repeated in the same
  // process.
  bad_writes = 0;
  ask_text(w, 141, "BADDEV:x");
  EXPECT_EQ(error_number(), 4127);
  // The text has 80 characters besides its line ends. The failure comes at call 6, and at most two
  // further calls are accepted.
  EXPECT_LE(bad_writes, 8);
  clear_error();
}

TEST_F(EditWinTest, AWindowWithoutItsEditorRecordAnswersAsTheDefaultHandler) {
  OBJECT_T* w = window(4, 30);
  // Kept so that it can be put back: the window is used again at the end of the test.
  EDITOR_T* kept = reinterpret_cast<EDIT_T*>(w)->edit;
  reinterpret_cast<EDIT_T*>(w)->edit = nullptr;  // as after a construction that found no memory
  EXPECT_EQ(editor_of(w), nullptr);
  EXPECT_EQ(ask(w, 12), 0);  // the default: the size of an object without window or image
  EXPECT_EQ(ask(w, 337), 44);
  reinterpret_cast<EDIT_T*>(w)->edit = kept;
  // The line copy of 17 is shared: destroying windows frees it once.
  OBJECT_T* a = window(4, 30, 4, "A");
  OBJECT_T* b = window(4, 30, 4, "B");
  type(a, "abc");
  EXPECT_STREQ(mv_string(send_message(a, 17, mv_int(0), mv_int(0))), "abc");
  ask(a, 204);
  ask(b, 204);
  // The third window still answers 17 after two others were destroyed, so the shared copy remains
  // usable.
  EXPECT_STREQ(mv_string(send_message(w, 17, mv_int(0), mv_int(0))), "");
}

}  // namespace
}  // namespace qx::test
