// The error trap of the real qxrun as one table: error labels positive, 0 and negative,
// indicator 127 already set, an error inside the running handler, a fatal number, an error
// object, command 76, and the error-label modes 1 and 2 of a user function (variable 101).
// Each program shows a page first, so that errors go to the bottom row without a pause;
// variables 125 and 126 come back through the mailbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

struct TRAP_CASE_T {
  const char* what;
  const char* body;    // after the page is shown
  int w125, w126;
  const char* shown;   // a text of the output, or null when no error may be shown
};

const std::string kHead = "program P\npage S origin 255 255\n|trap\nendpage\npage.show *S\n";

TEST(QxrunErrorTrap, Table) {
  const TRAP_CASE_T cases[] = {
      {"a positive label runs as a subroutine and the error is cleared",
       "errorlabel @h\nerror 300, \"x\"\nstop\n"
       "@h:\ninc %125, 0\nmove %5, %126\ninc %126, 0 if 127\nreturn\n",
       1, 301, nullptr},
      {"label 0: the error is shown and the program goes on",
       "error 300, \"x\"\ninc %125, 0\nstop\n", 1, 0, "<< STATUS 300 >>"},
      {"a negative label only sets indicator 127; the error stays pending until the end",
       "errorlabel -1\nerror 300, \"x\"\ninc %125, 0 if 127\nmove %6, %126\nstop\n", 1, 2,
       "<< STATUS 300 >>"},
      {"indicator 127 set: the label is not called",
       "errorlabel @h\nmove 1, ?127\nerror 300, \"x\"\ninc %126, 0\nstop\n@h:\ninc %125, 0\nreturn\n",
       0, 1, "<< STATUS 300 >>"},
      {"an error in the running handler is shown, not trapped again",
       "errorlabel @h\nerror 300, \"x\"\nstop\n"
       "@h:\ninc %125, 0\nclearerr\nerror 301, \"y\"\ninc %126, 0\nreturn\n",
       1, 1, "<< STATUS 301 >>"},
      {"a fatal number ends the program: the label does not run",
       "errorlabel @h\nerror 97, \"x\"\ninc %126, 0\nstop\n@h:\ninc %125, 0\nreturn\n", 0, 0,
       "<< STATUS 97 >>"},
      {"an error object without the object system: reported as for the NULL object",
       "move 5, %100\nerror 300, \"x\"\ninc %125, 0\nstop\n", 1, 0, "<< STATUS 300 >>"},
      {"command 76 runs the trap with its label only while an error is pending: 0 shows the "
       "error the negative label kept (the screen shows it until the next one), so that a "
       "second one can come",
       "errorlabel -1\nonerror @h2\nerror 300, \"x\"\nonerror 0\ninc %125, 0\nerror 301, \"y\"\nstop\n"
       "@h2:\ninc %126, 0\nreturn\n",
       1, 0, "<< STATUS 301 >>"},
      {"mode 1 in a user function: its errors only set indicator 127",
       "errorlabel @h\nexpr F i\n call.i @f\n output.i\nend\nmove 1, %101\nmove.i $F, %200\nstop\n"
       "@f:\nerror 300, \"x\"\ninc %125, 0 if 127\nmove %101, %126\nstop\n@h:\ninc %126, 50\nreturn\n",
       1, 1, "<< STATUS 300 >>"},
      {"mode 2 in a user function: its errors are shown, not trapped",
       "errorlabel @h\nexpr F i\n call.i @f\n output.i\nend\nmove 2, %101\nmove.i $F, %200\nstop\n"
       "@f:\nerror 300, \"x\"\ninc %125, 0\ninc %125, 0 if 127\nstop\n@h:\ninc %126, 50\nreturn\n",
       2, 0, "<< STATUS 300 >>"},
  };
  for (const TRAP_CASE_T& c : cases) {
    QxrunInstallation inst;
    ASSERT_TRUE(inst.add_program("P", kHead + c.body)) << c.what;
    PROGRAM_RUN_T r = inst.run({"P"});
    EXPECT_EQ(r.code, 223) << c.what;
    std::vector<int> w = inst.mailbox();
    ASSERT_EQ(w.size(), 5u) << c.what;
    EXPECT_EQ(w[1], c.w125) << c.what;
    EXPECT_EQ(w[2], c.w126) << c.what;
    std::string out = plain_text(r.out);
    if (c.shown) {
      EXPECT_NE(out.find(c.shown), std::string::npos) << c.what << "\n" << out;
    } else {
      EXPECT_EQ(out.find("STATUS"), std::string::npos) << c.what << "\n" << out;
    }
  }
}

}  // namespace
}  // namespace qx::test
