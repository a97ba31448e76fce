// The real qxquery in a terminal loading a kept query named on its command line: the
// definition is read under the definition extension whatever extension is given, its main file
// chosen and its fields put into the print list; a damaged definition opens the file choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/qxquery/qkeepinst.h"
#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {


// Orders by record number: ORDNO and STATUS, titled "Kept orders".
const char* const kDefinition =
    "|2|\r\n|0|\r\n\r\n|2|1|10|0|0|0|\r\n|2|4|11|0|0|0|\r\n\r\nKept orders\r\n|80|\r\n";

class KeptQueryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kKeptQueryInstallation) inst.copy_demo_file(name);
  }
  bool start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {qxquery_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return pty.start(argv, inst.environment(), inst.dir());
  }
  bool shows(const std::string& text) {
    const bool ok = pty.wait_for_text(text, 15000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text();
    return ok;
  }
  QxrunInstallation inst;
  PtyProgram pty;
};

TEST_F(KeptQueryRun, ANameOnTheCommandLineLoadsTheDefinition) {
  inst.files().write("SALES.QDF", kDefinition);
  ASSERT_TRUE(start({"sales.any"}));
  // The catalogue is there, so the load screen opens over the print list; Esc closes it. The
  // print list holds the definition's fields; the file choice does not open.
  shows("+- Kept queries");
  pty.settle();
  pty.send("\x1b");
  shows("ORDNO");
  shows("STATUS");
  pty.settle();
  EXPECT_EQ(pty.screen_text().find("Order lines"), std::string::npos) << pty.screen_text();
}

TEST_F(KeptQueryRun, ADamagedDefinitionOpensTheFileChoice) {
  std::string damaged = kDefinition;
  damaged.replace(0, 3, "|x|");
  inst.files().write("SALES.QDF", damaged);
  ASSERT_TRUE(start({"sales"}));
  shows("Customers");
  shows("Order lines");
}

}  // namespace
}  // namespace qx::test
