// The real qxquery in a terminal over the demo database and its UI program: the tool without
// its UI program, the file choice from the query menu (display names in entry order), and a
// number out of range in the error box followed by the file choice; the database files are
// left as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

std::string program_path() {
  const char* bin = std::getenv("QX_BIN");
  return std::string(bin ? bin : ".") + "/qxquery";
}

const char* const kDatabase[] = {
    "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2", "CUSTOMER.K3", "CUSTOMER.TAG",
    "ORDERS.DAT",   "ORDERS.HDR",   "ORDERS.K1",   "ORDERS.K2",   "ORDERS.K3",   "ORDERS.TAG",
    "ORDLINE.DAT",  "ORDLINE.HDR",  "ORDLINE.K1",  "ORDLINE.TAG",
};

class QueryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kDatabase) inst.copy_demo_file(name);
    inst.copy_demo_file("filelist.cfg");
  }
  void with_ui_program() { inst.copy_demo_file("qxquery.VRX"); }
  bool start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return pty.start(argv, inst.environment(), inst.dir());
  }
  bool shows(const std::string& text) {
    const bool ok = pty.wait_for_text(text, 15000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text();
    return ok;
  }
  void database_unchanged() {
    QxrunInstallation fresh;
    for (const char* name : kDatabase) {
      fresh.copy_demo_file(name);
      EXPECT_EQ(inst.files().read(name), fresh.files().read(name)) << name;
    }
  }
  QxrunInstallation inst;
  PtyProgram pty;
};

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

TEST_F(QueryRun, ANumberOutOfRangeShowsTheErrorBoxThenTheFileChoice) {
  with_ui_program();
  ASSERT_TRUE(start({"300"}));
  shows("+- ");
  pty.settle();
  pty.send("\x1b");
  shows("Customers");
  database_unchanged();
}

}  // namespace
}  // namespace qx::test
