// Search and replace with wildcard patterns, block copies and cuts between edit windows and
// through the CLIPBOARD, and the block keys as an xterm sends them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/keytab.h"
#include "lib/screen.h"
#include "platform/keydec.h"
#include "tests/ui/edittest.h"
#include "ui/keyread.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

enum : int { KN_PASTE = 305, KN_COPY = 306, KN_CUT = 307, KN_MARK = 310 };

struct EditBlockTest : EditTest {
  OBJECT_T* clipboard() { return live_object(CLIPBOARD_ID); }
  int32_t packed(int clear, int cut) { return int32_t(uint32_t(cut) << 16 | uint32_t(clear)); }
};

TEST_F(EditBlockTest, SearchAndReplace) {
  struct Case {
    const char* name;
    int line, col, message;
    std::string pattern, text;
    int want, want_line, want_col;
    Lines after;  // empty: the text is unchanged
  } cases[] = {
      {"a literal after the cursor", 0, 0, 96, "alpha", "", 1, 0, 4, {}},
      {"the next one, case ignored", 0, 4, 96, "alpha", "", 1, 0, 14, {}},
      {"? takes any one character", 0, 0, 96, "al?ha", "", 1, 0, 4, {}},
      {"~ makes the next character literal", 0, 0, 96, "al~?ha", "", 1, 1, 5, {}},
      {"~* finds a star", 1, 0, 96, "~*", "", 1, 1, 11, {}},
      {"none: the cursor stays", 1, 3, 96, "omega", "", 0, 1, 3, {}},
      {"300 characters find nothing", 0, 0, 96, std::string(300, 'a'), "", 0, 0, 0, {}},
      {"97 replaces at the cursor", 0, 4, 97, "alpha", "omega-beta", 1, 0, 14,
       {"The omega-beta and ALPHA\n", "beta al?ha *star*\n", "gamma\n"}},
      {"a leading * covers the line up to its last match", 1, 0, 97, "*star", "X", 1, 1, 1,
       {"The alpha and ALPHA\n", "X*\n", "gamma\n"}},
      {"an inner * as far as it matched", 1, 0, 97, "b*a", "Q", 1, 1, 1,
       {"The alpha and ALPHA\n", "Qr*\n", "gamma\n"}},
      {"? deletes one character", 1, 0, 97, "al?ha", "AL", 1, 1, 7,
       {"The alpha and ALPHA\n", "beta AL *star*\n", "gamma\n"}},
      {"a replacement that wraps", 2, 0, 97, "gamma", "a long replacement text that wraps the line", 1, 3, 4,
       {"The alpha and ALPHA\n", "beta al?ha *star*\n", "a long replacement text that wraps the ",
        "line\n"}},
  };
  for (const Case& c : cases) {
    OBJECT_T* w = window(4, 40);
    load(w, "The alpha and ALPHA\nbeta al?ha *star*\ngamma\n");
    Lines before = lines(w);
    ask(w, 86, c.line, c.col);
    int got = mv_long(send_message(w, c.message, mv_text(c.pattern.c_str()), mv_text(c.text.c_str())));
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(cursor(w), std::make_pair(c.want_line, c.want_col)) << c.name;
    EXPECT_EQ(lines(w), c.after.empty() ? before : c.after) << c.name;
    ask(w, 204);
  }
}

TEST_F(EditBlockTest, SearchSeesTheCaseRuleAndWhatWasJustTyped) {
  OBJECT_T* w = window(4, 40);
  load(w, "The alpha and ALPHA\n");
  ask(w, 238, 1);  // case respected: the capitals no longer match
  ask(w, 86, 0, 5);
  EXPECT_EQ(mv_long(ask_text(w, 96, "alpha")), 0);
  ask(w, 238, 0);
  ask(w, 76);
  insert_mode(w, true);
  type(w, "x");  // in the line buffer only
  EXPECT_EQ(mv_long(ask_text(w, 96, "alpha")), 1);
  EXPECT_EQ(cursor(w), std::make_pair(0, 5));
}

TEST_F(EditBlockTest, ManyStarsOnAFullLineEndAtOnce) {
  OBJECT_T* w = window(4, 40);
  ask(w, 102, 1024);
  send_message(w, 18, mv_int(0), mv_text(std::string(1024, 'a').c_str()));
  std::string stars;
  for (int i = 0; i < 60; ++i) stars += "a*";
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(mv_long(ask_text(w, 96, stars + "b")), 0);
  EXPECT_EQ(mv_long(ask_text(w, 96, "*" + stars + "b")), 0);
  EXPECT_EQ(mv_long(ask_text(w, 97, "*" + stars)), 1);  // the whole line
  EXPECT_EQ(lines(w), (Lines{"\n"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(EditBlockTest, CopyCutAndPasteThroughTheClipboard) {
  struct Case {
    const char* name;
    std::string source_text;
    int mode;                       // the source's block mode, -1: no mark (the current line)
    int mark_line, mark_col, line, col;
    int key;                        // 306 copy or 307 cut
    Lines source_after, clipboard;
    std::string dest_text;
    int dest_cols, dest_mode, dest_line, dest_col;
    bool dest_insert;
    Lines dest_after;
  } cases[] = {
      {"the current line, copied and pasted above", "one\ntwo\nthree\n", -1, 0, 0, 1, 0, KN_COPY,
       {"one\n", "two\n", "three\n"}, {"two\n", " \n"}, "aaa\nbbb\n", 20, 0, 1, 0, false,
       {"aaa\n", "two\n", "bbb\n"}},
      {"the current line cut", "one\ntwo\nthree\n", -1, 0, 0, 1, 0, KN_CUT,
       {"one\n", "three\n"}, {"two\n", " \n"}, "", 20, 0, 0, 0, false, {"two\n", " \n"}},
      {"a character block over a soft line end, re-flowed narrower", "the quick brown fox jumps\n", 0,
       0, 4, 1, 2, KN_COPY, {"the quick brown ", "fox jumps\n"}, {"quick brown fox\n"}, "", 10, 0, 0, 0,
       false, {"quick ", "brown fox\n"}},
      {"a character block over a hard line end, cut", "aaa bbb\nccc ddd\n", 0, 0, 4, 1, 2, KN_CUT,
       {"aaa  ddd\n"}, {"bbb\n", "ccc\n"}, "", 20, 0, 0, 0, false, {"bbb\n", "ccc\n"}},
      {"a column block cut and pasted at the starting column", "abcdef\nghijkl\nmnopqr\n", 1, 0, 1, 2, 3,
       KN_CUT, {"aef\n", "gkl\n", "mqr\n"}, {"bcd\n", "hij\n", "nop\n"}, "1234567\n1234567\n", 20, 1, 0, 2,
       true, {"12bcd34567\n", "12hij34567\n", "  nop \n"}},
  };
  for (const Case& c : cases) {
    OBJECT_T* s = window(4, 20, 4, "S");
    load(s, c.source_text);
    if (c.mode >= 0) {
      ask(s, 107, c.mode);
      ask(s, 86, c.mark_line, c.mark_col);
      ask(s, 88);
    }
    ask(s, 86, c.line, c.col);
    key(s, c.key);
    EXPECT_EQ(lines(s), c.source_after) << c.name;
    EXPECT_EQ(ask(s, 99) >> 16, NO_MARK) << c.name;
    EXPECT_EQ(lines(clipboard()), c.clipboard) << c.name;
    EXPECT_EQ(ask(s, 108), c.mode < 0 ? 0 : c.mode) << c.name;  // the source keeps its mode
    OBJECT_T* d = window(4, c.dest_cols, 4, "D");
    load(d, c.dest_text, "dest.txt");
    ask(d, 107, c.dest_mode);
    insert_mode(d, c.dest_insert);
    ask(d, 86, c.dest_line, c.dest_col);
    key(d, KN_PASTE);
    EXPECT_EQ(lines(d), c.dest_after) << c.name;
    ask(s, 204);
    ask(d, 204);
  }
}

TEST_F(EditBlockTest, CopyMessagesBetweenWindows) {
  OBJECT_T* s = window(4, 20, 4, "S");
  OBJECT_T* d = window(4, 20, 4, "D");
  load(s, "hello world\n");
  ask(s, 76);
  ask(s, 88);
  ask(s, 86, 0, 5);
  ask(s, 90, packed(0, 0), s->id);  // to itself: nothing, the mark stays
  EXPECT_EQ(ask(s, 99), 0);
  ask(s, 91, packed(0, 1), d->id);  // a one-line block cut into another window
  EXPECT_EQ(lines(s), (Lines{"world\n"}));
  EXPECT_EQ(lines(d), (Lines{"hello \n"}));
  EXPECT_EQ(cursor(s), std::make_pair(0, 0));
  ask(s, 88);
  ask(s, 86, 0, 4);
  ask(s, 90, packed(1, 0), d->id);  // cleared first
  EXPECT_EQ(lines(d), (Lines{"world\n"}));
  // Into the CLIPBOARD it takes the source's width; then 89 from the CLIPBOARD pastes it.
  ask(s, 88);
  ask(s, 86, 0, 2);
  ask(s, 90, packed(1, 0), CLIPBOARD_ID);
  EXPECT_EQ(lines(clipboard()), (Lines{"wor\n"}));
  EXPECT_EQ(ask(clipboard(), 167), 20);
  ask(clipboard(), 89, packed(0, 0), d->id);  // at the cursor the last copy left
  EXPECT_EQ(lines(d), (Lines{"worldwor\n"}));
  // 89 to another window without a mark copies nothing.
  ask(s, 89, packed(0, 0), d->id);
  EXPECT_EQ(lines(d), (Lines{"worldwor\n"}));
  ask(d, 90, packed(0, 0), 0);  // not an edit window: nothing
  EXPECT_EQ(lines(d), (Lines{"worldwor\n"}));
}

TEST_F(EditBlockTest, TheClipboardNeitherCopiesIntoItselfNorPastesNothing) {
  OBJECT_T* c = clipboard();
  OBJECT_T* d = window(4, 20, 4, "D");
  load(d, "keep\n");
  key(d, KN_PASTE);  // an empty CLIPBOARD: nothing
  EXPECT_EQ(lines(d), (Lines{"keep\n"}));
  ask(d, 76);
  key(d, KN_COPY);
  EXPECT_EQ(lines(c), (Lines{"keep\n", " \n"}));
  ask(c, 59);  // the CLIPBOARD's 59 leaves its text
  EXPECT_EQ(lines(c), (Lines{"keep\n", " \n"}));
  for (int k : {KN_COPY, KN_CUT, KN_PASTE}) key(c, k);  // the keys in the CLIPBOARD itself
  EXPECT_EQ(lines(c), (Lines{"keep\n", " \n"}));
  EXPECT_FALSE(error_pending());
}

// The block keys as an xterm sends them reach the edit window as their key numbers: Ctrl+"\"
// is 0x1C, Ctrl+"-" 0x1F, Alt+"+" and Alt+"-" come with an Esc before them.
TEST_F(EditBlockTest, TheBlockKeysAsAnXtermSendsThem) {
  select_screen_driver(DRV_VIDEO);
  plat::input_reset();
  struct Case {
    const char* bytes;
    int want;
  } cases[] = {{"\x1c", KN_MARK}, {"\x1f", KN_COPY}, {"\x1b+", KN_PASTE}, {"\x1b-", KN_CUT}};
  for (const Case& c : cases) {
    con.input = c.bytes;
    EXPECT_EQ(get_key_event(), c.want) << c.want;
  }
}

}  // namespace
}  // namespace qx::test
