// The real qxrun drawing pages in a terminal: resident and non-resident twins, the origin 255,
// a page shown twice, windows written while their page is hidden, length 0, the clearing,
// marking and page commands 451-457, and chained pop-up pages. Each program waits in a
// one-character window ("?") where the screen is read; Esc goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

constexpr const char* kEsc = "\x1b";

class Pages : public ::testing::Test {
 protected:
  bool start(const std::string& source, bool unchecked = false) {
    if (!inst.add_program("P", source, unchecked)) return false;
    return inst.start_in(pty, {"P"});
  }
  // Waits for the screen to show `marker`, then returns its rows.
  std::vector<std::string> screen_at(const std::string& marker) {
    EXPECT_TRUE(pty.wait_for_text(marker)) << pty.screen_text();
    pty.settle(150);
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(pty.row_text(r));
    return rows;
  }
  std::vector<std::string> next(const std::string& marker) {
    pty.send(kEsc);
    return screen_at(marker);
  }
  void finish() {
    pty.send(kEsc);
    EXPECT_EQ(pty.wait_exit(), 223);
  }

  QxrunInstallation inst;
  PtyProgram pty;
};

// A form of a page: a name, an age and a town, and the pause window at its end.
std::string form_page(const std::string& name, const std::string& where) {
  return "page " + name + " " + where + "\n"
         "|Name: ____ Age: ___\n"
         "|Town: ______ " + name + "?_\n"
         "window " + name + "N text\nwindow " + name + "A num 0\nwindow " + name + "T text\n"
         "window " + name + "Q text\n"
         "endpage\n";
}

std::string fill_form(const std::string& name) {
  return "move.s \"Bob\", #" + name + "N\nmove 42, #" + name + "A\nmove.s \"Oslo\", #" + name + "T\n";
}

// A resident page and its non-resident twin draw the same screen; a window written while
// its page is hidden shows when the page is shown.
TEST_F(Pages, ResidentAndDiskTwins) {
  ASSERT_TRUE(start("program P\n" + form_page("R", "resident origin 255 255") +
                    form_page("D", "disk origin 255 255") +
                    fill_form("R") +
                    "page.show *R\n"
                    "window.enter #RQ, -\n" +
                    fill_form("D") +  // page D is hidden: only the slots change
                    "page.show *D\n"
                    "window.enter #DQ, -\n"
                    "stop\n"));
  std::vector<std::string> resident = screen_at("R?");
  EXPECT_EQ(resident[0], "Name: Bob  Age:  42");
  EXPECT_EQ(resident[1], "Town: Oslo   R?_");
  std::vector<std::string> disk = next("D?");
  disk[1].replace(disk[1].find("D?"), 2, "R?");
  EXPECT_EQ(disk, resident);
  finish();
}

// A page at an origin draws over what is there; the origin 255 clears the screen first; a page
// shown again while it is current and variable 9 does nothing.
TEST_F(Pages, OriginsAndAPageShownTwice) {
  ASSERT_TRUE(start(
      "program P\n"
      "page A origin 0 0\n|AAAA ?_\nwindow AQ text\nendpage\n"
      "page B origin 10 5\n|BBBB\nendpage\n"
      "page C origin 255 255\n|CCCC ?_\nwindow CQ text\nendpage\n"
      "page.show *A\n"
      "page.show *B\n"
      "window.enter #AQ, -\n"   // shows A again over the screen
      "page.show *C\n"
      "window.enter #CQ, -\n"
      "move *C, %12\n"
      "page.origin 3, 0\n"      // row 3, column 0: no effect until C is drawn again
      "page.show *C\n"
      "window.enter #CQ, -\n"
      "move 0, %9\n"
      "page.show *C\n"
      "window.enter #CQ, -\n"
      "stop\n"));
  std::vector<std::string> s = screen_at("AAAA ?");
  EXPECT_EQ(s[0], "AAAA ?_");
  EXPECT_EQ(s[5], "          BBBB");
  s = next("CCCC ?");
  EXPECT_EQ(s[0], "CCCC ?_");
  EXPECT_EQ(s[5], "");
  pty.send(kEsc);
  pty.settle(300);
  EXPECT_EQ(pty.row_text(3), "");  // shown twice: not drawn again
  s = next("CCCC ?");
  EXPECT_EQ(s[0], "CCCC ?_");
  EXPECT_EQ(s[3], "CCCC ?");  // the window holds what was entered: a blank
  finish();
}

// A window of length 0 shows and stores nothing and reads as empty; a "_" run after the last
// window of a non-resident page is text.
TEST_F(Pages, LengthZeroAndARunAfterTheLastWindow) {
  ASSERT_TRUE(start(
      "program P\nunchecked\n"
      "page Z disk origin 255 255\n|ab__cd ?_ __\n"
      "window Z text len 0\nwindow W text len 2\nwindow Q text len 1\nendpage\n"
      "move.s \"ok\", #W\n"
      "move.s \"xyz\", #Z\n"
      "page.show *Z\n"
      "window.enter #Q, -\n"
      "move #Z, #W\n"
      "window.enter #Q, -\n"
      "stop\n",
      true));
  EXPECT_EQ(screen_at("?")[0], "abokcd ?_ __");
  EXPECT_EQ(next("?")[0], "ab  cd ?_ __");
  finish();
}

// A window that no page text reaches has no slot: written, nothing shows and nothing is
// stored; read, it is empty. Page numbers outside the page table (448, 456/457 through
// variable 12) change nothing.
TEST_F(Pages, WindowsWithoutAPlaceAndPagesOutsideTheTable) {
  ASSERT_TRUE(start(
      "program P\nunchecked\n"
      "page A origin 255 255\n|A ____ ?_\nwindow W text\nwindow Q text\nwindow X text len 3\nendpage\n"
      "move.s \"ok\", #W\n"
      "page.show *A\n"
      "move.s \"zzz\", #X\n"
      "page.show 99\n"
      "move 99, %12\n"
      "page.origin 1, 1\n"
      "page.colours 3, 3\n"
      "window.enter #Q, -\n"
      "move #X, #W\n"
      "window.enter #Q, -\n"
      "stop\n",
      true));
  EXPECT_EQ(screen_at("?")[0], "A ok   ?_");
  EXPECT_EQ(pty.screen_text().find("zzz"), std::string::npos);
  EXPECT_EQ(next("?")[0], "A      ?_");
  finish();
}

// Commands 451-457: clearing a range (to 2^31: up to the last window, error 12), a range
// given backwards, the changed mark and its test, and a page's colours and origin.
TEST_F(Pages, WindowCommands) {
  ASSERT_TRUE(start(
      "program P\n"
      "number BIG 2147483647\n"
      "page F origin 255 255\n|1___ 2___ 3___ 4___ Y_ ?_\n"
      "window W1 text\nwindow W2 text\nwindow W3 text\nwindow W4 text\n"
      "window Y text\nwindow Q text\nendpage\n"
      "page G origin 255 255\n|G ?_\nwindow GQ text\nendpage\n"
      "move.s \"aaa\", #W1\nmove.s \"bbb\", #W2\nmove.s \"ccc\", #W3\nmove.s \"ddd\", #W4\n"
      "page.show *F\n"
      "window.blank #W3, #W2\n"   // backwards: nothing
      "window.clear #W2, #W3\n"
      "window.mark #W1\n"
      "window.changed #W1\n"
      "move.s \"Y\", #Y if 122\n"
      "window.changed #W2\n"
      "move.s \"N\", #Y if 122\n"
      "window.enter #Q, -\n"
      "window.clear #W4, $BIG\n"   // to the last window, then error 12
      "window.enter #Q, -\n"
      "move *G, %12\n"
      "page.colours 0x4F, 0x1E\n"
      "page.origin 2, 4\n"
      "page.show *G\n"
      "window.enter #GQ, -\n"
      "stop\n"));
  EXPECT_EQ(screen_at("?")[0], "1aaa 2___ 3___ 4ddd YY ?_");
  std::vector<std::string> s = next("STATUS 12");
  EXPECT_EQ(s[0], "1aaa 2___ 3___ 4___ Y_ ?_");
  s = next("G ?");
  EXPECT_EQ(s[2], "    G ?_");
  PTY_CELL_T text = pty.cell(2, 4), window = pty.cell(2, 7);
  EXPECT_NE(text.bg, window.bg);
  EXPECT_NE(window.bg, -1);
  finish();
}

// Command 453: chained pop-up pages one after the other while F1 is pressed; the first page
// that is not chained ends them and the page shown before comes back.
TEST_F(Pages, ChainedPages) {
  ASSERT_TRUE(start(
      "program P\n"
      "page M origin 255 255\n|MAIN ?_\nwindow MQ text\nendpage\n"
      "page C1 chained origin 20 3\n|ONE\nendpage\n"
      "page C2 chained origin 20 4\n|TWO\nendpage\n"
      "page N origin 20 5\n|NOPE\nendpage\n"
      "page.show *M\n"
      "page.chain *C1\n"
      "window.enter #MQ, -\n"
      "stop\n"));
  screen_at("ONE");
  EXPECT_EQ(pty.row_text(4), "");
  pty.send("\x1bOP");  // F1
  EXPECT_EQ(screen_at("TWO")[4], "                    TWO");
  pty.send("\x1bOP");
  std::vector<std::string> s = screen_at("MAIN ?");
  EXPECT_EQ(s[0], "MAIN ?_");
  EXPECT_EQ(pty.screen_text().find("NOPE"), std::string::npos);
  EXPECT_EQ(pty.screen_text().find("ONE"), std::string::npos);
  finish();
}

}  // namespace
}  // namespace qx::test
