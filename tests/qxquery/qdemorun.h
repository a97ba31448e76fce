// A run of the real qxquery in a terminal over the demo's customers, orders and order lines
// (without the catalogue of kept queries): the installation, the start, the wait for a text on
// the screen, and the check that every database file is as it was.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qxquery/qkeepinst.h"
#include "tests/runtime/support/qxinstall.h"

namespace qx::test {

class DemoQueryRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kDemoDatabase) inst.copy_demo_file(name);
    inst.copy_demo_file("filelist.cfg");
  }
  void with_ui_program() { inst.copy_demo_file("qxquery.VRX"); }
  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {qxquery_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return pty.start(argv, inst.environment(env), inst.dir());
  }
  bool shows(const std::string& text) {
    const bool ok = pty.wait_for_text(text, 15000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text();
    return ok;
  }
  void database_unchanged() {
    QxrunInstallation fresh;
    for (const char* name : kDemoDatabase) {
      fresh.copy_demo_file(name);
      EXPECT_EQ(inst.files().read(name), fresh.files().read(name)) << name;
    }
  }
  QxrunInstallation inst;
  PtyProgram pty;
};

}  // namespace qx::test
