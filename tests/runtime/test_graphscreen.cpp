// The graphics screen as a user sees it, in a pseudo-terminal: with a terminal whose device
// attributes name sixel graphics, one sixel image of the whole screen per change, shown
// before each wait for a key; without, no sixel but a private PNG file (the per-user one, or
// the display driver's picture file); the terminal given back as it was.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include "lib/bytes.h"
#include "tests/runtime/graphtest.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

class GraphScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("termlist.cfg", read_file(env_path("QX_BUILD", "qxdemo/termlist.cfg")));
    mkdir(dir.file("run").c_str(), 0700);
  }
  bool start(PtyProgram* p, const std::string& driver) {
    dir.write("screen.dsp", driver);
    return p->start({env_path("QX_BUILD", "tests/qxgraphscreentest"), framebuffer_kernel(),
                     dir.file("screen.dsp")},
                    {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.file("run")}, dir.path());
  }
  static int sixels(const std::string& out) {
    int n = 0;
    for (size_t at = 0; (at = out.find("\x1bP", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // Every PNG file directly in `d`.
  std::vector<std::string> pngs(const std::string& d) {
    std::vector<std::string> found;
    if (DIR* h = opendir(d.c_str())) {
      while (dirent* e = readdir(h)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.substr(n.size() - 4) == ".png") found.push_back(d + "/" + n);
      }
      closedir(h);
    }
    return found;
  }
  static void expect_private_png(const std::string& file) {
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string b = read_file(file);
    ASSERT_GT(b.size(), 24u);
    EXPECT_EQ(b.substr(1, 3), "PNG");
    EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(b.data()) + 16), 640u);
    EXPECT_EQ(get_be32(reinterpret_cast<const uint8_t*>(b.data()) + 20), 480u);
  }
  TempDir dir;
};

TEST_F(GraphScreen, SixelTerminalSeesOneImagePerChange) {
  PtyProgram p;
  p.set_device_attributes("62;4");
  ASSERT_TRUE(start(&p, "size 640 480\n"));
  p.settle(400);
  EXPECT_EQ(sixels(p.output()), 1);
  EXPECT_NE(p.output().find("\"1;1;640;480"), std::string::npos);  // the raster of the image
  p.send("a");
  p.settle(400);
  EXPECT_EQ(sixels(p.output()), 2);  // the circle
  p.send("b");
  p.settle(400);
  EXPECT_EQ(sixels(p.output()), 2);  // nothing new: nothing sent
  p.send("c");
  EXPECT_EQ(p.wait_exit(), 0);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
  EXPECT_TRUE(pngs(dir.file("run/qx")).empty());
}

TEST_F(GraphScreen, WithoutSixelThePictureIsAPrivatePngFile) {
  PtyProgram p;  // libvterm names no sixel graphics
  ASSERT_TRUE(start(&p, "size 640 480\n"));
  p.settle(400);
  p.send("abc");
  EXPECT_EQ(p.wait_exit(), 0);
  EXPECT_EQ(sixels(p.output()), 0);
  std::vector<std::string> files = pngs(dir.file("run/qx"));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find("/graphics-"), std::string::npos);
  expect_private_png(files[0]);
}

TEST_F(GraphScreen, TheDriversPictureFileTakesThePicture) {
  PtyProgram p;
  ASSERT_TRUE(start(&p, "size 640 480\npicture " + dir.file("screen.png") + "\n"));
  p.settle(400);
  p.send("abc");
  EXPECT_EQ(p.wait_exit(), 0);
  expect_private_png(dir.file("screen.png"));
  EXPECT_TRUE(pngs(dir.file("run/qx")).empty());
}

TEST_F(GraphScreen, SigtermUnderGraphicsRestoresTheTerminalWithoutTheKernel) {
  std::string krn = recording_copy(dir);
  PtyProgram p;
  ASSERT_TRUE(p.start({env_path("QX_BUILD", "tests/qxgraphscreentest"), krn, "screen.dsp"},
                      {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.file("run")}, dir.path()));
  p.settle(400);
  size_t calls = kernel_log(krn).size();
  ASSERT_GT(calls, 5u);  // it drew and waits for a key
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(), 128 + SIGTERM);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
  EXPECT_EQ(kernel_log(krn).size(), calls);  // the signal's way out calls no kernel function
}

}  // namespace
}  // namespace qx::test
