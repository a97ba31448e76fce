// The CON device: bytes from standard input as they come when it is a pipe, and from a
// terminal a line edited with echo and Backspace and handed over on Enter.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/seqdev.h"

using namespace qx;

namespace {

// Reads lines from CON until the input ends (or `max_lines` were read); joined by "|".
std::string read_con_lines(int max_lines = 10) {
  heap_init();
  clear_devices();
  register_standard_devices();
  auto ch = std::make_unique<CHANNEL_T>();
  open_channel(ch.get(), "CON:", CHANNEL_INPUT);
  std::string out;
  char line[64];
  for (int i = 0; i < max_lines; ++i) {
    size_t n = channel_read_line(ch.get(), line, sizeof line);
    if (channel_last_status) break;
    out += std::string(line, n) + "|";
  }
  return out;
}

}  // namespace

TEST(ConDevice, PipeInputPassesAsItComes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    int p[2];
    if (pipe(p) != 0) std::_Exit(2);
    const char* text = "abc\r\nd\x08" "e\n";
    if (write(p[1], text, std::strlen(text)) < 0) std::_Exit(2);
    close(p[1]);
    dup2(p[0], 0);
    std::_Exit(read_con_lines() == "abc|d\x08" "e|" ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(ConDevice, TerminalInputIsEditedAndHandedOverOnEnter) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
    struct termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);  // the program's tty runs raw: Enter arrives as CR
    tcsetattr(slave, TCSANOW, &t);
    const char* typed = "abx\x7f" "c\r" "\x08\x08zz\x08" "y\r";
    if (write(master, typed, std::strlen(typed)) < 0) std::_Exit(2);
    dup2(slave, 0);
    close(slave);
    std::string got = read_con_lines(2);
    std::_Exit(got == "abc|zy|" ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
