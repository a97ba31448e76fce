// The real qxrun taking data entry in a terminal over the demo's database (CUSTOMER 1,
// ORDERS 2): required, check-list, range and numeric windows, automatic finds EQ and GE, a
// find required, key labels, the expression line, the group-10 commands and a find along a
// relation; what each leaves on the screen and in the records' fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

constexpr const char* kEsc = "\x1b";
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kAltF5 = "\x1b[15;3~";  // key 267, the expression line

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"filelist.cfg", "CUSTOMER.DAT", "CUSTOMER.K1", "CUSTOMER.K2",
                          "CUSTOMER.K3", "ORDERS.DAT", "ORDERS.K1", "ORDERS.K2", "ORDERS.K3"})
      inst.copy_demo_file(f);
  }
  bool start(const std::string& source) {
    if (!inst.add_program("P", source)) return false;
    return inst.start_in(pty, {"P"});
  }
  // Types `keys` and waits until the screen shows `marker`.
  void type(const std::string& keys, const std::string& marker) {
    pty.send(keys);
    EXPECT_TRUE(pty.wait_for_text(marker)) << "waiting for " << marker << ":\n" << pty.screen_text();
    pty.settle(120);
  }
  void finish() {
    pty.send(kEsc);
    EXPECT_EQ(pty.wait_exit(), 223);
  }
  std::string row(int r) const { return pty.row_text(r); }

  QxrunInstallation inst;
  PtyProgram pty;
};

// Blanks in a required window are error 13 on the bottom row and the window is edited
// again; Esc leaves it without validation. A text not in the check list is error 15, a value
// outside the range error 17; the accepted values reach the fields through command 640.
TEST_F(Entry, RequiredCheckListAndRange) {
  ASSERT_TRUE(start(
      "program P\nrevision 29\n"
      "string CITIES 30 \"Merano  Verona  Innsbruck\"\n"
      "range LIMITS -100 100\n"
      "page E origin 255 255\n"
      "|Name: ______ City: ________ Bal: _______\n"
      "|Out: ______ ________ _______ ?_\n"
      "window NAME text required\nwindow CITY text check $CITIES\n"
      "window BAL num 2 range $LIMITS\n"
      "window ON text\nwindow OC text\nwindow OB num 2\nwindow Q text\n"
      "endpage\n"
      "cmd 384 1, 1\n"
      "page.show *E\n"
      "move @b, %14\n"
      "gosub @b\n"
      "move.s field.s(1,2), #ON\n"
      "move.s field.s(1,3), #OC\n"
      "move.n field.n(1,6), #OB\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@b:\n"
      "entry 0 field.s(1,2), #NAME\n"
      "entry 0 field.s(1,3), #CITY\n"
      "entry 0 field.n(1,6), #BAL\n"
      "entry.move 0\n"
      "return\n"));
  ASSERT_TRUE(pty.wait_for_text("Name:"));
  type("   \r", "STATUS 13");
  EXPECT_NE(row(24).find("<< STATUS 13 >>"), std::string::npos) << row(24);
  type("x", "Name: x");  // edited again
  type(std::string("\x1b[D\x1b[3~") + kEsc, "Name: ______ City");  // Esc leaves it unchecked
  EXPECT_EQ(row(24), "");
  type("Rome\r", "STATUS 15");
  type("Merano\r", "City: Merano  ");
  type("500\r", "STATUS 17");
  type("50\x1b[3~\r", "?_");  // over the 500, the last 0 deleted
  EXPECT_EQ(row(0), "Name: ______ City: Merano   Bal:   50.00");
  EXPECT_EQ(row(1), "Out:        Merano     50.00 ?_");
  finish();
}

// Automatic finds: EQ by the customer number, repeated with error 90 while nothing is found;
// GE by the name's index; a found record shows the block's fields. A find required on a
// window its own bits skip gives error 90 once and the program goes on.
TEST_F(Entry, AutomaticFindsAndFindRequired) {
  ASSERT_TRUE(start(
      "program P\nrevision 29\n"
      "page F origin 255 255\n"
      "|No: ________ Name: __________ City: __________\n"
      "|Find: __________ ?_\n"
      "window NO num 0\nwindow NAME text\nwindow CITY text\nwindow FN text\nwindow Q text\n"
      "endpage\n"
      "cmd 384 1, 1\n"
      "page.show *F\n"
      "move @b, %14\n"
      "gosub @b\n"
      "window.enter #Q, -\n"
      "move @g, %14\n"
      "gosub @g\n"
      "window.enter #Q, -\n"
      "cmd 385 1\n"
      "cmd 384 1, 1\n"  // no record active
      "move @r, %14\n"
      "gosub @r\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@b:\n"
      "entry autofind+findreq field.n(1,1), #NO\n"
      "entry noinput field.s(1,2), #NAME\n"
      "entry noinput field.s(1,3), #CITY\n"
      "return\n"
      "@g:\n"
      "entry autofind+findge field.s(1,2), #FN\n"
      "entry noinput field.s(1,3), #CITY\n"
      "return\n"
      "@r:\n"
      "entry noinput+findreq field.n(1,1), #NO\n"
      "return\n"));
  ASSERT_TRUE(pty.wait_for_text("No:"));
  type("9999\r", "STATUS 90");
  EXPECT_EQ(row(0), "No:     9999 Name: __________ City: __________");
  type("1003\n", "Merano");  // Ctrl+Enter cuts the rest of the old text
  EXPECT_EQ(row(0), "No:     1003 Name: Carla Cont City: Merano");
  EXPECT_EQ(row(24), "");
  pty.send(kEsc);
  pty.settle(300);
  type("d\r", "Verona");
  EXPECT_EQ(row(1), "Find: Dieter Mos ?_");
  EXPECT_NE(row(0).find("City: Verona"), std::string::npos);
  pty.send(kEsc);
  ASSERT_TRUE(pty.wait_for_text("STATUS 90"));  // the skipped window: shown once, no repeat
  finish();
}

// Key labels: F1's own label after the any-key label (which runs first), Esc's label, and
// the expression line (key 267) computing a value into a number window.
TEST_F(Entry, KeyLabelsAndTheExpressionLine) {
  ASSERT_TRUE(start(
      "program P\nrevision 29\n"
      "keylabel 0 @any\nkeylabel 3 @esc\nkeylabel 18 @f1\n"
      "page K origin 255 255\n|A: ____ B: ____ C: _______ ?_\n"
      "window A text\nwindow B text\nwindow C num 2\nwindow Q text\nendpage\n"
      "cmd 384 1, 1\n"
      "page.show *K\n"
      "move @b, %14\n"
      "gosub @b\n"
      "move %130, %125\n"
      "move %131, %126\n"
      "ind 60 eq.i %132, 1\n"
      "inc %126, 999 if 60\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@b:\n"
      "entry 0 field.s(1,2), #A\n"
      "entry 0 field.s(1,3), #B\n"
      "entry 0 field.n(1,6), #C\n"
      "return\n"
      "@any:\ninc %130, 0\nreturn\n"
      "@f1:\nmove %130, %131\nreturn\n"
      "@esc:\nmove 1, %132\nreturn\n"));
  ASSERT_TRUE(pty.wait_for_text("A:"));
  pty.send(kF1);
  pty.settle(200);
  pty.send(kEsc);
  pty.settle(300);
  type(kAltF5, "A:");
  type("7\r", "   7.00");
  EXPECT_EQ(row(0), "A: ____ B: ____ C:    7.00 ?_");
  finish();
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 3);  // the any-key label ran after F1, Esc and key 267
  EXPECT_EQ(w[2], 2);  // F1's label saw the any-key label's count; Esc's label ran
}

// A find along a relation (642) from an order to its customer: the customer by its number,
// then the first of its orders; both files are touched, so 643 shows all three windows.
TEST_F(Entry, FindAlongARelation) {
  ASSERT_TRUE(start(
      "program P\nrevision 29\n"
      "page R origin 255 255\n|Order: ________ Name: ____________ Customer: ________ ?_\n"
      "window O num 0\nwindow N text\nwindow C num 0\nwindow Q text\nendpage\n"
      "cmd 384 1, 1\n"
      "cmd 384 2, 2\n"
      "move 2, %8\n"
      "page.show *R\n"
      "move @b, %14\n"
      "gosub @b\n"
      "entry.relfind 3\n"  // GE: the order's index also holds the record number
      "entry.display\n"
      "move 9, %125 if 9\n"
      "move 126, %126 if !126\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@b:\n"
      "entry noinput field.n(2,1), #O\n"
      "entry noinput field.s(1,2), #N\n"
      "entry 0 field.n(1,1), #C\n"
      "return\n"));
  ASSERT_TRUE(pty.wait_for_text("Order:"));
  type("1006\r", "Franz");
  EXPECT_EQ(row(0), "Order:     5002 Name: Franz Hofer  Customer:     1006 ?_");
  finish();
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 9);    // indicator 9: the entry file became the other file
  EXPECT_EQ(w[2], 126);  // indicator 126 clear: found
}

// Group 10 on a block: 640 moves only windows that were shown or always move, 644 clears all
// but the kept windows, 645/646 skip the block's input, 648 steps back to the previous
// enterable window, and 647/648 change nothing while variable 60 is stored as 0 or 40.
TEST_F(Entry, BlockCommands) {
  ASSERT_TRUE(start(
      "program P\nrevision 29\n"
      "keylabel 16 @up\n"
      "page G origin 255 255\n|A: ____ B: ____ C: ____ D: ____ ?_\n"
      "|Out: ____ ____ ____ ____\n"
      "window A text\nwindow B text\nwindow C text\nwindow D text\nwindow Q text\n"
      "window OA text\nwindow OB text\nwindow OC text\nwindow OD text\nendpage\n"
      "cmd 384 1, 1\n"
      "page.show *G\n"
      "move.s \"bb\", #B\n"
      "move 7, %100\n"
      "move @b, %14\n"
      "gosub @b\n"
      "entry.move 0\n"
      "move.s field.s(1,2), #OA\nmove.s field.s(1,3), #OB\n"
      "move.s field.s(1,4), #OC\nmove.s field.s(1,5), #OD\n"
      "window.enter #Q, -\n"
      "entry.clear\n"
      "window.enter #Q, -\n"
      "entry.skipon\n"
      "gosub @b\n"    // every window skipped
      "entry.skipoff\n"
      "move %100, %125\n"
      "window.enter #Q, -\n"
      "stop\n"
      "@b:\n"
      "entry 0 field.s(1,2), #A\n"
      "entry noinput+keep field.s(1,3), #B\n"
      "entry 0 field.s(1,4), #C\n"
      "entry noinput+alwaysmove+keepunless13 field.s(1,5), #D\n"
      "return\n"
      "@up:\n"
      "move %60, %200\n"
      "move 0, %60\nentry.back\nentry.prev\n"
      "move 40, %60\nentry.back\nentry.prev\n"
      "move %200, %60\n"
      "entry.prev\n"
      "return\n"));
  ASSERT_TRUE(pty.wait_for_text("A:"));
  type("aa\r", "A: aa");
  type(kUp, "A: aa");     // from C back over the skipped B to A
  type("x\n", "A: x ");
  type("cc\r", "Out: x");  // C; D is skipped, and moved as it always is
  EXPECT_EQ(row(1), "Out: x    bb   cc");
  pty.send(kEsc);
  pty.settle(300);
  EXPECT_EQ(row(0), "A: ____ B: bb   C: ____ D: ____ ?_");  // B and D kept (key index 1)
  pty.send(kEsc);
  pty.settle(300);
  EXPECT_EQ(row(0), "A: ____ B: bb   C: ____ D: ____ ?_");  // the skipped block changed nothing
  finish();
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 7);  // variable 100 untouched by 647/648 at depth 40
}

}  // namespace
}  // namespace qx::test
