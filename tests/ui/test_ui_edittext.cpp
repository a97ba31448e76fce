// The text editing of edit windows: the break rule, typing with word wrap, deletions that
// re-join soft lines, Enter's split, and random editing against a model of the logical text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/keytab.h"
#include "tests/ui/edittest.h"
#include "ui/edittext.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

TEST(EditBreakRule, BreaksAtTheStartOfTheLastWordThatFits) {
  struct Case {
    const char* text;
    int w, want;
  } cases[] = {
      {"hello world", 9, 6},        // before the word that runs over
      {"helloworldx", 9, 10},       // one word: after line_limit + 1 characters
      {"hello     x", 9, 10},       // the blanks stay on the first line
      {"abc def ghij", 9, 8},       // the start is w + 1, not the end of the text
      {"abcdefghi ", 9, 10},        // a word and its trailing blank fill the line
      {"     abcdefghijk", 9, 5},   // leading blanks only: the long word goes down
      {"ab", 0, 1},                 // a width of one column
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_break_position(c.text, int(std::strlen(c.text)), c.w), c.want) << c.text;
}

struct EditTextTest : EditTest {};

TEST_F(EditTextTest, TypingWrapsAtWordStarts) {
  struct Case {
    const char* typed;
    Lines want;
  } cases[] = {
      {"hello world foo", {"hello ", "world foo\n"}},
      {"abcdefghijkl", {"abcdefghij", "kl\n"}},  // a word longer than the line
      {"aaa bbb ccc ddd eee", {"aaa bbb ", "ccc ddd ", "eee\n"}},
  };
  for (const Case& c : cases) {
    OBJECT_T* w = window(5, 10);
    type(w, c.typed);
    EXPECT_EQ(lines(w), c.want) << c.typed;
  }
}

TEST_F(EditTextTest, InsertingInAParagraphPushesTheRestIntoItsSoftLines) {
  OBJECT_T* w = window(5, 10);
  type(w, "aaa bbb ccc ddd eee");
  ask(w, 76);
  insert_mode(w, true);
  type(w, "XY");
  EXPECT_EQ(lines(w), (Lines{"XYaaa ", "bbb ccc ", "ddd eee\n"}));
  EXPECT_EQ(cursor(w), std::make_pair(0, 2));
}

TEST_F(EditTextTest, DeletionsReJoinTheParagraph) {
  struct Case {
    const char* name;
    int line, col, key, times;
    Lines want;
    std::pair<int, int> cursor;
  } cases[] = {
      {"Del pulls the next line's first words up while they fit", 0, 0, KN_DEL, 4,
       {"bbb ccc ", "ddd eee\n"}, {0, 0}},
      {"Backspace at a soft line's start deletes the blank before it", 1, 0, KN_BACKSPACE, 1,
       {"aaa bbb", "ccc ddd ", "eee\n"}, {0, 7}},
  };
  for (const Case& c : cases) {
    OBJECT_T* w = window(5, 10);
    type(w, "aaa bbb ccc ddd eee");
    ask(w, 86, c.line, c.col);
    key(w, c.key, c.times);
    EXPECT_EQ(lines(w), c.want) << c.name;
    EXPECT_EQ(cursor(w), c.cursor) << c.name;
  }
}

TEST_F(EditTextTest, LineEndsJoinAndSplit) {
  OBJECT_T* w = window(5, 10);
  type(w, "ab");
  key(w, KN_ENTER);  // overwrite mode: the next line
  type(w, "cd");
  EXPECT_EQ(lines(w), (Lines{"ab\n", "cd\n"}));
  ask(w, 86, 0, 2);
  key(w, KN_DEL);  // at a hard line end: the next line joins
  EXPECT_EQ(lines(w), (Lines{"abcd\n"}));
  insert_mode(w, true);
  ask(w, 86, 0, 2);
  key(w, KN_ENTER);
  EXPECT_EQ(lines(w), (Lines{"ab\n", "cd\n"}));
  EXPECT_EQ(cursor(w), std::make_pair(1, 0));
  // At the end of a line the cursor first stands on a blank, which the new line takes.
  ask(w, 81);
  key(w, KN_ENTER);
  EXPECT_EQ(lines(w), (Lines{"ab\n", "cd\n", " \n"}));
  // Ctrl+Enter cuts the line at the cursor and goes to the next one.
  ask(w, 86, 0, 1);
  key(w, KN_CTRL_ENTER);
  EXPECT_EQ(lines(w), (Lines{"a\n", "cd\n", " \n"}));
  EXPECT_EQ(cursor(w), std::make_pair(1, 0));
}

TEST_F(EditTextTest, WidthChangesReWrapAndReJoin) {
  OBJECT_T* w = window(5, 20);
  type(w, "aaa bbb ccc ddd eee fff");
  EXPECT_EQ(lines(w), (Lines{"aaa bbb ccc ddd ", "eee fff\n"}));
  ask(w, 102, 10);
  EXPECT_EQ(lines(w), (Lines{"aaa bbb ", "ccc ddd ", "eee fff\n"}));
  EXPECT_EQ(cursor(w), std::make_pair(0, 0));
  ask(w, 102, 30);
  EXPECT_EQ(lines(w), (Lines{"aaa bbb ccc ddd eee fff\n"}));
  ask(w, 102, 5000);  // at most 1,024
  EXPECT_EQ(ask(w, 167), 1024);
}

// Random editing: characters, blanks and Enter typed on a character inside the text, and
// width changes, against the logical text; with Del, Backspace and moves added, the lines
// stay within the width and the cursor inside the line and the window.
TEST_F(EditTextTest, RandomEditingKeepsTheLogicalText) {
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  constexpr int SESSIONS = 100, STEPS = 1000;
  for (int s = 0; s < SESSIONS; ++s) {
    bool free_edits = s % 2 == 1;
    int width = 10 + pick(30);
    OBJECT_T* w = window(6, width);
    insert_mode(w, true);
    type(w, "seed text");
    std::string model = logical(w);
    for (int step = 0; step < STEPS; ++step) {
      EDITOR_T* e = ed(w);
      int op = pick(100);
      if (op < 3) {
        ask(w, 102, 8 + pick(40));
      } else if (free_edits && op < 30) {
        static const int keys[] = {KN_DEL, KN_BACKSPACE, KN_LEFT, KN_RIGHT, KN_UP, KN_DOWN, KN_HOME, KN_END};
        key(w, keys[pick(8)]);
      } else {
        // A character of the text (not a line end) within the cursor's reach.
        Lines ls = lines(w);
        std::vector<std::pair<int, int>> places;
        std::vector<size_t> offsets;
        size_t at = 0;
        for (int n = 0; n < int(ls.size()); ++n) {
          int len = int(ls[size_t(n)].size()) - (ls[size_t(n)].back() == '\n' ? 1 : 0);
          for (int c = 0; c < len && c <= e->line_limit; ++c) places.push_back({n, c}), offsets.push_back(at + size_t(c));
          at += ls[size_t(n)].size();
        }
        if (places.empty()) continue;
        int i = pick(int(places.size()));
        ask(w, 86, places[size_t(i)].first, places[size_t(i)].second);
        int r = pick(10);
        char c = r == 0 ? '\n' : r < 3 ? ' ' : char('a' + pick(26));
        if (c == '\n') key(w, KN_ENTER);
        else ask(w, 55, uint8_t(c));
        if (!free_edits) {
          model.insert(offsets[size_t(i)], 1, c);
        }
      }
      ask(w, 103);
      if (!free_edits) {
        ASSERT_EQ(logical(w), model) << "session " << s << " step " << step;
      }
      for (const std::string& l : lines(w))
        ASSERT_LE(int(l.size()) - (l.back() == '\n' ? 1 : 0), e->line_limit + 1) << "session " << s;
      ASSERT_GE(e->cur_col, 0);
      ASSERT_LE(e->cur_col, e->line_limit);
      ASSERT_GE(e->cur_line, e->top_line);
      ASSERT_LT(e->cur_line, e->top_line + edit_rows(e));
      ASSERT_FALSE(error_pending());
    }
    ask(w, 204);
  }
}

}  // namespace
}  // namespace qx::test
