// The real qxrun running control commands: conditions, GOTO past the end, nested GOSUBs,
// RETURN to a label, the error label with a second error, the trace, an error's detail, and
// the file commands on the demo's database. Counts come back through variables 125 and 126.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

struct RESULT_T {
  int code;
  int w125, w126;
  std::string text;
};

RESULT_T run_one(const std::string& source, bool unchecked = false) {
  QxrunInstallation inst;
  for (const char* f : {"filelist.cfg", "CUSTOMER.DAT", "CUSTOMER.K1", "CUSTOMER.K2",
                        "CUSTOMER.K3", "ORDLINE.DAT", "ORDLINE.K1"})
    inst.copy_demo_file(f);
  inst.add_program("P", source, unchecked);
  PROGRAM_RUN_T r = inst.run({"P"});
  std::vector<int> w = inst.mailbox();
  if (w.size() != 5) w.assign(5, -999);
  return {r.code, w[1], w[2], plain_text(r.out)};
}

// Each instruction that should run counts in 125, each that should not counts in 126.
TEST(QxrunControl, Conditions) {
  RESULT_T r = run_one(
      "program P\n"
      "move 1, ?5\n"
      "inc %125, 0 if 0 7\n"       // a 0 byte ends the testing: 7 (off) is never tested
      "inc %125, 0 if !0\n"        // 0x80: indicator 0 is off
      "inc %125, 0 if 5 !6 !7\n"   // three that hold
      "inc %126, 0 if 5 !6 7\n"    // the third fails
      "inc %126, 0 if 6 0 0\n"
      "move 1, ?0\n"
      "inc %126, 0 if !0\n"        // indicator 0 on
      "stop\n",
      true);
  EXPECT_EQ(r.code, 223);
  EXPECT_EQ(r.w125, 3);
  EXPECT_EQ(r.w126, 0);
}

TEST(QxrunControl, GotoPastTheEndEndsTheProgram) {
  RESULT_T r = run_one("program P\ninc %125, 0\ngoto 900\ninc %126, 0\n");
  EXPECT_EQ(r.code, 223);
  EXPECT_EQ(r.w125, 1);
  EXPECT_EQ(r.w126, 0);
  EXPECT_EQ(r.text.find("STATUS"), std::string::npos) << r.text;
}

// A subroutine that calls itself until the counter passes the limit: 18 levels work and
// unwind; the 19th call is error 97, which ends the program.
TEST(QxrunControl, NestedGosubs) {
  auto source = [](int limit) {
    return "program P\n"
           "gosub @r\n"
           "move 5, %126\n"
           "stop\n"
           "@r:\ninc %125, " + std::to_string(limit) + "\n"
           "gosub @r if !122\n"
           "return\n";
  };
  RESULT_T r = run_one(source(17));
  EXPECT_EQ(r.w125, 18);
  EXPECT_EQ(r.w126, 5);
  EXPECT_EQ(r.text.find("STATUS"), std::string::npos) << r.text;
  r = run_one(source(18));
  EXPECT_EQ(r.w125, 18);
  EXPECT_EQ(r.w126, 0);
  EXPECT_NE(r.text.find("<< STATUS 97 >> #5"), std::string::npos) << r.text;
}

// RETURN with a label goes there and still pops its entry: a second GOSUB fits again.
TEST(QxrunControl, ReturnToALabel) {
  RESULT_T r = run_one(
      "program P\n"
      "gosub @s\n"
      "inc %126, 0\n"
      "@s:\nreturn @t\n"
      "@t:\ninc %125, 0\n"
      "inc %125, 0 if !122\n"      // the counter's limit (0) was passed: 122 is on
      "move %60, %126\n"           // depth back to 0
      "stop\n");
  EXPECT_EQ(r.w125, 1);
  EXPECT_EQ(r.w126, 0);
}

// The error label runs as a subroutine for each error once the handler has returned and the
// trapped mark is cleared; an error while the mark is set is shown, not trapped.
TEST(QxrunControl, ErrorLabel) {
  RESULT_T r = run_one(
      "program P\n"
      "errorlabel @h\n"
      "error 300, \"one\"\n"
      "error 301, \"two\"\n"
      "move %5, %126\n"
      "stop\n"
      "@h:\ninc %125, 0\n"
      "clearerr\n"
      "return\n");
  EXPECT_EQ(r.w125, 2);
  EXPECT_EQ(r.w126, 301);
  EXPECT_EQ(r.text.find("STATUS"), std::string::npos) << r.text;

  r = run_one(
      "program P\n"
      "errorlabel @h\n"
      "error 300, \"one\"\n"
      "error 301, \"two\"\n"
      "stop\n"
      "@h:\ninc %125, 0\n"
      "return\n");
  EXPECT_EQ(r.w125, 1);
  EXPECT_NE(r.text.find("two << STATUS 301 >> #2"), std::string::npos) << r.text;
}

// A negative error label only sets indicator 127 and leaves the error pending: the end of the
// program shows it.
TEST(QxrunControl, NegativeErrorLabel) {
  RESULT_T r = run_one(
      "program P\n"
      "errorlabel -1\n"
      "error 300, \"kept\"\n"
      "inc %125, 0 if 127\n"
      "stop\n");
  EXPECT_EQ(r.w125, 1);
  EXPECT_NE(r.text.find("kept << STATUS 300 >> #1"), std::string::npos) << r.text;
}

TEST(QxrunControl, Trace) {
  RESULT_T r = run_one("program P\ntrace\nmove 1, %1\ngoto @e\nmove 2, %1\n@e:\ntrace\nstop\n");
  EXPECT_NE(r.text.find("[2][3][5]"), std::string::npos) << r.text;
  EXPECT_EQ(r.text.find("[4]"), std::string::npos);
  EXPECT_EQ(r.text.find("[6]"), std::string::npos);
}

// An error of the program's own: its text cut to 40 characters is the detail (2000 has no
// text in the error-text file, so the whole detail is shown).
TEST(QxrunControl, ErrorDetail) {
  RESULT_T r = run_one("program P\nmove 1, %1\nerror 2000, \"a detail text that is longer than forty characters\"\n");
  EXPECT_NE(r.text.find("a detail text that is longer than forty  << STATUS 2000 >> #2"),
            std::string::npos)
      << r.text;
}

// Group 6 on the demo's database: file 0 is variable 15, which must name 1..255; 386 opens a
// file number under a root name; indicator 126 tells each failure.
TEST(QxrunControl, FileCommands) {
  RESULT_T r = run_one(
      "program P\n"
      "errorlabel @h\n"
      "move 3, %15\n"
      "cmd 384 0, 1\n"             // ORDLINE as file 3
      "inc %125, 0 if !126\n"
      "move.i field.n(3,0), %200\n" // file 3 is open: no error
      "move -1, %15\n"
      "cmd 384 0, 1\n"             // error 75, nothing opened
      "inc %126, 0 if 126\n"
      "move 256, %15\n"
      "cmd 384 255, 1\n"
      "inc %126, 0 if 126\n"
      "cmd 385 3\n"
      "inc %125, 0 if !126\n"
      "move 1, %16\n"
      "cmd 386 5, \"CUSTOMER\"\n"  // CUSTOMER as file 5
      "inc %125, 0 if !126\n"
      "move.i field.n(5,1), %200\n"
      "cmd 384 9, 1\n"             // no filelist entry
      "inc %126, 0 if 126\n"
      "move.i field.n(3,0), %200\n" // closed: error 72 counts in 126
      "stop\n"
      "@h:\ninc %126, 0\n"
      "clearerr\n"
      "return\n");
  EXPECT_EQ(r.w125, 3);
  EXPECT_EQ(r.w126, 3 + 4);  // three failures seen by indicator 126, four errors trapped
  EXPECT_EQ(r.code, 223);
}

// Variable 18 after an open: the free memory, at most 32767.
TEST(QxrunControl, FreeMemoryAfterAnOpen) {
  RESULT_T r = run_one("program P\nmove 0, %18\ncmd 384 1, 1\nmove %18, %125\nstop\n");
  EXPECT_EQ(r.w125, 32767);
}

}  // namespace
}  // namespace qx::test
