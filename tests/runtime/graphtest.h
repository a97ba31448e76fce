// Shared helpers of the graphics tests: the built kernels and tools, kernel files written by
// mkkrn, the recording kernel's log, and a fixture that puts the binding, the screen and the
// console back between tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/heap.h"
#include "lib/screen.h"
#include "platform/console.h"
#include "platform/keydec.h"
#include "runtime/graphkrn.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {

inline std::string env_path(const char* var, const std::string& rest) {
  const char* v = std::getenv(var);
  return std::string(v ? v : ".") + "/" + rest;
}
inline std::string recording_object() { return env_path("QX_BUILD", "tests/recording_kernel.so"); }
inline std::string recording_kernel() { return env_path("QX_BUILD", "tests/recording.krn"); }
inline std::string framebuffer_kernel() { return env_path("QX_BIN", "graphics.krn"); }

// Runs mkkrn with `options` over `object` into `out`; true when it wrote the file.
inline bool make_kernel_file(std::vector<std::string> options, const std::string& object,
                             const std::string& out) {
  std::vector<std::string> argv = {env_path("QX_TOOLS", "mkkrn")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(object);
  argv.push_back(out);
  return run_program(argv, ".").code == 0;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a recording kernel's log.
inline std::vector<std::string> kernel_log(const std::string& krn) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(krn + ".log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A copy of the recording kernel in a test's own directory, so that its log is the test's.
inline std::string recording_copy(const TempDir& dir, const std::string& answers = "") {
  std::string krn = dir.file("rec.krn");
  dir.write("rec.krn", read_file(recording_kernel()));
  if (!answers.empty()) dir.write("rec.krn.answers", answers);
  return krn;
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    graphics_kernel_reset();
    screen_reset();
    console.install();
    plat::input_reset();
  }
  void TearDown() override {
    graphics_kernel_reset();
    screen_reset();
    console.uninstall();
    plat::console_reset();
  }
  plat::FakeConsole console;
  TempDir dir;
};

}  // namespace qx::test
