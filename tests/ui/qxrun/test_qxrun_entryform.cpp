// Entry forms in the real qxrun, typed at in a terminal over the demo's customers (file 1):
// the demo's customer form finding, changing and saving a record; a form whose lookups show
// indicator 126 and whose name field has a validate method, which keeps the refused field
// current, also when the page is checked; a key protected once its record is found; the focus
// handed on past the last field, or kept by the DESKTOP's wrap notice; a list form showing
// three records of three fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/dbcmd/dbinst.h"

namespace qx::test {
namespace {

constexpr const char* kEsc = "\x1b";
constexpr const char* kF2 = "\x1bOQ";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kShiftTab = "\x1b[Z";
constexpr const char* kCtrlEnter = "\n";  // ends the edit, cutting the old text after the cursor

class EntryForm : public ::testing::Test {
 protected:
  // Starts the demo's program `name`, or `source` assembled as P.
  bool start(const std::string& name, const std::string& source = "") {
    if (!source.empty() && !inst.add_program(name, source)) return false;
    if (source.empty()) inst.copy_demo_file(name + ".VRX");
    return inst.start_in(pty, {name});
  }
  // Types `keys` and waits until the screen shows `marker`.
  void type(const std::string& keys, const std::string& marker) {
    pty.send(keys);
    EXPECT_TRUE(pty.wait_for_text(marker)) << "waiting for " << marker << ":\n" << pty.screen_text();
    pty.settle(150);
  }
  void press(const std::string& keys) {
    pty.send(keys);
    pty.settle(250);
  }
  void finish() {
    pty.send(kEsc);
    EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  }
  // The line of customer `number` in a dump of file 1.
  std::string customer(const std::string& number) {
    PROGRAM_RUN_T d = inst.tool({"dump", "1", "--index", "1"});
    size_t at = d.out.find("\n" + number + ",");
    if (at == std::string::npos) return "";
    ++at;
    return d.out.substr(at, d.out.find('\n', at) - at);
  }
  std::string row(int r) const { return pty.row_text(r); }
  bool cursor_at(int r, int c) const { return pty.cursor_row() == r && pty.cursor_col() == c; }

  DbInstallation inst;
  PtyProgram pty;
};

// A form over CODE (CUSTNO, key field with `code_flags`), NAME and AMOUNT (BALANCE), and a
// protected field IND bound to a variable, with methods: 700 saves the changed fields (F2),
// 701 refuses the name "BAD" (NAME's validate message), 702 shows indicator 126 in IND
// (NAME's enter message), 703 checks the page (F5), 704 clears the record and the form (F7).
// Esc ends.
std::string customer_form(int code_flags) {
  return R"(program P
revision 30
string T 40
page FORM origin 255 255
|Code: ________ Name: ______________________________ Amount: ____________
|Ind: _
window CODE num 0
window NAME text
window AMOUNT num 2
window IND num 0
endpage
        cmd 384 field.n(1,0), 1
        cmd 225 0
        obj.section 1
        obj.class %200, [21, 0, 0, ""]
        obj.method @save, [700, %200]
        obj.send %85, [187, 1, 0]
        cmd 194 field.n(1,0)
@save:
        obj.return 0
        obj.method @valid, [701, %200]
        obj.sendr %85, [17, 1, $T]
        ind 50 eq.s $T, "BAD"
@valid:
        obj.return ?50
        obj.method @shown, [702, %200]
        move.i ?126, %251
        obj.send %85, [18, 3, %251]
@shown:
        obj.return 0
        obj.method @check, [703, %200]
        obj.sendr %85, [192, %250]
@check:
        obj.return 0
        obj.method @clear, [704, %200]
        cmd 193 field.n(1,0)
        obj.send %85, [191, 1]
@clear:
        obj.return 0
        obj.create [".FORM", %200, *FORM, 0, 0]
        obj.items 4
        obj.entryitem -, [field.n(1,1), 1, 0, 0, 0, 0, 0, )" +
         std::to_string(code_flags) + R"(, 0, 0]
        obj.entryitem -, [field.s(1,2), 2, 702, 0, 701, 0, 0, 0, 0, 0]
        obj.entryitem -, [field.n(1,6), 3, 0, 0, 0, 0, 0, 0, 0, 0]
        obj.entryitem -, [%251, 4, 0, 0, 0, 0, 0, 0x208, 0, 0]
        obj.enditems
        obj.key 700, [265]
        obj.key 703, [269]
        obj.key 704, [270]
        obj.key 45, [259]
        obj.end
        obj.find "FORM", %201
        obj.activate %201, [0, %202]
        stop
)";
}

constexpr int NAME_COLUMN = 21;

// The demo's form: a known number shows its customer, a changed name is saved by F2.
TEST_F(EntryForm, TheDemoFormFindsChangesAndSaves) {
  ASSERT_TRUE(start("CUSTFORM"));
  ASSERT_TRUE(pty.wait_for_text("Number:")) << pty.screen_text();
  type("1002\r", "Bruno Wagner");
  EXPECT_EQ(row(4), "City:    Merano");
  EXPECT_EQ(row(5), "Balance:      -106.83");
  type(std::string("Berta Neu") + kCtrlEnter, "Berta Neu");
  press(kF2);
  finish();
  EXPECT_EQ(customer("1002").substr(0, 22), "1002,Berta Neu,Merano,") << customer("1002");
}

// An unknown code sets indicator 126 and shows nothing; a known one shows its record. The
// validate method's refusal keeps the cursor in NAME, also after the page is checked (F5).
TEST_F(EntryForm, LookupsAndAValidateMethod) {
  ASSERT_TRUE(start("P", customer_form(1)));
  ASSERT_TRUE(pty.wait_for_text("Code:")) << pty.screen_text();
  type("4711\r", "Ind: 1");
  EXPECT_EQ(row(0).substr(0, 20), "Code:     4711 Name:");
  EXPECT_EQ(row(0).find("Bruno"), std::string::npos);
  press(kShiftTab);
  type(std::string("1002") + kCtrlEnter, "Bruno Wagner");
  EXPECT_EQ(row(1), "Ind: 0");
  EXPECT_NE(row(0).find("Amount:      -106.83"), std::string::npos) << row(0);
  press(std::string("BAD") + kCtrlEnter);
  EXPECT_TRUE(cursor_at(0, NAME_COLUMN)) << pty.cursor_row() << "," << pty.cursor_col();
  press(kF5);
  EXPECT_TRUE(cursor_at(0, NAME_COLUMN)) << pty.cursor_row() << "," << pty.cursor_col();
  press(std::string("Berta Neu") + kCtrlEnter);
  EXPECT_FALSE(cursor_at(0, NAME_COLUMN));
  press(kF2);
  finish();
  EXPECT_EQ(customer("1002").substr(0, 15), "1002,Berta Neu,") << customer("1002");
}

// A key protected once found (bit 4) is passed over while its record is there and can be
// entered again once the form and the record are cleared.
TEST_F(EntryForm, AKeyProtectedOnceFound) {
  ASSERT_TRUE(start("P", customer_form(1 | 16)));
  ASSERT_TRUE(pty.wait_for_text("Code:")) << pty.screen_text();
  type("1002\r", "Bruno Wagner");
  press(kShiftTab);
  EXPECT_TRUE(cursor_at(0, NAME_COLUMN)) << pty.cursor_row() << "," << pty.cursor_col();
  press(kF7);
  EXPECT_EQ(row(0).find("Bruno"), std::string::npos) << row(0);
  press(kShiftTab);
  EXPECT_TRUE(cursor_at(0, 6)) << pty.cursor_row() << "," << pty.cursor_col();
  type("1003\r", "Carla Conti");
  finish();
}

// Two forms of variable-bound fields in the DESKTOP's ring, ONE joined last: Enter on its
// last field moves the focus to TWO; with the DESKTOP's wrap notice answered 1 (`refuse`) the
// focus stays where it was.
std::string two_forms(bool refuse) {
  std::string wrap = refuse ? "        obj.method @wrap, [309, 1]\n@wrap:\n        obj.return 1\n" : "";
  return R"(program P
revision 30
string A 10
string B 10
string C 10
page ONE origin 0 0 lines 1 width 40
|One: __________ __________
window A1 text
window A2 text
endpage
page TWO origin 0 2 lines 1 width 40
|Two: __________
window C1 text
endpage
        obj.section 1
)" + wrap + R"(        obj.create [".ONE", 21, *ONE, 0, 0]
        obj.items 2
        obj.entryitem -, [$A, 1, 0, 0, 0, 0, 0, 0x200, 0, 0]
        obj.entryitem -, [$B, 2, 0, 0, 0, 0, 0, 0x200, 0, 0]
        obj.enditems
        obj.key 45, [259]
        obj.end
        obj.create [".TWO", 21, *TWO, 0, 0]
        obj.items 1
        obj.entryitem -, [$C, 1, 0, 0, 0, 0, 0, 0x200, 0, 0]
        obj.enditems
        obj.key 45, [259]
        obj.end
        obj.find "TWO", %201
        obj.send %201, [6, 2, 0, 0]
        obj.send %201, [117]
        obj.find "ONE", %203
        obj.send %203, [117]
        obj.run
        stop
)";
}

TEST_F(EntryForm, PastTheLastFieldTheFocusMovesOn) {
  ASSERT_TRUE(start("P", two_forms(false)));
  ASSERT_TRUE(pty.wait_for_text("Two:")) << pty.screen_text();
  press("x\r");
  EXPECT_TRUE(cursor_at(0, 16)) << pty.cursor_row() << "," << pty.cursor_col();
  press("y\r");
  EXPECT_TRUE(cursor_at(2, 5)) << pty.cursor_row() << "," << pty.cursor_col();
  type("z", "Two: z");
  finish();
}

TEST_F(EntryForm, TheWrapNoticeKeepsTheFocus) {
  ASSERT_TRUE(start("P", two_forms(true)));
  ASSERT_TRUE(pty.wait_for_text("Two:")) << pty.screen_text();
  press("x\r");
  press("y\r");
  EXPECT_TRUE(cursor_at(0, 16)) << pty.cursor_row() << "," << pty.cursor_col();
  type("z", "One: x          z");
  EXPECT_EQ(row(2), "Two:");
  finish();
}

// A list form (class 22): three entry items copied three times from a template list, each
// record's fields shown from the customer found for it.
TEST_F(EntryForm, AListFormShowsThreeRecords) {
  ASSERT_TRUE(start("P", R"(program P
revision 30
page LIST origin 255 255
|________ ____________________ ____________
|________ ____________________ ____________
|________ ____________________ ____________
window N1 num 0
window M1 text
window C1 text
window N2 num 0
window M2 text
window C2 text
window N3 num 0
window M3 text
window C3 text
endpage
        cmd 384 field.n(1,0), 1
        obj.section 1
        obj.create [".T", 22, 0, 0, 0]
        obj.entryitem -, [field.n(1,1), 1, 0, 0, 0, 0, 0, 0, 0, 0]
        obj.entryitem -, [field.s(1,2), 2, 0, 0, 0, 0, 0, 0, 0, 0]
        obj.entryitem -, [field.s(1,3), 3, 0, 0, 0, 0, 0, 0, 0, 0]
        obj.end
        obj.create [".LIST", 22, *LIST, 0, 0]
        obj.key 45, [259]
        obj.end
        obj.find "T", %200
        obj.find "LIST", %201
        obj.send %201, [404, %200]
        obj.send %201, [404, %200]
        obj.send %201, [404, %200]
        obj.send %201, [235, 3]
        cmd 193 field.n(1,0)
        cmd 192 field.n(1,1), 3
        obj.send %201, [233, 0]
        obj.send %201, [190, 1, 0]
        cmd 192 field.n(1,1), 4
        obj.send %201, [233, 3]
        obj.send %201, [190, 1, 0]
        cmd 192 field.n(1,1), 4
        obj.send %201, [233, 6]
        obj.send %201, [190, 1, 0]
        obj.activate %201, [0, %202]
        stop
)"));
  ASSERT_TRUE(pty.wait_for_text("Carla Conti")) << pty.screen_text();
  pty.settle(200);
  EXPECT_EQ(row(0).substr(0, 39), "    1001 Anna Bianchi         Innsbruck");
  EXPECT_EQ(row(1).substr(0, 36), "    1002 Bruno Wagner         Merano");
  EXPECT_EQ(row(2).substr(0, 36), "    1003 Carla Conti          Merano");
  finish();
}

}  // namespace
}  // namespace qx::test
