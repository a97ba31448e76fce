// The real qxrun showing menus, lists with their scroll bars and nested runs in a terminal:
// moves in a wrapping grid menu, radio and check-box menus, a list paged by its keys and by
// mouse clicks on its scroll bar, the incremental search with Backspace, and a nested program
// that finds none of its caller's objects while the caller's menu, focus and timer come back.
// Each program ends on a result page that waits in a one-character window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kEnter = "\r";
constexpr const char* kPgUp = "\x1b[5~";
constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kCtrlUp = "\x1b[1;5A";    // key 298: the top item of the page
constexpr const char* kCtrlDown = "\x1b[1;5B";  // key 299: the last item of the page
constexpr const char* kCtrlHome = "\x1b[1;5H";  // key 300: the first item
constexpr const char* kCtrlEnd = "\x1b[1;5F";   // key 301: the last page
constexpr const char* kBackspace = "\x7f";

// A press or a release of the left button on a cell (0-based), as xterm reports them (SGR).
std::string mouse_report(int row, int col, char what) {
  return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + what;
}

class Menus : public ::testing::Test {
 protected:
  bool start(const std::string& name, const std::string& source) {
    if (!inst.add_program(name, source)) return false;
    return inst.start_in(pty, {name});
  }
  // Sends keys, then lets the screen settle.
  void keys(const std::string& k) {
    pty.send(k);
    pty.settle(150);
  }
  bool shows(const std::string& text) { return pty.wait_for_text(text, 15000); }
  // The text of a list's item window on row r (the scroll bar stands beside it).
  std::string item_row(int r) const {
    std::string s;
    for (int c = 0; c < 12; ++c) s += pty.cell(r, c).text.empty() ? " " : pty.cell(r, c).text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // A click: the press, then the release once the press was taken.
  void click(int row, int col) {
    keys(mouse_report(row, col, 'M'));
    keys(mouse_report(row, col, 'm'));
  }
  void finish() {
    pty.send(kEnter);
    EXPECT_EQ(pty.wait_exit(), 223);
  }

  QxrunInstallation inst;
  PtyProgram pty;
};

// The menus program: a grid of 5 items in 2 rows of 3 (the sixth window stays empty) with the
// wrap flag, whose items' method stores the chosen index and answers 1; a radio menu; a
// check-box menu whose Enter sends its done message (the method stores the marked count).
const char* kMenus = R"VRS(program P
revision 30
string Q 1

page grid
|_______ _______ _______
|_______ _______ _______
window G1 text
window G2 text
window G3 text
window G4 text
window G5 text
window G6 text
endpage

page radio
|____________
|____________
|____________
window R1 text
window R2 text
window R3 text
endpage

page boxes
|____________
|____________
window B1 text
window B2 text
endpage

page result origin 0 12
|Grid ____ Radio ____ Boxes ____ ?_
window RG num 0
window RR num 0
window RB num 0
window RQ text
endpage

        obj.class %200, [3, 0, 0, ""]
        obj.method @g, [700, %200]
        obj.sendr %85, [13, %201]
@g:
        obj.return 1
        obj.class %210, [24, 0, 0, ""]
        obj.method @r, [701, %210]
        obj.sendr %85, [13, %211]
@r:
        obj.return 1
        obj.class %220, [8, 0, 0, ""]
        obj.method @b, [702, %220]
        obj.sendr %85, [23, %221]
@b:
        obj.return 1
        obj.create ["GRID", %200, *grid, 0, 0]
        obj.items 5
        obj.item 700, "Alpha"
        obj.item 700, "Beta"
        obj.item 700, "Gamma"
        obj.item 700, "Delta"
        obj.item 700, "Eps"
        obj.enditems
        obj.send %85, [33, 1]
        obj.end
        obj.create ["RADIO", %210, *radio, 0, 0]
        obj.items 3
        obj.item 701, "Red"
        obj.item 701, "Green"
        obj.item 701, "Blue"
        obj.enditems
        obj.end
        obj.create ["BOXES", %220, *boxes, 0, 0]
        obj.items 2
        obj.item 0, "Wine"
        obj.item 0, "Beer"
        obj.enditems
        obj.send %85, [26, 702]
        obj.end
        obj.find "GRID", %202
        obj.activate %202, [0, %203]
        obj.find "RADIO", %212
        obj.activate %212, [0, %213]
        obj.find "BOXES", %222
        obj.activate %222, [0, %223]
        page.show *result
        move %201, #RG
        move %211, #RR
        move %221, #RB
        window.enter #RQ, $Q
        stop
)VRS";

struct GridCase {
  const char* name;
  std::vector<const char*> keys;
  int want;
};

TEST_F(Menus, AWrappingGridMenuMovesAsItsEdgeCasesSay) {
  const GridCase cases[] = {
      {"Right on item 4 goes to item 0", {kDown, kRight, kRight}, 0},
      {"Down on item 4 goes to item 2", {kDown, kRight, kDown}, 2},
      {"Up on item 0 goes to item 2", {kUp}, 2},
      {"Left on item 0 goes to item 4", {kLeft}, 4},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    QxrunInstallation run;
    PtyProgram term;
    ASSERT_TRUE(run.add_program("P", kMenus));
    ASSERT_TRUE(run.start_in(term, {"P"}));
    ASSERT_TRUE(term.wait_for_text("Alpha", 15000)) << term.screen_text();
    term.settle(150);
    EXPECT_EQ(term.row_text(0), "Alpha   Beta    Gamma");
    EXPECT_EQ(term.row_text(1), "Delta   Eps     _______");  // the sixth window stays empty
    for (const char* k : c.keys) {
      term.send(k);
      term.settle(100);
    }
    term.send(kEnter);                        // the grid's item: its index
    ASSERT_TRUE(term.wait_for_text("Red", 15000)) << term.screen_text();
    term.send(kEnter);                        // the radio menu
    ASSERT_TRUE(term.wait_for_text("Wine", 15000)) << term.screen_text();
    term.send(kEnter);                        // the check boxes: their done message
    ASSERT_TRUE(term.wait_for_text("Grid", 15000)) << term.screen_text();
    term.settle(150);
    EXPECT_EQ(term.row_text(12), "Grid    " + std::to_string(c.want) + " Radio    0 Boxes    0 ?_");
    term.send(kEnter);
    EXPECT_EQ(term.wait_exit(), 223);
  }
}

TEST_F(Menus, RadioMarksFollowTheArrowsAndCheckBoxesToggleWithSpace) {
  ASSERT_TRUE(start("P", kMenus));
  ASSERT_TRUE(shows("Alpha")) << pty.screen_text();
  keys(kEnter);
  ASSERT_TRUE(shows("Red")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(0), "(\u25A0) Red");  // activation marks the current item
  keys(kDown);
  EXPECT_EQ(pty.row_text(0), "( ) Red");
  EXPECT_EQ(pty.row_text(1), "(\u25A0) Green");
  keys(kDown);
  keys(kUp);
  EXPECT_EQ(pty.row_text(1), "(\u25A0) Green");
  EXPECT_EQ(pty.row_text(2), "( ) Blue");
  keys(kEnter);
  ASSERT_TRUE(shows("Wine")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(0), "[ ] Wine");
  keys(" ");
  EXPECT_EQ(pty.row_text(0), "[X] Wine");
  keys(kDown);
  keys(" ");
  keys(" ");
  EXPECT_EQ(pty.row_text(1), "[ ] Beer");
  keys(kEnter);  // the done message, not the item's
  ASSERT_TRUE(shows("Grid")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(12), "Grid    0 Radio    1 Boxes    1 ?_");
  finish();
}

// The list program: 30 items in a column of 10 windows with its scroll bar, the last three
// named for the search; then a list of 3 items on 10 windows. Enter stores the current index.
std::string list_program() {
  std::string s = R"VRS(program L
revision 30
string Q 1
)VRS";
  for (const char* name : {"list", "few"}) {
    s += std::string("page ") + name + " wcolour 7 colour 7\n";
    for (int r = 0; r < 10; ++r) s += "|____________\n";
    for (int r = 0; r < 10; ++r) s += std::string("window ") + name + std::to_string(r) + " text\n";
    s += "endpage\n";
  }
  s += R"VRS(page result origin 0 20
|Chosen ____ ____ ?_
window RC num 0
window RF num 0
window RQ text
endpage
        obj.class %200, [6, 0, 0, ""]
        obj.method @l, [700, %200]
        obj.sendr %85, [13, %201]
@l:
        obj.return 1
        obj.create ["LIST", %200, *list, 0, 0]
)VRS";
  for (int i = 0; i < 27; ++i) s += "        obj.item 700, \"Item " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\"\n";
  s += R"VRS(        obj.item 700, "Plum"
        obj.item 700, "Pear"
        obj.item 700, "Prune"
        obj.end
        obj.find "LIST", %202
        obj.activate %202, [0, %203]
        move %201, %205
        obj.create ["FEW", %200, *few, 0, 0]
        obj.item 700, "One"
        obj.item 700, "Two"
        obj.item 700, "Three"
        obj.end
        obj.find "FEW", %206
        obj.activate %206, [0, %207]
        page.show *result
        move %205, #RC
        move %201, #RF
        window.enter #RQ, $Q
        stop
)VRS";
  return s;
}

TEST_F(Menus, AListPagesByKeysAndByItsScrollBarAndSearchesIncrementally) {
  ASSERT_TRUE(start("L", list_program()));
  ASSERT_TRUE(shows("Item 09")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(item_row(0), "Item 00");
  EXPECT_EQ(pty.cell(0, 12).text, " ");        // nothing before the page: a blank arrow
  EXPECT_EQ(pty.cell(9, 12).text, "\u25BC");   // more after it
  EXPECT_EQ(pty.cell(4, 12).text, "\u2591");   // the track
  struct { const char* key; const char* top_row; } steps[] = {
      {kPgDn, "Item 09"}, {kPgDn, "Item 18"}, {kPgUp, "Item 09"}, {kCtrlEnd, "Item 20"},
      {kCtrlHome, "Item 00"}, {kCtrlDown, "Item 00"}, {kCtrlUp, "Item 00"},
  };
  for (auto s : steps) {
    keys(s.key);
    EXPECT_EQ(item_row(0), s.top_row) << s.key;
  }
  EXPECT_EQ(pty.cell(0, 12).text, " ");
  click(9, 12);  // the after arrow pages forward
  EXPECT_EQ(item_row(0), "Item 09");
  EXPECT_EQ(pty.cell(0, 12).text, "\u25B2");
  click(0, 12);  // the before arrow back
  EXPECT_EQ(item_row(0), "Item 00");
  click(5, 12);  // the track: no page
  EXPECT_EQ(item_row(0), "Item 00");
  keys("Pr");          // Prune, on the last page
  EXPECT_EQ(item_row(9), "Prune");
  keys(kBackspace);    // back to "P": Plum
  keys(kEnter);
  // The list whose items all fit: both arrows blank, clicks on them do nothing.
  ASSERT_TRUE(shows("Three")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.cell(0, 12).text, " ");
  EXPECT_EQ(pty.cell(9, 12).text, " ");
  click(9, 12);
  click(0, 12);
  EXPECT_EQ(item_row(0), "One");
  keys(kCtrlDown);  // 3 items on a page of 10: the third
  keys(kEnter);
  ASSERT_TRUE(shows("Chosen")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(20), "Chosen   27    2 ?_");
  finish();
}

// The caller shows a menu with a repeating timer and runs a nested program from an item;
// the nested program finds none of the caller's objects by name and makes class 28 as its
// first class. Back in the caller, the menu shows as before, the keys reach it and the
// timer goes on.
const char* kCaller = R"VRS(program C
revision 30
string Q 1

page menu
|____________
|____________
|____________
window M1 text
window M2 text
window M3 text
endpage

page result origin 0 20
|Chosen ____ before ____ after ____ now ____ ?_
window RC num 0
window RB num 0
window RA num 0
window RN num 0
window RQ text
endpage

        obj.class %200, [3, 0, 0, ""]
        obj.method @n, [700, %200]
        move %210, %211
        run "N", 0
        move %210, %212
@n:
        obj.return 0
        obj.method @q, [701, %200]
        obj.sendr %85, [13, %201]
@q:
        obj.return 1
        obj.method @t, [702, %200]
        inc %210, 0
@t:
        obj.return 0
        obj.create ["MAIN", %200, *menu, 0, 0]
        obj.items 3
        obj.item 700, "Run nested"
        obj.item 0, "Nothing"
        obj.item 701, "Quit"
        obj.enditems
        obj.end
        obj.find "MAIN", %202
        obj.timer 0, [2, %202, 702, 5]
        obj.activate %202, [0, %203]
        page.show *result
        move %201, #RC
        move %211, #RB
        move %212, #RA
        move %210, #RN
        window.enter #RQ, $Q
        stop
)VRS";

const char* kNested = R"VRS(program N
revision 30
string Q 1

page found origin 0 15
|Found ____ class ____ ?_
window NF num 0
window NC num 0
window NQ text
endpage

        obj.find "MAIN", %200
        obj.class %201, [2, 0, 0, ""]
        page.show *found
        move %200, #NF
        move %201, #NC
        window.enter #NQ, $Q
        stop
)VRS";

TEST_F(Menus, ANestedRunLeavesTheCallersMenuFocusAndTimerAsTheyWere) {
  ASSERT_TRUE(inst.add_program("N", kNested));
  ASSERT_TRUE(start("C", kCaller));
  ASSERT_TRUE(shows("Run nested")) << pty.screen_text();
  pty.settle(400);  // a few ticks
  std::vector<std::string> before;
  for (int r = 0; r < 3; ++r) before.push_back(pty.row_text(r));
  keys(kEnter);
  ASSERT_TRUE(shows("Found")) << pty.screen_text();
  pty.settle(150);
  EXPECT_EQ(pty.row_text(15), "Found    0 class   28 ?_");
  keys(kEnter);
  pty.settle(400);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(pty.row_text(r), before[size_t(r)]) << r;
  keys(kDown);  // the focus is back on the menu
  keys(kDown);
  keys(kEnter);
  ASSERT_TRUE(shows("Chosen")) << pty.screen_text();
  pty.settle(150);
  std::string result = pty.row_text(20);
  int chosen = -1, at_start = -1, at_end = -1, now = -1;
  ASSERT_EQ(std::sscanf(result.c_str(), "Chosen %d before %d after %d now %d", &chosen, &at_start, &at_end, &now), 4)
      << result;
  EXPECT_EQ(chosen, 2);
  EXPECT_GT(at_start, 0);         // the timer ran before the nested program
  EXPECT_EQ(at_end, at_start);    // and not while it ran
  EXPECT_GT(now, at_end);         // and again afterwards
  finish();
}

// The demo's screen objects: the menu bar opens the list, a chosen fruit shows its text in a
// message box, and Quit ends the program.
TEST_F(Menus, TheDemoShowsTheChosenItemsText) {
  inst.copy_demo_file("UIDEMO.VRX");
  ASSERT_TRUE(inst.start_in(pty, {"UIDEMO"}));
  ASSERT_TRUE(shows("About")) << pty.screen_text();
  keys(kEnter);  // List
  ASSERT_TRUE(shows("Apple")) << pty.screen_text();
  keys("Ba");
  keys(kEnter);
  ASSERT_TRUE(shows("Press Enter.")) << pty.screen_text();
  pty.settle(150);
  EXPECT_NE(pty.screen_text().find("| Banana"), std::string::npos) << pty.screen_text();
  keys(kEnter);  // the box closes, and the list with it
  keys(kRight);
  keys(kRight);
  keys(kEnter);  // Quit
  EXPECT_EQ(pty.wait_exit(), 223);
}

}  // namespace
}  // namespace qx::test
