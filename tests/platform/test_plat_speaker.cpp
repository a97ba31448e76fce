// The speaker away from a Linux virtual console: a tone is the terminal's bell, silence sends
// nothing.
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/speaker.h"

namespace qx::plat {
namespace {

bool on_a_virtual_console() {
  for (int fd = 0; fd <= 2; ++fd) {
    char type = 0;
    if (ioctl(fd, KDGKBTYPE, &type) == 0) return true;
  }
  return false;
}

TEST(Speaker, ElsewhereAToneIsTheBell) {
  if (on_a_virtual_console()) GTEST_SKIP() << "run on a virtual console, which sounds the tone";
  FakeConsole console;
  console.install();
  set_speaker_ops(nullptr);
  speaker_ops().tone(1193);
  console_flush();
  EXPECT_EQ(console.take_output(), "\a");
  speaker_ops().silence();
  console_flush();
  EXPECT_EQ(console.take_output(), "");
  console.uninstall();
  console_reset();
}

}  // namespace
}  // namespace qx::plat
