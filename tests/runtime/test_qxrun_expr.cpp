// The real qxrun running expressions: stored expressions with EVAL, texts converted to numbers
// and integers (compiled when they are more than a constant), a symbol named in a text, and
// a text that does not compile. The results come back through variables 125 and 126 and as
// the detail of an error shown by command 71 (no page is on the screen yet).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

const char* source = R"SRC(program P
string T1 20 "2 + 3 * 4"
string T2 20 "2 + (3 * 4)"
string T3 10 "12+1"
string NAMED 20 "TWELVE + 1"
number N 0
number M 0
string OUT 40 ""
expr SHOW s
  var.s $T1
  eval
  lit.s " "
  add.s
  var.s $T2
  eval
  add.s
  lit.s " "
  add.s
  var.n $N
  tostr.n
  add.s
  lit.s " "
  add.s
  var.n $M
  tostr.n
  add.s
  output.s
end
expr EV i
  var.s $T1
  eval
  toint.s
  output.i
end
symbol TWELVE "12"
move.n $T3, $N
move.n $NAMED, $M
move.i $EV, %125
move.i $N, %126
move.s $SHOW, $OUT
error 2000, $OUT
stop
)SRC";

TEST(QxrunExpr, EvalAndConversionsOnTheScreen) {
  QxrunInstallation inst;
  ASSERT_TRUE(inst.add_program("P", source));
  PtyProgram p;
  ASSERT_TRUE(p.start({program_path("qxrun"), "P"}, inst.environment(), inst.dir()));
  EXPECT_TRUE(p.wait_for_text("20 14 13 13 << STATUS 2000 >> #")) << p.screen_text();
  EXPECT_EQ(p.wait_exit(), 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 20);  // EVAL of "2 + 3 * 4" as an integer
  EXPECT_EQ(w[2], 13);  // "12+1" converted to a number
}

// A text with an unknown operator word does not compile: error 52 with the word.
TEST(QxrunExpr, BadTextShowsError52) {
  QxrunInstallation inst;
  ASSERT_TRUE(inst.add_program("P",
                               "program P\n"
                               "string BAD 20 \"2 FOO 3\"\n"
                               "move 7, %125\n"
                               "move.i $BAD, %125\n"
                               "move %5, %126\n"
                               "stop\n"));
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223);
  EXPECT_NE(plain_text(r.out).find("<< STATUS 52 >> #2"), std::string::npos) << plain_text(r.out);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 0);   // the value of a text that did not compile
  EXPECT_EQ(w[2], 52);  // the error noted in variable 5
}

}  // namespace
}  // namespace qx::test
