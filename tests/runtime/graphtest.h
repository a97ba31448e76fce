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

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"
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

// The framebuffer kernel loaded with a display driver of the given text and the world window
// on the device's pixels; true when the kernel reports ready.
inline bool start_framebuffer(const TempDir& dir, const std::string& driver = "size 640 480\n") {
  dir.write("test.dsp", driver);
  if (load_graphics_kernel_file(framebuffer_kernel().c_str()) != 0) return false;
  graphics_kernel_fn133(dir.file("test.dsp").c_str());
  graphics_kernel_fn13(0);
  int16_t first, second, x, y;
  graphics_kernel_status(&first, &second);
  graphics_kernel_fn144(&x, &y);
  graphics_kernel_fn67(0, y, x, 0);
  return second == 0;
}

// A pixel of the kernel's screen (-1 off the screen).
inline int pixel(int x, int y) {
  GK_PICTURE_T p;
  graphics_kernel_picture(&p, 0);
  if (!p.pixels || x < 0 || y < 0 || x >= p.width || y >= p.height) return -1;
  return p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    clear_devices();
    register_standard_devices();
    file_pool_init();
    clear_error();
    graphics_kernel_reset();
    screen_reset();
    console.install();
    plat::input_reset();
  }
  void TearDown() override {
    graphics_kernel_reset();
    file_pool_close_all(1);
    clear_devices();
    clear_error();
    screen_reset();
    console.uninstall();
    plat::console_reset();
  }
  plat::FakeConsole console;
  TempDir dir;
};

}  // namespace qx::test
