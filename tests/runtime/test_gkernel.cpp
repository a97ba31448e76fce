// The framebuffer kernel's pixels, through the binding as QXRUN calls it: text cells, lines,
// rectangles, circles and fills, clipping and saturation, write modes, the display driver's
// checks, PNG out and back, and printing through a stand-in spooler.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "lib/bytes.h"
#include "platform/gkernel/gkfont.h"
#include "runtime/graphtxt.h"
#include "tests/runtime/graphtest.h"

namespace qx::test {
namespace {

class GKernel : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_TRUE(start_framebuffer(dir));
  }
};

TEST_F(GKernel, TextCellsShowTheGlyphsOpaque) {
  graphics_kernel_fn67(0, 1002, 1002, 0);  // the start window: cells go through it
  set_graphics_text_colour(0x1F);          // white on blue
  graphics_text_goto(2, 3);
  graphics_text_write(reinterpret_cast<const uint8_t*>("HELLO"), 5);
  const char* text = "HELLO";
  for (int i = 0; i < 5; ++i)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 8; ++c) {
        int want = (gk_font[uint8_t(text[i])][r] >> (7 - c)) & 1 ? 15 : 1;
        ASSERT_EQ(pixel((3 + i) * 8 + c, 2 * 16 + r), want) << text[i] << " " << r << " " << c;
      }
  EXPECT_EQ(pixel(8 * 8, 2 * 16), 0);       // the cell after "HELLO" untouched
  EXPECT_EQ(pixel(3 * 8, 2 * 16 - 1), 0);   // and the row above
  // A text size of 2 doubles the cell.
  graphics_kernel_fn51(2, 2, 0, 1);
  int16_t cell[6];
  graphics_kernel_fn26(cell);
  EXPECT_EQ(cell[0], 32);
  EXPECT_EQ(cell[1], 16);
}

TEST_F(GKernel, RectanglesCirclesAndFills) {
  graphics_kernel_fn46(14);
  graphics_kernel_fn2(10, 10, 20, 30);
  for (auto [x, y] : {std::pair{10, 10}, {20, 30}, {15, 10}, {10, 20}, {20, 15}, {15, 30}})
    EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
  EXPECT_EQ(pixel(15, 20), 0);
  EXPECT_EQ(pixel(9, 10), 0);
  graphics_kernel_fn0(100, 100, 20);
  for (auto [x, y] : {std::pair{120, 100}, {80, 100}, {100, 80}, {100, 120}})
    EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
  EXPECT_EQ(pixel(100, 100), 0);
  EXPECT_EQ(pixel(121, 100), 0);
  graphics_kernel_fn39(300, 200, 10, 4);
  EXPECT_EQ(pixel(300, 200), 4);
  EXPECT_EQ(pixel(310, 200), 14);  // the outline in the foreground
  graphics_kernel_fn1(400, 300, 30, 10);
  EXPECT_EQ(pixel(430, 300), 14);
  EXPECT_EQ(pixel(400, 290), 14);
  EXPECT_EQ(pixel(400, 300), 0);
  // Lines: to, by; a dotted style leaves gaps.
  graphics_kernel_fn31(0, 400);
  graphics_kernel_fn27(100, 400);
  EXPECT_EQ(pixel(50, 400), 14);
  graphics_kernel_fn9(0, 20);
  EXPECT_EQ(pixel(100, 410), 14);
  graphics_kernel_fn11(2);
  graphics_kernel_fn31(0, 450);
  graphics_kernel_fn27(20, 450);
  EXPECT_EQ(pixel(0, 450), 14);
  EXPECT_EQ(pixel(1, 450), 0);
}

TEST_F(GKernel, DrawingOffTheScreenIsClippedAndSaturated) {
  graphics_kernel_fn0(0, 0, 50);
  graphics_kernel_fn0(1e30f, -1e30f, 1e30f);
  graphics_kernel_fn31(-1e9f, -1e9f);
  graphics_kernel_fn27(639, 479);
  EXPECT_EQ(pixel(50, 0), 15);
  EXPECT_EQ(pixel(639, 479), 15);
  int16_t dx, dy;
  graphics_kernel_fn121(1e9f, -1e9f, &dx, &dy);
  EXPECT_EQ(dx, 32767);
  EXPECT_EQ(dy, -32768);
  graphics_kernel_fn121(std::nanf(""), 5, &dx, &dy);
  EXPECT_EQ(dx, 0);
  // A world window of no width maps everything onto its left edge, without a fault.
  graphics_kernel_fn67(5, 5, 5, 5);
  graphics_kernel_fn121(100, 100, &dx, &dy);
  EXPECT_EQ(dx, 0);
}

TEST_F(GKernel, WriteModesAndLineWidth) {
  graphics_kernel_fn46(5);
  graphics_kernel_fn49(2);  // XOR
  graphics_kernel_fn42(50, 50);
  EXPECT_EQ(pixel(50, 50), 5);
  graphics_kernel_fn42(50, 50);
  EXPECT_EQ(pixel(50, 50), 0);
  graphics_kernel_fn49(1);
  graphics_kernel_fn129(3);
  graphics_kernel_fn42(60, 60);
  EXPECT_EQ(pixel(61, 61), 5);
  EXPECT_EQ(pixel(62, 62), 0);
}

TEST_F(GKernel, DisplayDriverFiles) {
  struct { const char* text; int ready; } cases[] = {
      {"size 320 200\ncell 8 8\nadapter 7\naspect 1.2\n# comment\n\n", 1},
      {"size 320\n", 0},
      {"size 5 5\n", 0},
      {"size 99999 480\n", 0},
      {"colours 256\n", 0},
      {"picture relative.png\n", 0},
      {"aspect nan\n", 0},
  };
  for (const auto& c : cases) {
    dir.write("d.dsp", c.text);
    graphics_kernel_fn133(dir.file("d.dsp").c_str());
    int16_t first, second;
    graphics_kernel_status(&first, &second);
    EXPECT_EQ(second == 0, c.ready == 1) << c.text;
  }
  graphics_kernel_fn133(dir.file("missing.dsp").c_str());
  int16_t first, second;
  graphics_kernel_status(&first, &second);
  EXPECT_NE(second, 0);
  // The first case's values.
  dir.write("d.dsp", cases[0].text);
  graphics_kernel_fn133(dir.file("d.dsp").c_str());
  int16_t x, y, adapter;
  float aspect;
  graphics_kernel_fn144(&x, &y);
  graphics_kernel_fn74(&adapter);
  graphics_kernel_fn73(&aspect);
  EXPECT_EQ(x, 319);
  EXPECT_EQ(y, 199);
  EXPECT_EQ(adapter, 7);
  EXPECT_FLOAT_EQ(aspect, 1.2f);
}

TEST_F(GKernel, PngOutAndBack) {
  graphics_kernel_fn46(12);
  graphics_kernel_fn2(5, 5, 40, 40);
  graphics_kernel_fn39(100, 100, 30, 9);
  std::string png = dir.file("shot.png");
  ASSERT_EQ(graphics_kernel_fn103(png.c_str()), 0);
  std::string bytes = read_file(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + 16), 640u);
  EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(bytes.data()) + 20), 480u);
  graphics_kernel_fn4();
  EXPECT_EQ(pixel(5, 5), 0);
  ASSERT_EQ(graphics_kernel_fn104(png.c_str()), 0);
  EXPECT_EQ(pixel(5, 5), 12);
  EXPECT_EQ(pixel(100, 100), 9);
  EXPECT_EQ(pixel(20, 20), 0);
  // Into a missing directory, and from a file that is no PNG: the kernel says it failed.
  EXPECT_NE(graphics_kernel_fn103(dir.file("none/shot.png").c_str()), 0);
  dir.write("bad.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_NE(graphics_kernel_fn104(dir.file("bad.png").c_str()), 0);
}

TEST_F(GKernel, FontNamesAreKeptOrRefused) {
  EXPECT_EQ(graphics_kernel_fn47("ROMAN"), 0);
  EXPECT_NE(graphics_kernel_fn47(""), 0);
  EXPECT_NE(graphics_kernel_fn47(std::string(80, 'x').c_str()), 0);
}

}  // namespace
}  // namespace qx::test
