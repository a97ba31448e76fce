// The real qxrun running data sets over copies of the demo's customers, orders and lines: a
// customer data set with an order client and the order's line client, each with an attached
// object whose method records the notifications it gets; finds, clears, saves and deletes as
// a table of steps; a refused save that leaves the files as they were; deletes with their
// cascade; links to objects that are no data sets; destroyed objects; the client counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/runtime/dbcmd/dbinst.h"

namespace qx::test {
namespace {

std::string S(const char* a) { return a; }

// A method of class `cls` for `message` whose body is `body`, answering `answer`.
std::string method(int message, const std::string& cls, const std::string& body,
                   const std::string& answer = "0") {
  static int n = 0;
  std::string end = "@ds" + std::to_string(++n);
  return "obj.method " + end + ", [" + std::to_string(message) + ", " + cls + "]\n" + body +
         end + ":\nobj.return " + answer + "\n";
}

// The tree: object 3 the customer data set (file 1, index 1), its child 4 the order data set
// (file 2, index 2) and 4's child 5 the line data set (file 3, index 1), each linked to its
// parent by 351; objects 6, 7 and 8 of the recording classes attached to them. Every one of
// them answers the messages nothing answers (372, 374, 422 and 187 of the attached objects)
// with 0 (delegation mode 1).
//   %290-%292 what the three data sets answer to 422 (displayed), 1 at the start
//   %293 the line data set's answer to 360 (refuses a save), %294 the reason 426 brought
//   %295 428s to the order data set, %296 the line data set's answer to 353
//   %297 429s to the order data set, %340 356s to the customer data set
//   %310/%311, %320/%321, %330/%331: 454s to the form / order list / line list, last reason
//   %312, %322, %332: the value of the count of all 454s (%360) at the last 454 of each
std::string tree_prologue() {
  std::string p =
      "move 1, %290\nmove 1, %291\nmove 1, %292\n"
      "obj.section 1\n"
      "obj.class %200, [2, 0, 0, \"DATA_SET_HANDLER\"]\nobj.classmsg %200\n"
      "obj.class %201, [2, 0, 0, \"DATA_SET_HANDLER\"]\nobj.classmsg %201\n"
      "obj.class %202, [2, 0, 0, \"DATA_SET_HANDLER\"]\nobj.classmsg %202\n"
      "obj.class %210, [2, 0, 0]\nobj.class %211, [2, 0, 0]\nobj.class %212, [2, 0, 0]\n";
  p += method(422, "%200", "", "%290") + method(422, "%201", "", "%291") +
       method(422, "%202", "", "%292") + method(356, "%200", "inc %340, 9999\n") +
       method(428, "%201", "inc %295, 9999\n") + method(429, "%201", "inc %297, 9999\n") +
       method(360, "%202", "", "%293") + method(426, "%202", "move slot.i(-2), %294\n") +
       method(353, "%202", "", "%296");
  for (int k : {1, 2, 3})
    p += method(454, "%21" + std::to_string(k - 1),
                "inc %3" + std::to_string(k) + "0, 9999\nmove slot.i(-2), %3" + std::to_string(k) +
                    "1\ninc %360, 9999\nmove %360, %3" + std::to_string(k) + "2\n");
  p += "obj.create [\".CUST\", %200, 0, 0, 0]\n"
       "obj.create [\".ORD\", %201, 0, 0, 0]\n"
       "obj.create [\".LINE\", %202, 0, 0, 0]\n"
       "obj.end\nobj.end\nobj.end\n"
       "obj.create [\".FORM\", %210, 0, 0, 0]\nobj.end\n"
       "obj.create [\".OLIST\", %211, 0, 0, 0]\nobj.end\n"
       "obj.create [\".LLIST\", %212, 0, 0, 0]\nobj.end\n"
       "obj.send 3, [169, 1]\nobj.send 4, [169, 1]\nobj.send 5, [169, 1]\n"
       "obj.send 6, [169, 1]\nobj.send 7, [169, 1]\nobj.send 8, [169, 1]\n"
       "obj.send 3, [347, 1]\nobj.send 3, [369, 1]\n"
       "obj.send 4, [347, 2]\nobj.send 4, [369, 2]\n"
       "obj.send 5, [347, 3]\nobj.send 5, [369, 1]\n"
       "obj.send 4, [351]\nobj.send 5, [351]\n";
  return p;
}

// Attaches the three recording objects.
const std::string ATTACH = "obj.send 3, [381, 6]\nobj.send 4, [381, 7]\nobj.send 5, [381, 8]\n";

// Find with propagation (385: mode, file, index) of customer `n`, EQ on index 1, into a
// buffer the data set cleared (460).
std::string find_customer(long n) {
  return "obj.send 3, [460]\nmove " + std::to_string(n) + ", field.n(1,1)\nobj.send 3, [385, 2, 1, 1]\n";
}

// After a step: the customer, order and line numbers in the buffers.
const std::string BUFFERS = S("move field.n(1,1), ") + R_NUM + "\nmove field.n(2,1), " + R_NUM2 +
                            "\nmove field.n(3,1), " + R_NUM3 + "\n";
// And the line number and a variable into the texts.
std::string with(const std::string& var, const std::string& var2 = "%0") {
  return BUFFERS + "move " + var + ", " + R_TEXT + "\nmove " + var2 + ", " + R_TEXT2 + "\n";
}

constexpr long ANY = -1;
struct EXPECT_T {
  const char* what;
  long ind = ANY, err = ANY, num = ANY, num2 = ANY, num3 = ANY;
  const char* text = nullptr;
  const char* text2 = nullptr;
};

std::string listed(const std::vector<ROW_T>& rows) {
  std::string s;
  for (const ROW_T& r : rows)
    s += std::to_string(r.row) + ": ind " + std::to_string(r.ind) + " err " + std::to_string(r.err) +
         " " + std::to_string(r.num) + " " + std::to_string(r.num2) + " " + std::to_string(r.num3) +
         " [" + r.text + "] [" + r.text2 + "]\n";
  return s;
}

void check_rows(const std::vector<ROW_T>& rows, const std::vector<EXPECT_T>& want) {
  SCOPED_TRACE(listed(rows));
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ROW_T& r = rows[i];
    const EXPECT_T& w = want[i];
    SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + w.what);
    if (w.ind != ANY) EXPECT_EQ(r.ind, w.ind);
    if (w.err != ANY) EXPECT_EQ(r.err, w.err);
    if (w.num != ANY) EXPECT_EQ(r.num, w.num);
    if (w.num2 != ANY) EXPECT_EQ(r.num2, w.num2);
    if (w.num3 != ANY) EXPECT_EQ(r.num3, w.num3);
    if (w.text) EXPECT_EQ(r.text, w.text);
    if (w.text2) EXPECT_EQ(r.text2, w.text2);
  }
}

// The lines of a dump that begin with `prefix`.
int dump_lines(const std::string& dump, const std::string& prefix) {
  int n = 0;
  for (size_t at = 0; (at = dump.find("\n" + prefix, at)) != std::string::npos; ++at) ++n;
  return n;
}

// Finds and clears with their propagation, as the program sees them.
TEST(QxrunDatasets, FindsAndClearsPropagate) {
  DbInstallation inst;
  ResultProgram p(tree_prologue());
  // Attaching finds the first customer, its first order and that order's first line.
  p.step(ATTACH, with("%320", "%330"));
  p.step(find_customer(1006), with("%321", "%331"));
  // The order of the notifications: the active list's, newest first.
  p.step("move 0, %360\n" + find_customer(1003), with("%332", "%322") + "move %312, " + R_NUM + "\n");
  p.step(find_customer(1012), with("%320", "%321"));             // no orders: cleared
  // 224 afterwards: the orders among the files cleared, the customer among those found.
  p.step("cmd 224 2, 0\n");
  p.step("cmd 224 2, 1\n");
  p.step("cmd 224 1, 1\n");
  p.step("move 0, %320\n" + find_customer(9999), with("%320"));  // not found: nobody told
  p.step(find_customer(1006) + "move 0, %291\n" + find_customer(1003) + "move 1, %291\n",
         BUFFERS);                                                // an undisplayed order: cleared
  // Finding an order of the customer leaves the customer data set as it is (no 356).
  p.step(find_customer(1006) + "move 0, %340\nobj.send 4, [460]\nmove 5003, field.n(2,1)\n"
         "obj.send 4, [385, 2, 2, 1]\n",
         with("%340"));
  // 391 with record 0 on the main file: only 342, which clears the tree.
  p.step("move 0, %340\nobj.send 3, [391, 1, 0]\n", with("%340"));
  p.step("obj.send 3, [391, 1, 2]\n", BUFFERS);  // record 2: customer 1002, order 5004
  // A find and a clear from inside a hook of another operation do nothing.
  p.add(method(356, "%201", "obj.send 3, [427]\nobj.send 3, [391, 1, 3]\n"));
  p.step(find_customer(1006), BUFFERS);
  p.add(method(356, "%201", ""));
  // Clear (427) of the whole tree, reason 3 to each attached object.
  p.step("obj.send 4, [427]\n", with("%311", "%331"));
  // Numbers from the program: file 256, a mode of 8, a field beyond the file's.
  p.step("obj.send 3, [385, 2, 256, 1]\n");
  p.step("obj.send 3, [385, 8, 1, 1]\n");
  p.step("obj.send 3, [388, 2, 1, 10]\n");
  // 431: the data set responsible for a file, among the line data set and its servers.
  p.step("obj.sendr 5, [431, 1, %350]\nobj.sendr 5, [431, 3, %351]\nobj.sendr 3, [431, 2, %352]\n",
         with("%350", "%351") + "move %352, " + R_NUM + "\n");

  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.what = "attached", .ind = 0, .err = 0, .num = 1001, .num2 = 5028, .num3 = 5028},
      {.what = "1006", .ind = 0, .err = 0, .num = 1006, .num2 = 5002, .num3 = 5002, .text = "2", .text2 = "2"},
      {.what = "notified in order", .ind = 0, .err = 0, .num = 3, .text = "1", .text2 = "2"},
      {.what = "1012 has no orders", .ind = 0, .err = 0, .num = 1012, .num2 = 0, .num3 = 0},
      {.what = "224: orders cleared", .ind = 0, .err = 0},
      {.what = "224: orders not found", .ind = 1, .err = 0},
      {.what = "224: customer found", .ind = 0, .err = 0},
      {.what = "not found", .ind = 1, .err = 0, .num = 0, .text = "0"},
      {.what = "order undisplayed", .ind = 0, .err = 0, .num = 1003, .num2 = 0, .num3 = 0},
      {.what = "order found", .ind = 0, .err = 0, .num = 1006, .num2 = 5003, .num3 = 5003, .text = "0"},
      {.what = "391 with 0", .err = 0, .num = 0, .num2 = 0, .num3 = 0, .text = "0"},
      {.what = "391 with 2", .ind = 0, .err = 0, .num = 1002, .num2 = 5004, .num3 = 5004},
      {.what = "from a hook", .ind = 0, .err = 0, .num = 1006, .num2 = 5002, .num3 = 5002},
      {.what = "clear", .err = 0, .num = 0, .num2 = 0, .num3 = 0, .text = "3", .text2 = "3"},
      {.what = "file 256", .err = 72},
      {.what = "mode 8", .ind = 1, .err = 0},
      {.what = "field 10", .err = 77},
      {.what = "431", .err = 0, .num = 0, .text = "3", .text2 = "5"},
  });
}

// A line saved while its order data set has no record creates the order first (428); a
// delete of a customer takes its orders and their lines with it.
TEST(QxrunDatasets, SaveCreatesTheServerAndDeleteCascades) {
  DbInstallation inst;
  ResultProgram p(tree_prologue() + ATTACH);
  p.step(find_customer(1012) + "move 6001, field.n(2,1)\nmove \"NEW\", field.s(2,4)\n"
         "move 7, field.n(3,2)\nmove \"Lamp\", field.s(3,3)\nmove 2, field.n(3,4)\n"
         "ind 127 eq.i 0, 1\nobj.send 5, [375]\nmove.i ?127, %350\n",
         with("%295", "%350"));
  p.step(find_customer(1006) + "ind 127 eq.i 0, 1\nobj.send 3, [354]\nmove.i ?127, %350\n", with("%350", "%311"));
  // A line that refuses its delete keeps customer 1004, its orders and their lines.
  p.step("move 1, %296\n" + find_customer(1004) + "ind 127 eq.i 0, 1\nobj.send 3, [354]\nmove.i ?127, %350\nmove 0, %296\n",
         with("%350") + "move.i ?127, " + R_TEXT2 + "\n");
  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.what = "save", .ind = 0, .err = 0, .num = 1012, .num2 = 6001, .num3 = 6001, .text = "1", .text2 = "0"},
      {.what = "delete 1006", .err = 0, .num = 0, .text = "0", .text2 = "4"},
      {.what = "refused", .err = 0, .num = 1004, .text = "1", .text2 = "1"},
  });
  std::string orders = inst.tool({"dump", "2"}).out, lines = inst.tool({"dump", "3"}).out,
              customers = inst.tool({"dump", "1"}).out;
  EXPECT_NE(orders.find("\n6001,1012,"), std::string::npos) << orders;
  EXPECT_NE(lines.find("\n6001,7,Lamp,2,"), std::string::npos) << lines;
  EXPECT_EQ(customers.find("\n1006,"), std::string::npos);
  for (const char* o : {"5002,", "5003,", "5015,", "5020,", "5033,", "5034,"}) {
    EXPECT_EQ(dump_lines(orders, o), 0) << o;
    EXPECT_EQ(dump_lines(lines, o), 0) << o;
  }
  EXPECT_NE(customers.find("\n1004,"), std::string::npos);
  EXPECT_EQ(dump_lines(orders, "5004,"), 1);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(inst.tool({"verify", std::to_string(n)}).code, 0) << n;
}

// A save that 360 refuses after the customer, the order and the line were changed writes
// nothing: the three files dump as before; 426 brings the answer; indicator 127 is set.
TEST(QxrunDatasets, RefusedSaveWritesNothing) {
  DbInstallation inst;
  std::vector<std::string> before;
  for (const char* n : {"1", "2", "3"}) before.push_back(inst.tool({"dump", n}).out);
  ResultProgram p(tree_prologue() + ATTACH);
  p.step(find_customer(1006) + "move \"0000\", field.s(1,4)\nmove \"HELD\", field.s(2,4)\n"
         "move 99, field.n(3,4)\nmove 1, %293\nind 127 eq.i 0, 1\nobj.send 5, [375]\nmove.i ?127, %350\n",
         with("%294", "%350") + "move.i ?127, " + R_NUM3 + "\n");
  // The same with the line's order missing: the order it would have created is not kept.
  p.step(find_customer(1012) + "move 6002, field.n(2,1)\nmove 1, field.n(3,2)\n"
         "ind 127 eq.i 0, 1\nobj.send 5, [375]\nmove.i ?127, %350\n",
         with("%295", "%297"));
  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.what = "refused", .err = 0, .num = 1006, .num3 = 1, .text = "1", .text2 = "1"},
      {.what = "refused creation", .err = 0, .num = 1012, .text = "1", .text2 = "1"},
  });
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(inst.tool({"dump", std::to_string(n)}).out, before[size_t(n - 1)]) << n;
    EXPECT_EQ(inst.tool({"verify", std::to_string(n)}).code, 0) << n;
  }
}

// Links only between data sets (69 with the object's label); an attached object destroyed
// and then a find; the client counter of a link made while inactive, set by 368 and taken
// off by the unlink; a run that ends with objects still attached.
TEST(QxrunDatasets, LinksCountersAndDestroyedObjects) {
  DbInstallation inst;
  ResultProgram p(tree_prologue() + ATTACH +
                  "obj.create [\".SPARE\", %202, 0, 0, 0]\nobj.end\n"  // 9
                  "obj.send 9, [169, 1]\nobj.send 9, [347, 3]\n");
  p.step("obj.send 3, [377, 6]\n");
  p.step("obj.send 9, [379, 6]\n");
  p.step("obj.send 4, [204, 1]\n" + find_customer(1006), BUFFERS);
  p.step("obj.send 7, [204, 1]\n" + find_customer(1003), BUFFERS);
  p.step("obj.send 5, [377, 9]\nobj.sendr 5, [384, 3, %350]\nobj.send 9, [368, 0]\n"
         "obj.sendr 5, [384, 3, %351]\nobj.send 5, [378, 9]\nobj.sendr 5, [384, 3, %352]\n"
         "obj.send 9, [368, 1]\nobj.sendr 5, [384, 3, %353]\n",
         "move %350, " + S(R_NUM) + "\nmove %351, " + R_NUM2 + "\nmove %352, " + R_NUM3 +
             "\nmove %353, " + R_TEXT + "\n");
  PROGRAM_RUN_T r = inst.run_program(p.source());
  EXPECT_EQ(r.code, 223) << plain_text(r.out);
  check_rows(inst.results(), {
      {.what = "377 to a message object", .err = 69},
      {.what = "379 to a message object", .err = 69},
      {.what = "order data set destroyed", .ind = 0, .err = 0, .num = 1006},
      {.what = "attached list destroyed", .ind = 0, .err = 0, .num = 1003},
      {.what = "counter", .err = 0, .num = 0, .num2 = 1, .num3 = 0, .text = "0"},
  });
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// The demo program in a terminal: customer 1002 found shows its first order and that order's
// first line as the dump lists them; deleting the customer takes its order and the order's
// lines with it, and the three files verify.
TEST(QxrunDatasets, DemoFindsAndDeletes) {
  DbInstallation inst;
  inst.copy_demo_file("DSDEMO.VRX");
  PtyProgram pty;
  ASSERT_TRUE(inst.start_in(pty, {"DSDEMO"}));
  ASSERT_TRUE(pty.wait_for_text("Command", 10000)) << pty.screen_text();
  pty.send("f\r");
  pty.settle(100);
  pty.send("1002\r");
  for (const char* shown : {"Bruno Wagner", "5004", "Coat hook"})
    EXPECT_TRUE(pty.wait_for_text(shown, 10000)) << shown << "\n" << pty.screen_text();
  std::string orders = inst.tool({"dump", "2"}).out, lines = inst.tool({"dump", "3"}).out;
  EXPECT_NE(orders.find("\n5004,1002,"), std::string::npos);
  EXPECT_NE(lines.find("\n5004,1,Coat hook,"), std::string::npos);
  pty.send("d\r");
  pty.settle(300);
  pty.send("q\r");
  EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
  orders = inst.tool({"dump", "2"}).out;
  lines = inst.tool({"dump", "3"}).out;
  EXPECT_EQ(inst.tool({"dump", "1"}).out.find("\n1002,"), std::string::npos);
  EXPECT_EQ(orders.find(",1002,"), std::string::npos) << orders;
  EXPECT_EQ(lines.find("\n5004,"), std::string::npos) << lines;
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(inst.tool({"verify", std::to_string(n)}).code, 0) << n;
}

}  // namespace
}  // namespace qx::test
