// The real qxrun printing the report program of tests/runtime/report: its output file must
// equal report.golden byte for byte (compared by cmp).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(QxrunReport, OutputEqualsTheGoldenFile) {
  QxrunInstallation inst;
  const std::string source = QX_REPORT_SOURCE_DIR;
  for (const char* f : {"CUSTOMER.CSV", "notes.txt"}) inst.files().write(f, file_bytes(source + "/" + f));
  inst.files().write("REPORT.VRX", file_bytes(QX_REPORT_PROGRAM));
  PROGRAM_RUN_T r = inst.run({"REPORT"});
  EXPECT_EQ(r.code, 223) << r.out;
  PROGRAM_RUN_T cmp = run_program({"/usr/bin/cmp", source + "/report.golden", inst.files().file("report.txt")},
                                  inst.dir());
  EXPECT_EQ(cmp.code, 0) << cmp.out << "\n" << inst.files().read("report.txt");
}

}  // namespace
}  // namespace qx::test
