// The real qxquery in a terminal over the demo database and its UI program: the tool without
// its UI program, the file choice from the query menu (display names in entry order), a main
// file by number with its files in the lists and its print-field screen in place, a number out
// of range in the error box followed by the file choice, a UI program of another revision; the database files stay as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qxquery/qdemorun.h"

namespace qx::test {
namespace {

using QueryRun = DemoQueryRun;

TEST_F(QueryRun, WithoutItsUiProgramItShowsWhyAndEndsAfterAKey) {
  ASSERT_TRUE(start({}));
  shows("STATUS 31");
  pty.send(" ");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_text();
}

TEST_F(QueryRun, WithoutAnArgumentTheFileChoiceOpens) {
  with_ui_program();
  ASSERT_TRUE(start({}));
  // The query menu's second item chooses the main file.
  shows("Query");
  pty.send("\r");
  shows("Choose main file");
  pty.send("\x1b[B\r");
  shows("Customers");
  shows("Order lines");
  pty.settle();
  EXPECT_EQ(pty.screen_text().find("@"), std::string::npos) << pty.screen_text();
}

TEST_F(QueryRun, AFileNumberListsTheQueryFilesInNumberOrder) {
  with_ui_program();
  ASSERT_TRUE(start({"3"}));
  pty.settle(1000, 10000);
  // The print-field screen is up; Tab takes the focus into its file list.
  pty.send("\t");
  shows("CUSTOMER");
  shows("ORDERS");
  shows("ORDLINE");
  const std::string screen = pty.screen_text();
  EXPECT_LT(screen.find("CUSTOMER"), screen.find("ORDERS"));
  EXPECT_LT(screen.find("ORDERS"), screen.find("ORDLINE"));
  database_unchanged();
}

// The screens that the main file opens before the event loop stand at their pages' origins
// with their items painted: the print-field screen from row 2, its file list and the first
// file's field list inside it, its buttons on row 18, the status line on the last row.
TEST_F(QueryRun, AFileNumberShowsThePrintFieldScreenInPlace) {
  with_ui_program();
  ASSERT_TRUE(start({"3"}));
  shows("Print fields");
  pty.settle();
  EXPECT_EQ(pty.row_text(2).rfind("+- Print fields", 0), 0u) << pty.screen_text();
  EXPECT_EQ(pty.row_text(3).rfind("| CUSTOMER", 0), 0u) << pty.screen_text();
  EXPECT_EQ(pty.row_text(4).rfind("| ORDERS", 0), 0u) << pty.screen_text();
  EXPECT_EQ(pty.row_text(8).rfind("| Record number", 0), 0u) << pty.screen_text();
  EXPECT_EQ(pty.row_text(9).rfind("| CUSTNO", 0), 0u) << pty.screen_text();
  EXPECT_EQ(pty.cell(18, 20).text + pty.cell(18, 21).text + pty.cell(18, 22).text, "Add")
      << pty.screen_text();
  EXPECT_EQ(pty.cell(18, 30).text + pty.cell(18, 31).text, "In") << pty.screen_text();
  EXPECT_EQ(pty.row_text(24).rfind("QXQUERY  Order lines", 0), 0u) << pty.screen_text();
}

TEST_F(QueryRun, ANumberOutOfRangeShowsTheErrorBoxThenTheFileChoice) {
  with_ui_program();
  ASSERT_TRUE(start({"300"}));
  shows("+- ");
  pty.settle();
  // The box at its page's origin, its title, the error and its buttons painted in it.
  EXPECT_EQ(pty.row_text(8).find("+- Error"), 5u) << pty.screen_text();
  EXPECT_NE(pty.row_text(9).find("75"), std::string::npos) << pty.screen_text();
  EXPECT_EQ(pty.row_text(12).find("OK"), 7u) << pty.screen_text();
  pty.send("\x1b");
  shows("Customers");
  database_unchanged();
}


TEST_F(QueryRun, AUiProgramOfAnotherRevisionIsTheFatalStop) {
  const char* source_dir = std::getenv("QX_SOURCE");
  std::ifstream in(std::string(source_dir ? source_dir : ".") + "/demo/ui/qxquery.vrs");
  std::stringstream source;
  source << in.rdbuf();
  std::string text = source.str();
  const size_t at = text.find("tool qxquery\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 13, "revision 110\n");
  ASSERT_TRUE(inst.add_program("qxquery", text));
  ASSERT_TRUE(start({}));
  shows("STATUS 99");
  EXPECT_EQ(pty.wait_exit(20000), 223) << pty.screen_text();
}

}  // namespace
}  // namespace qx::test
