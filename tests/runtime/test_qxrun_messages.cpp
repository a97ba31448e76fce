// The real qxrun delivering a program's messages to objects: a message nobody answers reaches
// the DESKTOP and is reported with its name, the built-in objects' answers, errors going to
// an error object as message 433, and sends that must not write through a program's number
// or reach a destroyed DESKTOP. Values land in the windows of a page on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

class Messages : public ::testing::Test {
 protected:
  bool start(const std::string& source, const std::vector<std::string>& env = {}) {
    if (!inst.add_program("P", source)) return false;
    return inst.start_in(pty, {"P"}, env);
  }
  bool shows(const std::string& text) {
    bool ok = pty.wait_for_text(text, 10000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text() << "\nexit "
                    << pty.wait_exit(100) << " output " << plain_text(pty.output());
    return ok;
  }
  std::string bottom_row() { return pty.row_text(24); }

  QxrunInstallation inst;
  PtyProgram pty;
};

// Message 500 sent to the DESKTOP by an expression: nobody answers it, so it is reported with
// its made-up name and error 98 on the bottom row, and the program goes on to its next page.
TEST_F(Messages, AnUnknownMessageIsReportedWithItsNameAndTheProgramGoesOn) {
  ASSERT_TRUE(start("program P\n"
                    "page ONE origin 0 0\n|Page one ?_\nwindow Q text\nendpage\n"
                    "page TWO origin 0 0\n|Page two ?_\nwindow R text\nendpage\n"
                    "expr SEND i\n  lit.i 2\n  send.i 500\n  output.i\nend\n"
                    "obj.section 1\n"
                    "page.show *ONE\n"
                    "move 7, %125\n"
                    "move.i $SEND, %125\n"
                    "window.enter #Q, -\n"
                    "page.show *TWO\n"
                    "window.enter #R, -\n"
                    "stop\n"));
  ASSERT_TRUE(shows("<< STATUS 98 >>"));
  std::string row = bottom_row();
  EXPECT_NE(row.find("MSG_500"), std::string::npos) << row;
  EXPECT_NE(row.find("<< STATUS 98 >>"), std::string::npos) << row;
  pty.settle(300);
  pty.send("\x1b");
  ASSERT_TRUE(shows("Page two"));
  pty.send("\x1b");
  EXPECT_EQ(pty.wait_exit(), 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 0);  // the unanswered send's result
}


// Built-in answers of the NULL object (0), the CLIPBOARD (1) and the DESKTOP (2), one row of
// the page each: the result goes into argument 1 of the list and from there into the row's
// window (the CLIPBOARD lies under the NULL object, so its full name begins "NULL.").
TEST_F(Messages, TheFixedObjectsAnswerTheirBuiltinMessages) {
  struct ROW_T {
    int id, message;
    bool text;
    const char* shown;
  };
  const ROW_T rows[] = {
      {0, 218, false, "0"},         {0, 337, false, "40"},       {1, 218, false, "1"},
      {1, 163, false, "27"},        {1, 337, false, "44"},       {1, 2, false, "0"},
      {1, 170, false, "3"},         {1, 164, true, "NULL.CLIPBOARD"}, {2, 218, false, "2"},
      {2, 163, false, "1"},         {2, 337, false, "40"},       {2, 164, true, "DESKTOP"},
      {2, 12, false, "1638480"},    {2, 134, false, "1"},        {2, 252, false, "0"},
      {2, 316, true, ""},           {2, 318, true, "P"},  // the program text slots
  };
  std::string page = "page MAIN origin 0 0\n", data, code;
  int n = 0;
  for (const ROW_T& r : rows) {
    std::string w = "W" + std::to_string(n);
    page += "|" + std::to_string(r.id) + " " + std::to_string(r.message) + ": ________________\n";
    page += "window " + w + (r.text ? " text\n" : " num 0\n");
    if (r.text) {
      data += "string S" + std::to_string(n) + " 20 \"\"\n";
      code += "obj.send " + std::to_string(r.id) + ", [" + std::to_string(r.message) + ", $S" +
              std::to_string(n) + "]\nmove $S" + std::to_string(n) + ", #" + w + "\n";
    } else {
      code += "obj.send " + std::to_string(r.id) + ", [" + std::to_string(r.message) + ", %" +
              std::to_string(200 + n) + "]\nmove %" + std::to_string(200 + n) + ", #" + w + "\n";
    }
    ++n;
  }
  page += "|?_\nwindow Q text\nendpage\n";
  ASSERT_TRUE(start("program P\n" + data + page + "obj.section 1\npage.show *MAIN\n" + code +
                    "window.enter #Q, -\nstop\n"));
  ASSERT_TRUE(shows("318:"));
  pty.settle(300);
  n = 0;
  for (const ROW_T& r : rows) {
    std::string row = pty.row_text(n++), label = std::to_string(r.id) + " " +
                                                  std::to_string(r.message) + ":";
    ASSERT_EQ(row.compare(0, label.size(), label), 0) << row;
    std::string value = row.substr(label.size());
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    EXPECT_EQ(value, r.shown) << label;
  }
  EXPECT_EQ(bottom_row().find("STATUS"), std::string::npos) << bottom_row();
  pty.send("\x1b");
  EXPECT_EQ(pty.wait_exit(), 223);
}

// The error object: with variable 100 naming an object of class C, an error goes to it as
// message 433 (argument 1 the error << 16 plus the line, argument 2 its detail), which C's
// method shows; with variable 100 = 2 the DESKTOP's default answer shows it on the bottom
// row; the program goes on either way.
TEST_F(Messages, ErrorsGoToTheErrorObjectThrough433) {
  ASSERT_TRUE(start("program P\n"
                    "page MAIN origin 0 0\n|Caught ____________ ____________ ?_\n"
                    "window NUM num 0\nwindow TXT text\nwindow Q text\nendpage\n"
                    "page.show *MAIN\n"
                    "obj.section 1\n"
                    "obj.class %220, [2, 0, 0]\n"
                    "obj.method @m433, [433, %220]\n"
                    "move slot.i(-2), #NUM\n"
                    "move slot.s(-3), #TXT\n"
                    "@m433:\nobj.return 0\n"
                    "obj.create [\".E\", %220, 0, 0, 0]\nobj.end\n"
                    "move 3, %100\n"
                    "error 2000, \"first\"\n"
                    "move 2, %100\n"
                    "error 2001, \"second\"\n"
                    "move 7, %125\n"
                    "window.enter #Q, -\n"
                    "stop\n"));
  ASSERT_TRUE(shows("<< STATUS 2001 >>"));
  std::string row = pty.row_text(0);
  EXPECT_NE(row.find("first"), std::string::npos) << row;
  size_t at = row.find_first_of("0123456789", 7);
  ASSERT_NE(at, std::string::npos) << row;
  EXPECT_EQ(std::stol(row.substr(at)) >> 16, 2000) << row;
  EXPECT_NE(bottom_row().find("second"), std::string::npos) << bottom_row();
  pty.settle(300);
  pty.send("\x1b");
  EXPECT_EQ(pty.wait_exit(), 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 7);
}

// Numbers where the handler wants an address or a text: 224 and 206 with 12345 in the
// expression's argument register write nothing, 166 prints the screen to "LST:" (the
// printer file) instead of a channel named by the number. Then the program tears its own
// DESKTOP down (205): id 2 then answers as the NULL object, and an unknown message sent to it
// is still reported with its name. No crash, and the program ends normally.
TEST_F(Messages, ProgramNumbersAreNoAddressesAndIdTwoOutlivesItsDesktop) {
  const char* source =
                    "program P\n"
                    "page MAIN origin 0 0\n|Printed page ?_\nwindow Q text\nendpage\n"
                    "expr F224 i\n  lit.i 2\n  lit.i 12345\n  msgarg\n  send.i 224\n  output.i\nend\n"
                    "expr F206 i\n  lit.i 2\n  lit.i 12345\n  msgarg\n  send.i 206\n  output.i\nend\n"
                    "expr F166 i\n  lit.i 2\n  lit.i 12345\n  msgarg\n  send.i 166\n  output.i\nend\n"
                    "expr ID2 i\n  lit.i 2\n  send.i 218\n  output.i\nend\n"
                    "expr U600 i\n  lit.i 2\n  send.i 600\n  output.i\nend\n"
                    "page.show *MAIN\n"
                    "obj.section 1\n"
                    "move.i $F224, %200\n"
                    "move.i $F206, %201\n"
                    "move.i $F166, %202\n"
                    "obj.send 2, [205]\n"
                    "move -1, %125\n"
                    "move.i $ID2, %125\n"
                    "move.i $U600, %126\n"
                    "window.enter #Q, -\n"
                    "stop\n";
  ASSERT_TRUE(start(source, {"QXPRINTER=printed.txt"}));
  ASSERT_TRUE(shows("<< STATUS 98 >>"));
  EXPECT_NE(bottom_row().find("MSG_600"), std::string::npos) << bottom_row();
  pty.settle(300);
  pty.send("\x1b");
  EXPECT_EQ(pty.wait_exit(), 223) << plain_text(pty.output());
  EXPECT_NE(inst.files().read("printed.txt").find("Printed page"), std::string::npos)
      << inst.files().read("printed.txt");
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 0);  // the NULL object's own id
  EXPECT_EQ(w[2], 0);
}

// A method that sends its own message again and again: the send's stack guard ends the run
// with error 89 through the fatal path, before the machine stack overflows.
TEST_F(Messages, AMethodSendingItselfEndsWithTheStackError) {
  ASSERT_TRUE(inst.add_program("P", "program P\n"
                                    "obj.section 1\n"
                                    "obj.class %220, [2, 0, 0]\n"
                                    "obj.method @m, [1100, %220]\n"
                                    "obj.send %85, [1100]\n"
                                    "@m:\nobj.return 0\n"
                                    "obj.create [\".O\", %220, 0, 0, 0]\nobj.end\n"
                                    "obj.send 3, [1100]\n"
                                    "move 7, %125\n"
                                    "stop\n"));
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out << r.err;
  EXPECT_NE(plain_text(r.out + r.err).find("89"), std::string::npos) << r.out << r.err;
  std::vector<int> w = inst.mailbox();
  if (!w.empty()) {
    EXPECT_NE(w[1], 7);  // the instruction after the send never ran
  }
}

}  // namespace
}  // namespace qx::test
