// The graphics command group on its own: the speaker through the platform's fake, the
// commands that need graphics refused without them, and the driver-file check, which gives
// back the name it found and never leaves its open's error behind.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/getqx.h"
#include "lib/screen.h"
#include "lib/seqdev.h"
#include "platform/speaker.h"
#include "runtime/graphgrp.h"
#include "runtime/interp.h"
#include "tests/runtime/support/rtfix.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

using test::operand;

class GraphicsGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    clear_devices();
    register_standard_devices();
    file_pool_init();
    screen_reset();
    speaker.install();
  }
  void TearDown() override {
    file_pool_close_all(1);
    build_search_path(nullptr);
    clear_error();
  }
  // Runs `command` with immediate integer operands.
  void run(uint16_t command, int a, int b = 0) {
    cmdregs.command = command;
    std::memcpy(cmdregs.op1, operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(a)).b, 3);
    std::memcpy(cmdregs.op2, operand(SC_IMMEDIATE, VT_INTEGER, uint16_t(b)).b, 3);
    exec_graphics_command();
  }
  plat::FakeSpeaker speaker;
  test::TempDir dir;
};

// 1193 is about 1000 Hz; 0 silences; neither needs graphics.
TEST_F(GraphicsGroup, SpeakerNeedsNoGraphics) {
  run(917, 1193);
  run(917, 0);
  run(917, 0xFFFF);  // the divisor is a 16-bit word
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(speaker.calls(), (std::vector<uint16_t>{1193, 0, 0xFFFF}));
  EXPECT_EQ(plat::SPEAKER_TIMER_HZ / 1193, 1000u);
}

TEST_F(GraphicsGroup, DrawingWithoutGraphicsIsError46) {
  for (uint16_t command : {896, 900, 909, 921, 936, 937, 959}) {
    SCOPED_TRACE(command);
    run(command, 1, 1);
    EXPECT_EQ(error_number(), 46);
    clear_error();
  }
  for (uint16_t command : {899, 917, 922, 923, 924, 925, 926, 927}) {
    SCOPED_TRACE(command);
    run(command, 0, 0);
    EXPECT_NE(error_number(), 46);  // storing into an immediate is 91
    clear_error();
  }
}

TEST_F(GraphicsGroup, DriverFileCheck) {
  dir.write("DRIVER.DSP", "size 640 480\n");
  build_search_path(dir.path().c_str());
  std::string name = "driver.dsp";
  EXPECT_TRUE(graphics_file_exists(&name));
  EXPECT_EQ(name, dir.file("driver.dsp"));  // the name as found along the search path

  const std::string too_long(5000, 'x');  // a name the channel refuses with its own error
  for (const std::string& missing : {std::string(), std::string("none.dsp"), too_long}) {
    std::string n = missing;
    EXPECT_FALSE(graphics_file_exists(&n));
    EXPECT_FALSE(error_pending());
    EXPECT_EQ(n, missing);
  }
  set_error(77);
  set_error_detail("kept");
  std::string n = too_long;
  EXPECT_FALSE(graphics_file_exists(&n));
  EXPECT_EQ(error_number(), 77);
  EXPECT_STREQ(err_state.detail, "kept");
}

}  // namespace
}  // namespace qx
