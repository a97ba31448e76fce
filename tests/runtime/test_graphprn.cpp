// The print helpers against the recording kernel (the option pairs, the proportions on the
// page with its limits, rotation and colour), then printing with the framebuffer kernel
// through stand-in spoolers.
#include <sys/stat.h>

#include <cstdlib>

#include "lib/bytes.h"
#include "runtime/graphprn.h"
#include "tests/runtime/graphtest.h"

namespace qx::test {
namespace {

class GraphPrn : public GraphicsTest {
 protected:
  // The printer options the kernel was given.
  std::vector<std::string> options(const std::string& krn) {
    // Function 115 sets one option. Cutting its four-character prefix turns "115 0 2400" into "0
    // 2400", the option and its value.
    std::vector<std::string> out;
    for (const std::string& l : kernel_log(krn))
      if (l.rfind("115 ", 0) == 0) out.push_back(l.substr(4));
    return out;
  }
};

TEST_F(GraphPrn, OptionPairs) {
  // Commas separate the pairs and a bar separates option from value. An option without a bar gets
  // its own number as value, so "2|300,5" sends 2 300 and then 5 5.
  struct { const char* text; std::vector<std::string> want; } cases[] = {
      {"2|300,5|1", {"2 300", "5 1"}},
      {"9|1", {"9 1"}},
      {"9", {"9 9"}},
      {"2|300,5", {"2 300", "5 5"}},
      {"5,2|300", {"5 5", "2 300"}},
  };
  for (const auto& c : cases) {
    std::string krn = recording_copy(dir);
    ASSERT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
    apply_graphics_print_options(c.text);
    // The unload lets the next case load its own kernel; a load over this one would be refused.
    load_graphics_kernel_file("");
    EXPECT_EQ(options(krn), c.want) << c.text;
    // The log is removed so that the next case does not count these options as its own.
    unlink((krn + ".log").c_str());
  }
}

TEST_F(GraphPrn, ProportionsOnThePage) {
  // 215's second answer: colour, page width and height, resolutions (words 1, 5-8).
  auto record = [](int colour, int w, int h, int rx, int ry) {
    // The return value comes after the function number, then words 0 to 9, which puts the colour
    // in word 1 and the width in word 5.
    return "215 0 0 0 1 0 0 0 0 0 0 0\n215 0 0 " + std::to_string(colour) + " 0 1 1 " +
           std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(rx) + " " +
           std::to_string(ry) + " 0\n";
  };
  // Option 0 is the width and option 1 the height. At 640 by 480 a width of 2400 gives 2400 * 480
  // / 640 = 1800. Turned, the page is 3300 by 2400; the full width would need 2475 rows, so the
  // height limits it and the width becomes 2400 * 640 / 480 = 3200. An aspect of 2 halves 1800 to
  // 900, and without a resolution the page size is taken as it is.
  struct { const char* what; std::string answers; std::vector<std::string> want; } cases[] = {
      {"page limits the width", record(1, 2400, 3300, 300, 300) + "73 0 1\n", {"0 2400", "1 1800"}},
      {"-1 limits are ten inches", record(1, -1, -1, 300, 300) + "73 0 1\n", {"0 3000", "1 2250"}},
      {"turned", record(1, 2400, 3300, 300, 300) + "73 0 1\n116 1 0\n", {"0 3200", "1 2400"}},
      {"no colour", record(0, 2400, 3300, 300, 300) + "73 0 1\n", {"0 2400", "1 1800", "19 0"}},
      {"no resolution", record(1, 2400, 3300, 0, 300) + "73 0 1\n", {"0 2400", "1 3300"}},
      {"aspect 2", record(1, 2400, 3300, 300, 300) + "73 0 2\n", {"0 2400", "1 900"}},
  };
  for (const auto& c : cases) {
    std::string krn = recording_copy(dir, c.answers);
    ASSERT_EQ(load_graphics_kernel_file(krn.c_str()), 0);
    set_graphics_aspect(640, 480);
    load_graphics_kernel_file("");
    EXPECT_EQ(options(krn), c.want) << c.what;
    unlink((krn + ".log").c_str());
  }
}

TEST_F(GraphPrn, PrintingHandsOnePngToTheSpooler) {
  ASSERT_TRUE(start_framebuffer(dir));
  graphics_kernel_fn0(320, 240, 100);
  dir.write("test.prd", "resolution 100 100\npage 800 600\ncolour 1\n");
  mkdir(dir.file("good").c_str(), 0700);
  mkdir(dir.file("bad").c_str(), 0700);
  dir.write("good/lp", "#!/bin/sh\ncat > '" + dir.file("printed.png") + "'\n");
  // It reads all its input before failing, so the failure shows in the exit status and not as a
  // broken pipe.
  dir.write("bad/lp", "#!/bin/sh\ncat >/dev/null\nexit 1\n");
  chmod(dir.file("good/lp").c_str(), 0700);
  chmod(dir.file("bad/lp").c_str(), 0700);
  const char* old = std::getenv("PATH");
  // The text is copied because setenv may invalidate the pointer from getenv.
  std::string saved = old ? old : "";

  EXPECT_NE(graphics_kernel_fn202(), 0);  // no printer driver yet
  ASSERT_EQ(graphics_kernel_fn204(dir.file("test.prd").c_str()), 0);
  set_graphics_aspect(640, 480);
  setenv("PATH", (dir.file("good") + ":/usr/bin:/bin").c_str(), 1);
  int printed = graphics_kernel_fn202();
  setenv("PATH", (dir.file("bad") + ":/usr/bin:/bin").c_str(), 1);
  int failed = graphics_kernel_fn202();
  setenv("PATH", dir.file("none").c_str(), 1);
  int no_spooler = graphics_kernel_fn202();
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(printed, 0);
  EXPECT_NE(failed, 0);
  EXPECT_NE(no_spooler, 0);
  std::string png = read_file(dir.file("printed.png"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // In a PNG the width is the big-endian word at byte 16 and the height the one at 20. They are
  // the 800 by 600 of the printer driver's page, not the screen's size.
  EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(png.data()) + 16), 800u);
  EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(png.data()) + 20), 600u);
  EXPECT_NE(graphics_kernel_fn204(dir.file("missing.prd").c_str()), 0);
}

}  // namespace
}  // namespace qx::test
