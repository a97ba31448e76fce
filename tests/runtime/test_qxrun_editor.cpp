// The real qxrun with edit windows: typing with word wrap in a terminal and writing the text
// to a file, reading files through channels, blocks copied and pasted through the CLIPBOARD by
// their keys and messages, search and replace, the line cap, and the trace window. Files that
// the windows write are compared byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

constexpr const char* kF10 = "\x1b[21~";  // key 289, bound to 45: the event loop ends
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[F";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kDel = "\x1b[3~";
constexpr const char* kIns = "\x1b[2~";
constexpr const char* kCtrlRight = "\x1b[1;5C";
constexpr const char* kMark = "\x1c";      // Ctrl+"\": key 310, the mark
constexpr const char* kCopy = "\x1f";      // Ctrl+"-": key 306, copy
constexpr const char* kPaste = "\x1b+";    // Alt+"+": key 305, paste
constexpr const char* kCut = "\x1b-";      // Alt+"-": key 307, cut

// A program whose object 3 is a WORD edit window ("ED"); `body` follows its creation. A
// trapped error leaves its number in variable 126 and the program goes on.
std::string editor_program(const std::string& body) {
  return "program P\nrevision 30\n"
         "errorlabel @err\nobj.section 1\n"
         "obj.create [\"ED\", 4, 0, 0, 0]\nobj.end\n" +
         body + "stop\n@err:\nmove %5, %126\nreturn\n";
}

// Object 3 shown at row 2, `rows` by `cols`, with a status row, in insert mode when `insert`,
// the focus of an event loop that F10 ends.
std::string shown_editor(int rows, int cols, bool insert) {
  return "obj.send 3, [104, 1]\nobj.send 3, [6, 2, 0]\nobj.send 3, [11, " + std::to_string(rows) +
         ", " + std::to_string(cols) + "]\nobj.send 3, [84, " + (insert ? "1" : "0") +
         "]\nobj.send 3, [220, 1]\n"
         "obj.key 45, [289]\nobj.send 3, [117]\nobj.run\n";
}

class Editor : public ::testing::Test {
 protected:
  bool start(const std::string& source) {
    if (!inst.add_program("P", source)) return false;
    return inst.start_in(pty, {"P"});
  }
  void keys(const std::string& k) {
    pty.send(k);
    pty.settle(120);
  }
  bool shows(const std::string& text) {
    bool ok = pty.wait_for_text(text, 10000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text();
    return ok;
  }
  // The text of row r in the window's `cols` columns (the scroll bar stands beside them),
  // without trailing blanks.
  std::string row(int r, int cols = 30) const {
    std::string s;
    for (int c = 0; c < cols; ++c) s += pty.cell(r, c).text.empty() ? " " : pty.cell(r, c).text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void finish() {
    pty.send(kF10);
    EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  }
  // Runs `body` without a terminal; the program's exit code must be the normal one.
  void run(const std::string& body) {
    ASSERT_TRUE(inst.add_program("P", editor_program(body)));
    PROGRAM_RUN_T r = inst.run({"P"});
    ASSERT_EQ(r.code, 223) << r.out;
  }
  std::string file(const std::string& name) const { return inst.files().read(name); }

  QxrunInstallation inst;
  PtyProgram pty;
};

// A 50-character sentence typed into a 30-column window (in overwrite mode, as constructed)
// breaks at the start of the word that no longer fits; Enter, Backspace, Del and insert mode
// on the next line; the status row (the scroll bar widens it) follows the cursor. The text
// written by 141 has the paragraph as one line, and the margin.
TEST_F(Editor, TypingWrapsAndWritesParagraphsAsOneLine) {
  const std::string sentence = "The quick brown fox jumps over the lazy dog again.";
  ASSERT_EQ(sentence.size(), 50u);
  ASSERT_TRUE(start(editor_program(shown_editor(4, 30, false) +
                                   "obj.send 3, [141, \"typed.txt\"]\n"
                                   "obj.send 3, [247, 2]\nobj.send 3, [141, \"margin.txt\"]\n")));
  ASSERT_TRUE(shows("ED"));
  keys(sentence);
  ASSERT_TRUE(shows("over the lazy dog again."));
  EXPECT_EQ(row(2), "The quick brown fox jumps");
  EXPECT_EQ(row(3), "over the lazy dog again.");
  EXPECT_EQ(row(6, 31), "ED*               2 : 25 [OVR]");
  // Enter, "abc", Backspace, "cd", two left, Del, Ins, "X".
  keys("\rabc\x7f" "cd");
  keys(kLeft);
  keys(kLeft);
  keys(kDel);
  keys(kIns);
  keys("X");
  ASSERT_TRUE(shows("[INS]"));
  EXPECT_EQ(row(4), "abXd");
  EXPECT_EQ(row(6, 31), "ED*                3 : 4 [INS]");
  finish();
  EXPECT_EQ(file("typed.txt"), sentence + "\r\nabXd\r\n");
  EXPECT_EQ(file("margin.txt"), "  " + sentence + "\r\n  abXd\r\n");
}

// Tab as key 296 sent by a program (the width 4): in insert mode blanks to the next multiple of
// 4, in overwrite mode a move.
TEST_F(Editor, TabKey) {
  run("obj.send 3, [11, 5, 40]\nobj.send 3, [92, \"abcdefgh\"]\nobj.send 3, [86, 0, 1]\n"
      "obj.send 3, [84, 1]\nobj.send 3, [55, 296]\nobj.send 3, [84, 0]\nobj.send 3, [55, 296]\n"
      "obj.send 3, [92, \"Z\"]\nobj.send 3, [141, \"out.txt\"]\n");
  EXPECT_EQ(file("out.txt"), "a   bcdeZgh\r\n");
}

// Reading: a tab as the Tab key of width 8 (in overwrite mode a move), CR LF and LF as line
// ends, a last line without one; an empty file inserts nothing, a missing one nothing but
// error 33; 141 to a path that cannot be opened traps error 32.
TEST_F(Editor, ReadingAndWritingThroughChannels) {
  inst.files().write("in.txt", "one\ttwo\r\nthree\n\tfour");
  inst.files().write("empty.txt", "");
  run("obj.send 3, [11, 5, 40]\n"
      "obj.send 3, [140, \"in.txt\"]\nobj.send 3, [141, \"out.txt\"]\n"
      "obj.send 3, [59]\nobj.send 3, [140, \"empty.txt\"]\nobj.send 3, [140, \"missing.txt\"]\n"
      "move %126, %125\nclearerr\n"
      "obj.send 3, [141, \"none.txt\"]\n"
      "obj.sendr 3, [103, %200]\n"
      "obj.send 3, [141, \"nodir/x.txt\"]\n");
  EXPECT_EQ(file("out.txt"), "one     two\r\nthree\r\n        four\r\n");
  EXPECT_EQ(file("none.txt"), "");
  EXPECT_EQ(inst.words(), (std::vector<int>{33, 32}));
}

// 227 with a screen image in its list reads the image's text through the IMAGE device; with a
// further argument it only names the channel (the window's name), which 140 with no name then
// reads.
TEST_F(Editor, ChannelFromAnImage) {
  ASSERT_TRUE(inst.add_program(
      "P", "program P\nrevision 30\n"
           "page R resident lines 2\n|Name: ______ Age: ___\n|Town: ____\n"
           "window RN text\nwindow RA num 0\nwindow RT text\nendpage\n"
           "move.s \"Bob\", #RN\nmove 42, #RA\nmove.s \"Oslo\", #RT\n"
           "obj.section 1\nobj.create [\"ED\", 4, 0, 0, 0]\nobj.end\n"
           "obj.create [\"NAMED\", 4, 0, 0, 0]\nobj.end\n"
           "obj.send 3, [11, 5, 40]\nobj.send 4, [11, 5, 40]\n"
           "obj.send 3, [227, *R]\nobj.send 3, [141, \"image.txt\"]\n"
           "obj.send 4, [227, *R, 0]\nobj.send 4, [140, \"\"]\nobj.send 4, [141, \"named.txt\"]\n"
           "stop\n"));
  PROGRAM_RUN_T r = inst.run({"P"});
  ASSERT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(file("image.txt"), "Name: Bob    Age:  42\r\nTown: Oslo\r\n");
  EXPECT_EQ(file("named.txt"), "Name: Bob    Age:  42\r\nTown: Oslo\r\n");
}

// A 16,352-line CR LF file read into an 80-column window in overwrite mode comes out as it went
// in; one line more is the cap: error 10.
TEST_F(Editor, TheLineCap) {
  std::string text;
  for (int i = 0; i < 16352; ++i) text += std::string(1 + (i * 7) % 79, char('a' + i % 26)) + "\r\n";
  inst.files().write("big.txt", text);
  inst.files().write("over.txt", text + "z\r\n");
  run("obj.send 3, [11, 24, 80]\nobj.send 3, [140, \"big.txt\"]\nobj.send 3, [141, \"out.txt\"]\n"
      "obj.sendr 3, [103, %125]\n"
      "obj.send 3, [59]\nobj.send 3, [140, \"over.txt\"]\n");
  EXPECT_TRUE(file("out.txt") == text) << "the text written differs from the text read";
  EXPECT_EQ(inst.words(), (std::vector<int>{16352, 10}));
}

// A small 268: moves beyond the last line are refused, Enter on it does nothing and typing
// stops at the full line with the beep (the line holds the blank the Enter before carried).
TEST_F(Editor, AFewLinesOnly) {
  run("obj.send 3, [11, 5, 10]\nobj.send 3, [84, 1]\nobj.send 3, [268, 2]\n"
      "obj.send 3, [92, \"first\"]\nobj.send 3, [55, 257]\nobj.send 3, [55, 257]\n"
      "obj.send 3, [92, \"0123456789abc\"]\nobj.send 3, [55, 257]\n"
      "obj.send 3, [85, 5]\nobj.send 3, [73]\nobj.send 3, [93]\nobj.sendr 3, [103, %125]\n"
      "obj.send 3, [141, \"out.txt\"]\n");
  EXPECT_EQ(file("out.txt"), "first\r\n012345678\r\n");  // the cursor stayed at (1, 9)
  EXPECT_EQ(inst.words()[0], 2);
}

// Blocks through the keys: the mark, a copy of a character block, a paste at the end of the
// line (in overwrite mode), a line block copied without a mark and pasted above (in insert
// mode), then cut; the CLIPBOARD's text is written too.
TEST_F(Editor, BlockKeysThroughTheClipboard) {
  ASSERT_TRUE(start(editor_program(shown_editor(4, 40, false) +
                                   "obj.send 3, [141, \"text.txt\"]\nobj.send 1, [141, \"clip.txt\"]\n")));
  ASSERT_TRUE(shows("ED"));
  keys("alpha beta gamma");
  keys(kHome);
  keys(kMark);
  keys(kCtrlRight);
  keys(kCtrlRight);
  keys(kCopy);
  keys(kEnd);
  keys(kPaste);
  ASSERT_TRUE(shows("alpha beta gammaalpha beta g"));
  keys(kIns);
  keys(kCopy);
  keys(kPaste);
  EXPECT_EQ(row(2, 40), "alpha beta gammaalpha beta g");
  EXPECT_EQ(row(3, 40), "alpha beta gammaalpha beta g");
  keys(kCut);
  finish();
  EXPECT_EQ(file("text.txt"), "alpha beta gammaalpha beta g\r\n");
  // The line block stands in the emptied CLIPBOARD as a line above the one its split left.
  EXPECT_EQ(file("clip.txt"), "alpha beta gammaalpha beta g\r\n \r\n");
}

// Blocks through messages 88 to 91 between two windows: the source's text and the
// destination's afterwards. The source is typed in overwrite mode, the destination "xyz" in
// overwrite mode and then switched to insert mode where a row says so.
TEST_F(Editor, BlockMessages) {
  const struct {
    const char* what;
    bool insert;      // the destination in insert mode
    const char* ops;  // after both windows hold their text, both cursors at (0, 0)
    const char* source;
    const char* destination;
  } rows[] = {
      {"character block copied, the destination cleared", false,
       "obj.send 3, [88]\nobj.send 3, [86, 1, 3]\nobj.send 3, [90, 1, 4]\n",
       "one two three\r\nfour five\r\n", "one two three\r\nfour\r\n"},
      {"column block", false,
       "obj.send 3, [107, 1]\nobj.send 3, [86, 0, 4]\nobj.send 3, [88]\n"
       "obj.send 3, [86, 1, 6]\nobj.send 3, [90, 1, 4]\n",
       "one two three\r\nfour five\r\n", "two\r\n fi\r\n"},
      {"line block pasted above", true,
       "obj.send 3, [107, 2]\nobj.send 3, [85, 1]\nobj.send 3, [88]\nobj.send 3, [90, 0, 4]\n",
       "one two three\r\nfour five\r\n", "four five\r\nxyz\r\n"},
      {"a narrower destination re-flows the paragraph", false,
       "obj.send 4, [102, 6]\nobj.send 3, [88]\nobj.send 3, [86, 1, 8]\nobj.send 3, [90, 1, 4]\n"
       "obj.sendr 4, [103, %125]\n",
       "one two three\r\nfour five\r\n", "one two three\r\nfour five\r\n"},
      {"a copy to itself does nothing", false,
       "obj.send 3, [88]\nobj.send 3, [86, 1, 3]\nobj.send 3, [91, 1, 3]\n",
       "one two three\r\nfour five\r\n", "xyz\r\n"},
      {"89 pastes the CLIPBOARD only when sent to it; 59 does not clear the CLIPBOARD", true,
       "obj.send 1, [102, 40]\nobj.send 1, [92, \"clip\"]\nobj.send 1, [59]\nobj.send 4, [89, 0, 1]\n"
       "obj.send 1, [89, 0, 4]\n",
       "one two three\r\nfour five\r\n", "clipxyz\r\n"},
      {"a paste from an empty CLIPBOARD inserts nothing", true, "obj.send 1, [89, 0, 4]\n",
       "one two three\r\nfour five\r\n", "xyz\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    QxrunInstallation fresh;
    ASSERT_TRUE(fresh.add_program(
        "P", editor_program("obj.create [\"DST\", 4, 0, 0, 0]\nobj.end\n"
                            "obj.send 3, [11, 1, 40]\nobj.send 4, [11, 1, 40]\n"
                            "obj.send 3, [92, \"one two three\"]\nobj.send 3, [55, 257]\n"
                            "obj.send 3, [92, \"four five\"]\nobj.send 3, [76]\n"
                            "obj.send 4, [92, \"xyz\"]\nobj.send 4, [76]\n" +
                            std::string(r.insert ? "obj.send 4, [84, 1]\n" : "") + r.ops +
                            "obj.send 3, [141, \"src.txt\"]\nobj.send 4, [141, \"dst.txt\"]\n")));
    PROGRAM_RUN_T run = fresh.run({"P"});
    EXPECT_EQ(run.code, 223) << run.out;
    EXPECT_EQ(fresh.files().read("src.txt"), r.source);
    EXPECT_EQ(fresh.files().read("dst.txt"), r.destination);
    if (std::string(r.what).find("narrower") != std::string::npos)
      EXPECT_EQ(fresh.words()[0], 5);  // "one", "two", "three", "four", "five"
  }
}

// Search (96, after the cursor) and replace (97, at it) until they answer 0: the number of
// hits and the text afterwards.
TEST_F(Editor, SearchAndReplace) {
  const std::string line300 = std::string(299, 'x') + "y";
  const struct {
    const char* what;
    std::string text;  // the file read
    std::string setup;
    std::string op;    // one send of 96 or 97 whose answer goes into %200
    int hits;
    std::string out;
  } rows[] = {
      {"literal replace, case-insensitive", "Alpha beta alpha\n", "", "97, \"alpha\", \"omega\"", 2,
       "omega beta omega\r\n"},
      {"case-sensitive after 238", "Alpha beta alpha\n", "obj.send 3, [238, 1]\n",
       "97, \"alpha\", \"omega\"", 1, "Alpha beta omega\r\n"},
      {"? is one character", "cat cut cot\n", "", "97, \"c?t\", \"dog\"", 3, "dog dog dog\r\n"},
      {"an inner * deletes as far as it matched (the longest run)", "a1b2c a3c\n", "",
       "97, \"a*c\", \"Z\"", 1, "Z\r\n"},
      {"a leading * is tried only at the start column", "abc\nxbc\n", "",
       "97, \"*bc\", \"Q\"", 2, "Q\r\nQ\r\n"},
      {"~* is a literal star", "a*b ab\n", "", "97, \"a~*b\", \"S\"", 1, "S ab\r\n"},
      {"search goes on after the cursor", "ab ab ab\n", "", "96, \"ab\"", 2, "ab ab ab\r\n"},
      {"a 300-character line", line300 + "\n", "", "97, \"y\", \"Y\"", 1,
       std::string(299, 'x') + "Y\r\n"},
      {"a replacement that wraps", "aa bb cc dd\n", "obj.send 3, [102, 10]\n",
       "97, \"bb\", \"bbbbbbbb\"", 1, "aa bbbbbbbb cc dd\r\n"},
      {"many stars on a long line end at once", std::string(1000, 'a') + "\n", "",
       "96, \"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b\"", 0, std::string(1000, 'a') + "\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    QxrunInstallation fresh;
    fresh.files().write("in.txt", r.text);
    ASSERT_TRUE(fresh.add_program(
        "P", editor_program("obj.send 3, [11, 5, 40]\nobj.send 3, [102, 1024]\n" +
                            r.setup + "obj.send 3, [140, \"in.txt\"]\nobj.send 3, [76]\n"
                            "@again:\nobj.sendr 3, [" + r.op + ", %200]\n"
                            "ind 60 eq.i %200, 1\ninc %125, 0 if 60\ngoto @again if 60\n"
                            "obj.send 3, [141, \"out.txt\"]\n")));
    PROGRAM_RUN_T run = fresh.run({"P"});
    ASSERT_EQ(run.code, 223) << run.out;
    EXPECT_EQ(fresh.words()[0], r.hits);
    EXPECT_EQ(fresh.files().read("out.txt"), r.out);
  }
}

// Replace right after typing: the line in the buffer is the one searched.
TEST_F(Editor, ReplaceRightAfterTyping) {
  run("obj.send 3, [11, 5, 40]\nobj.send 3, [92, \"one two\"]\n"
      "obj.send 3, [80]\nobj.sendr 3, [97, \"two\", \"three\", %125]\n"
      "obj.send 3, [141, \"out.txt\"]\n");
  EXPECT_EQ(file("out.txt"), "one three\r\n");
  EXPECT_EQ(inst.words()[0], 1);
}

// Tracing: 158 (3) shows a line for each send and each command in the trace window at row 20;
// single step: a key goes on, Alt+F4 stops the program; 158 after the window is gone does
// nothing.
TEST_F(Editor, TraceWindow) {
  ASSERT_TRUE(start("program P\nrevision 30\nobj.section 1\n"
                    "obj.create [\"TR\", 20, 0, 0, 0]\nobj.end\n"
                    "obj.send 3, [158, 3, 1]\n"
                    "inc %126, 0\ninc %126, 0\ninc %126, 0\ninc %126, 0\n"
                    "stop\n"));
  ASSERT_TRUE(shows("Command:"));
  pty.settle(300);
  std::string first = pty.screen_text();
  keys(" ");
  EXPECT_NE(pty.screen_text(), first) << "a key in single step did not go on";
  keys("\x1b[1;3S");  // Alt+F4
  // The end of the program sends 204 to its objects, each traced and stepped too.
  int code = -1;
  for (int i = 0; i < 30 && code == -1; ++i)
    if ((code = pty.wait_exit(300)) == -1) pty.send(" ");
  EXPECT_EQ(code, 223) << pty.screen_text();
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_LT(w[2], 4) << "single step did not stop the program";
}

// A console window: output at its cursor, line feed scrolling on its last row; Enter while it
// has the focus ends the event loop.
TEST_F(Editor, ConsoleWindow) {
  ASSERT_TRUE(start("program P\nrevision 30\nobj.section 1\n"
                    "obj.create [\"CON\", 26, 0, 0, 0]\nobj.end\n"
                    "obj.send 3, [11, 2, 20]\nobj.send 3, [6, 5, 10]\nobj.send 3, [220, 1]\n"
                    "obj.send 3, [92, \"first\"]\nobj.send 3, [73]\nobj.send 3, [80]\n"
                    "obj.send 3, [92, \"second\"]\nobj.send 3, [73]\nobj.send 3, [80]\n"
                    "obj.send 3, [92, \"third\"]\n"
                    "obj.send 3, [117]\nobj.run\ninc %125, 0\nstop\n"));
  ASSERT_TRUE(shows("third"));
  EXPECT_EQ(row(5).substr(10), "second");
  EXPECT_EQ(row(6).substr(10), "third");
  keys("\r");
  EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  EXPECT_EQ(inst.words()[0], 1);
}

}  // namespace
}  // namespace qx::test
