// Round trip: a source that uses every kind of assembler line, assembled and listed, against
// a golden listing, in process and through the vrxasm and vrxdump tools; the demo's start
// program, assembled at build time, lists its page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/tempdir.h"
#include "tools/vrx/vrxasm.h"
#include "tools/vrx/vrxlist.h"

namespace qx::vrx {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string golden(const char* name) {
  return env("QX_SOURCE") + "/tests/tools/vrx/golden/" + name;
}

TEST(VrxRoundTrip, ListingMatchesTheGoldenListing) {
  std::string source = slurp(golden("roundtrip.vrs"));
  ASSERT_FALSE(source.empty());
  std::vector<uint8_t> file;
  std::string errors;
  ASSERT_TRUE(assemble(source, file, errors)) << errors;
  EXPECT_EQ(list_program(file), slurp(golden("roundtrip.lst")));
}

TEST(VrxRoundTrip, ToolsAssembleAndList) {
  test::TempDir dir;
  std::string tools = env("QX_TOOLS");
  std::string cmd = tools + "/vrxasm " + golden("roundtrip.vrs") + " " + dir.file("R.VRX");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  cmd = tools + "/vrxdump " + dir.file("R.VRX") + " > " + dir.file("R.LST");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  EXPECT_EQ(dir.read("R.LST"), slurp(golden("roundtrip.lst")));

  // A refused source: exit status 1 and the message on the error stream; no file written.
  dir.write("bad.vrs", "program B\ngoto @missing\n");
  cmd = tools + "/vrxasm " + dir.file("bad.vrs") + " " + dir.file("B.VRX") + " 2> " + dir.file("err");
  EXPECT_NE(std::system(cmd.c_str()), 0);
  EXPECT_NE(dir.read("err").find("label missing is never bound"), std::string::npos);
  EXPECT_FALSE(dir.exists("B.VRX"));
}

TEST(VrxRoundTrip, DemoStartProgramIsBuiltAndLists) {
  test::TempDir dir;
  std::string demo = env("QX_BUILD") + "/qxdemo/MENU.VRX";
  std::string cmd = env("QX_TOOLS") + "/vrxdump " + demo + " > " + dir.file("MENU.LST");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string text = dir.read("MENU.LST");
  EXPECT_NE(text.find("  name MENU\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  |Your name: ____________________\n"), std::string::npos) << text;
  EXPECT_NE(text.find("window 1: page 1 row 2 col 11 length 20 type text"), std::string::npos) << text;
  EXPECT_NE(text.find("window.enter win.s(1), str(2)"), std::string::npos) << text;
}

TEST(VrxRoundTrip, DamagedFilesListWithoutOverrun) {
  std::vector<uint8_t> file;
  std::string errors;
  ASSERT_TRUE(assemble(slurp(golden("roundtrip.vrs")), file, errors)) << errors;
  // Every cut of the file lists to the end without reading past it.
  for (size_t n : {size_t(0), size_t(100), size_t(300), size_t(700), size_t(1000), file.size() - 1}) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
    std::string text = list_program(cut);
    EXPECT_FALSE(text.empty()) << n;
  }
  // Random damage (a fixed seed): the listing stays inside the file whatever the bytes say.
  uint32_t seed = 12345;
  auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> damaged = file;
    for (int k = 0; k < 4; ++k) damaged[next() % (k < 2 ? 256 : damaged.size())] = uint8_t(next());
    EXPECT_FALSE(list_program(damaged).empty());
  }
  std::vector<uint8_t> bad = file;
  bad[0x74] = 0xFF;  // window count far beyond the table
  bad[0x75] = 0x7F;
  EXPECT_NE(list_program(bad).find("window records outside the file"), std::string::npos);
}

}  // namespace
}  // namespace qx::vrx
