// Picture files with the framebuffer kernel: saved and loaded back pixel for pixel, the
// header's size cut to the device, an empty picture for reversed corners, pixels off the
// device, the transparent put modes, and damaged files ending the load with error 30.
#include "lib/bytes.h"
#include "runtime/graphimg.h"
#include "tests/runtime/graphtest.h"

namespace qx::test {
namespace {

class GraphImg : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    ASSERT_TRUE(start_framebuffer(dir));
    graphics_kernel_fn46(14);
    graphics_kernel_fn39(40, 30, 15, 3);
    graphics_kernel_fn2(10, 10, 100, 50);
    graphics_kernel_fn42(109, 59);
  }
  std::vector<int> region(int x, int y, int w, int h) {
    std::vector<int> v;
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) v.push_back(pixel(c, r));
    return v;
  }
  // The header and the number of rows of a picture file.
  void shape(const std::string& file, int* width, int* height, int* rows) {
    std::string b = read_file(file);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data());
    ASSERT_GE(b.size(), 6u);
    *width = get_le16(p);
    *height = get_le16(p + 2);
    *rows = 0;
    for (size_t at = 6; at + 2 <= b.size(); at += 2 + get_le16(p + at)) ++*rows;
  }
};

TEST_F(GraphImg, SavedPictureLoadsBackTheSamePixels) {
  std::vector<int> before = region(10, 10, 100, 50);
  save_graphics_image(dir.file("pic").c_str(), 10, 10, 109, 59);
  ASSERT_FALSE(error_pending());
  graphics_kernel_fn4();
  load_graphics_image(dir.file("pic").c_str(), 10, 10, 1);
  ASSERT_FALSE(error_pending());
  EXPECT_EQ(region(10, 10, 100, 50), before);
  EXPECT_EQ(pixel(9, 10), 0);
  EXPECT_EQ(pixel(110, 59), 0);
  // The world window is what it was before.
  float window[4];
  graphics_kernel_fn127(window);
  EXPECT_EQ(window[1], 479);
  // Put mode 5 leaves the screen where the picture has colour 0.
  graphics_kernel_fn4();
  graphics_kernel_fn46(2);
  graphics_kernel_fn42(60, 40);  // inside the picture, where it is 0
  load_graphics_image(dir.file("pic").c_str(), 10, 10, 5);
  EXPECT_EQ(pixel(60, 40), 2);
  EXPECT_EQ(pixel(40, 30), 3);
}

TEST_F(GraphImg, SizesAreCutToTheDeviceAndReversedCornersSaveNothing) {
  int w, h, rows;
  save_graphics_image(dir.file("wide").c_str(), 0, 0, 640, 479);
  shape(dir.file("wide"), &w, &h, &rows);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(rows, 480);
  save_graphics_image(dir.file("none").c_str(), 50, 10, 40, 20);
  EXPECT_EQ(read_file(dir.file("none")), std::string(6, '\0'));
  // Rows and columns off the device are saved as colour 0.
  graphics_kernel_fn46(7);
  for (int y = 460; y < 480; ++y) {
    graphics_kernel_fn31(620, float(y));
    graphics_kernel_fn27(639, float(y));
  }
  save_graphics_image(dir.file("edge").c_str(), 630, 470, 649, 489);
  shape(dir.file("edge"), &w, &h, &rows);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
  load_graphics_image(dir.file("edge").c_str(), 200, 200, 1);
  EXPECT_EQ(pixel(200, 200), 7);
  EXPECT_EQ(pixel(209, 209), 7);
  EXPECT_EQ(pixel(210, 200), 0);
  EXPECT_EQ(pixel(200, 210), 0);
}

std::string le16(int v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

TEST_F(GraphImg, DamagedPicturesEndTheLoadWithError30) {
  const std::string good_row = le16(4) + std::string("\x05\x05\x05\x05", 4);
  struct { const char* what; std::string bytes; } cases[] = {
      {"short header", std::string("\x04\x00\x02", 3)},
      {"width above 32767", le16(40000) + le16(1) + le16(0)},
      {"height above 32767", le16(4) + le16(40000) + le16(0)},
      {"row longer than the buffer", le16(4) + le16(2) + le16(0) + good_row + le16(7) + std::string(7, 'x')},
      {"row shorter than its length", le16(4) + le16(2) + le16(0) + good_row + le16(4) + "ab"},
      {"row that expands too far", le16(4) + le16(2) + le16(0) + good_row + le16(2) + "\xfb\x05"},
      {"row that expands too little", le16(4) + le16(2) + le16(0) + good_row + le16(2) + "\xfe\x05"},
      {"rows missing", le16(4) + le16(3) + le16(0) + good_row},
  };
  for (const auto& c : cases) {
    graphics_kernel_fn4();
    dir.write("bad", c.bytes);
    clear_error();
    load_graphics_image(dir.file("bad").c_str(), 300, 300, 1);
    EXPECT_EQ(error_number(), 30) << c.what;
    if (c.bytes.size() > 6 + good_row.size())
      EXPECT_EQ(pixel(300, 300), 5) << c.what << ": what was drawn stays";
  }
  clear_error();
  // A PackBits row that fills the width exactly is fine.
  dir.write("good", le16(4) + le16(1) + le16(0) + le16(2) + std::string("\xfd\x06", 2));
  load_graphics_image(dir.file("good").c_str(), 300, 310, 1);
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(pixel(303, 310), 6);
  // A missing file leaves the channel's error and draws nothing.
  load_graphics_image(dir.file("missing").c_str(), 0, 0, 1);
  EXPECT_TRUE(error_pending());
  EXPECT_NE(error_number(), 30);
  clear_error();
}

}  // namespace
}  // namespace qx::test
