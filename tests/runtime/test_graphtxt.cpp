// Screen driver 4 against the recording kernel: each operation's kernel calls, control
// characters, colours from attribute numbers, clear to end, the grid of the graphics screen,
// the cursor hooks and leaving graphics.
#include <algorithm>

#include "runtime/graphtxt.h"
#include "tests/runtime/graphtest.h"

namespace qx::test {
namespace {

// World = device: each cell of 16 x 8 is (8, 16) in world units too; the position is (0, 16).
const char* const ANSWERS = "122 0 8 16\n25 0 0 16 1\n93 0 3\n";

class GraphTxt : public GraphicsTest {
 protected:
  void start(const std::string& answers = ANSWERS) {
    krn = recording_copy(dir, answers);
    ASSERT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
    graphics_text_begin();
    screen.base = screen.current = DRV_GRAPHICS;
    seen = kernel_log(krn).size();
  }
  // The log lines since the last look.
  std::vector<std::string> calls() {
    std::vector<std::string> log = kernel_log(krn);
    std::vector<std::string> fresh(log.begin() + long(std::min(seen, log.size())), log.end());
    seen = log.size();
    return fresh;
  }
  std::string krn;
  size_t seen = 0;
};

TEST_F(GraphTxt, OperationsAndControlCharacters) {
  start();
  struct { void (*run)(); std::vector<std::string> want; } cases[] = {
      {[] { graphics_text_goto(2, 3); }, {"26 ? ? ? ? ? ?", "122 24 48 ? ?", "35 8 16"}},
      {[] { graphics_text_put_char(13); }, {"185 13"}},  // its glyph, no carriage return
      {[] { graphics_text_put_char(8); },                // back a cell, also past column 0
       {"26 ? ? ? ? ? ?", "122 8 16 ? ?", "25 ? ? ?", "35 -8 16"}},
      {[] { graphics_text_put_char(0); },
       {"26 ? ? ? ? ? ?", "122 8 16 ? ?", "25 ? ? ?", "35 8 16"}},
      {[] { graphics_text_put_char(10); },
       {"26 ? ? ? ? ? ?", "122 8 16 ? ?", "25 ? ? ?", "35 0 32"}},
      {[] { graphics_text_put_char(7); }, {}},           // the bell goes to the terminal
      {[] { graphics_text_clear(); }, {"4", "26 ? ? ? ? ? ?", "122 0 16 ? ?", "35 8 16"}},
      {[] { set_graphics_text_colour(0x1F2); }, {"46 2", "52 2 15", "48 2"}},
      {[] { set_graphics_text_colour(0x8001); }, {}},
      {[] { hide_hardware_cursor(); }, {"16 0 8 15"}},
      {[] { show_hardware_cursor(); }, {"25 ? ? ?", "16 1 8 15", "35 0 16"}},
  };
  for (const auto& c : cases) {
    c.run();
    EXPECT_EQ(calls(), c.want) << testing::PrintToString(c.want);
  }
  plat::console_flush();
  EXPECT_NE(console.output.find('\a'), std::string::npos);
  EXPECT_EQ(screen.sent_attribute, 0x1F2);
}

TEST_F(GraphTxt, ClearToEndLeavesTheLastColumn) {
  start();
  auto blanks = [&] {
    std::vector<std::string> c = calls();
    return std::count(c.begin(), c.end(), "185 32");
  };
  graphics_text_clear_to_end(24, 79);
  EXPECT_EQ(blanks(), 0);
  graphics_text_clear_to_end(24, 77);
  EXPECT_EQ(blanks(), 2);
  graphics_text_clear_to_end(23, 0);
  EXPECT_EQ(blanks(), 79 + 79);
}

TEST_F(GraphTxt, GridFromTheCellAndAZeroCell) {
  start();
  graphics_text_grid(639, 479);
  EXPECT_EQ(screen.last_row, 29);
  EXPECT_EQ(screen.last_col, 79);
  EXPECT_EQ(plat::console_video_rows(), 25);  // the text screen's cells stay as they are
  graphics_kernel_reset();
  start("26 0 0 0 0 0 0 0\n");
  graphics_text_grid(639, 479);
  EXPECT_EQ(screen.last_row, 255);  // a cell of 0 counts as 1; the bytes saturate
  EXPECT_EQ(screen.last_col, 255);
  calls();
  graphics_text_goto(2, 3);
  std::vector<std::string> c = calls();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[1], "122 3 3 ? ?");
}

TEST_F(GraphTxt, LeavingGraphicsThroughTheLeaveCode) {
  start();
  graphics_text_grid(639, 479);
  calls();
  set_graphics_text_colour(0x8002);
  EXPECT_EQ(calls(), (std::vector<std::string>{"58", "204 \"\"", "93 ?", "134 3", "442"}));
  EXPECT_EQ(graphics_kernel_loaded(), 0);
  EXPECT_EQ(screen.current, DRV_VIDEO);
  EXPECT_EQ(screen.base, DRV_VIDEO);
  EXPECT_EQ(screen.last_row, 24);
  EXPECT_EQ(screen.last_col, 79);
  EXPECT_EQ(plat::console_graphics_active(), 0);
}

}  // namespace
}  // namespace qx::test
