// QXSETUP for real in a pseudo-terminal: it lists the terminals of a termlist.cfg, saves the
// chosen one into record 0 and filelist.cfg, leaves everything alone on abort, prints the
// settings into a file, and saves into HOME a copy of a termlist.cfg found elsewhere.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ptyharness.h"
#include "tests/support/tempdir.h"

using qx::test::PtyProgram;
using qx::test::TempDir;

namespace {

std::string qxsetup() { return std::string(std::getenv("QX_BIN")) + "/qxsetup"; }

void counted(std::string& image, size_t at, std::initializer_list<int> codes) {
  image[at] = char(codes.size());
  size_t i = 1;
  for (int c : codes) image[at + i++] = char(c);
}

// An ANSI terminal record at `at`: clear, clear to end, cursor ESC [ line ; col H, 80 x 25.
void ansi_record(std::string& image, size_t at, const char* name) {
  std::strcpy(&image[at], name);
  counted(image, at + 168, {27, 91, 72, 27, 91, 50, 74});
  counted(image, at + 136, {27, 91, 74});
  counted(image, at + 144, {27, 91, 48, 109});
  counted(image, at + 156, {27, 91, 55, 109});
  counted(image, at + 128, {8, 32, 8});
  counted(image, at + 216, {27, 91});
  counted(image, at + 208, {59});
  counted(image, at + 224, {72});
  image[at + 200] = 79;
  image[at + 201] = 24;
  image[at + 232] = 1;
  image[at + 233] = 1;
  image[at + 234] = 0x01 | 0x02 | 0x04;  // line first, decimal, 8-bit
  image[at + 235] = 0;
}

std::string fixture() {
  std::string image(5 * 1024, '\0');
  ansi_record(image, 0, "");
  for (int i = 0; i < 92; ++i) image[size_t(i)] = char(0x40 + i % 32);  // record 0's own block
  ansi_record(image, 2048, "ANSI");
  ansi_record(image, 3072, "VT100");
  image[3072 + 201] = 23;
  std::strcpy(&image[4096], "$");
  return image;
}

struct SETUP_RUN_T {
  TempDir home;
  PtyProgram p;
  int start(const std::string& keys, const std::string& cwd, std::vector<std::string> env = {}) {
    env.push_back("HOME=" + home.path());
    env.push_back("XDG_RUNTIME_DIR=" + home.path());
    if (!p.start({qxsetup()}, env, cwd)) return -2;
    EXPECT_TRUE(p.wait_for_text("Select choice:")) << p.screen_text();
    for (char k : keys) {
      p.send(std::string(1, k));
      p.settle(20, 200);
    }
    return p.wait_exit();
  }
};

}  // namespace

TEST(QxsetupPty, ChoosingAnEntryAndSaving) {
  SETUP_RUN_T r;
  r.home.write("termlist.cfg", fixture());
  ASSERT_EQ(chmod(r.home.file("termlist.cfg").c_str(), 0640), 0);
  EXPECT_EQ(r.start("2\r6\r", r.home.path()), 0) << r.p.screen_text();
  // The replaced file keeps its permission bits.
  struct stat st;
  ASSERT_EQ(stat(r.home.file("termlist.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::string saved = r.home.read("termlist.cfg");
  std::string original = fixture();
  ASSERT_EQ(saved.size(), original.size());
  EXPECT_EQ(saved.substr(0, 92), original.substr(0, 92));
  EXPECT_EQ(saved.substr(108, 864 - 108), original.substr(3072 + 108, 864 - 108));
  EXPECT_EQ(saved[201], 23);
  // QXSETUP names it FILELIST.CFG; the programs find it as filelist.cfg in any case.
  std::string filelist = r.home.read("FILELIST.CFG");
  ASSERT_GE(filelist.size(), 128u);
  EXPECT_EQ(filelist.substr(0, 13), std::string("filelist.cfg\0", 13));
}

TEST(QxsetupPty, AbortLeavesTheFilesAlone) {
  SETUP_RUN_T r;
  r.home.write("termlist.cfg", fixture());
  EXPECT_EQ(r.start("1\r5\r", r.home.path()), 0);
  EXPECT_EQ(r.home.read("termlist.cfg"), fixture());
  EXPECT_FALSE(r.home.exists("filelist.cfg"));
  EXPECT_FALSE(r.home.exists("FILELIST.CFG"));
}

TEST(QxsetupPty, PrintsTheSettingsIntoAFile) {
  SETUP_RUN_T r;
  r.home.write("termlist.cfg", fixture());
  EXPECT_EQ(r.start("1\r4\rFout.txt\r5\r", r.home.path()), 0) << r.p.screen_text();
  std::string listing = r.home.exists("OUT.TXT") ? r.home.read("OUT.TXT") : r.home.read("out.txt");
  EXPECT_NE(listing.find("Tessarin terminal configuration for: ANSI\r\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  Clear screen:                        27 91 72 27 91 50 74  \r\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  Screen width (characters):           80\r\n"), std::string::npos);
}

TEST(QxsetupPty, ACopyGoesIntoHomeWhenTheFileInUseIsElsewhere) {
  SETUP_RUN_T r;
  TempDir data;
  data.write("termlist.cfg", fixture());
  EXPECT_EQ(r.start("1\r6\r", r.home.path(), {"QXPATH=" + data.path()}), 0) << r.p.screen_text();
  EXPECT_EQ(data.read("termlist.cfg"), fixture());
  std::string copy = r.home.read("termlist.cfg");
  ASSERT_EQ(copy.size(), fixture().size());
  EXPECT_EQ(copy.substr(0, 92), fixture().substr(0, 92));
}

TEST(QxsetupPty, NoTermlist) {
  SETUP_RUN_T r;
  PtyProgram& p = r.p;
  ASSERT_TRUE(p.start({qxsetup()}, {"HOME=" + r.home.path()}, r.home.path()));
  EXPECT_TRUE(p.wait_for_text("TERMLIST.CFG not found, cannot continue."));
  p.send("x");
  EXPECT_EQ(p.wait_exit(), 0);
}

// With the PC console installed the dialogue runs on the alternate screen; a save that fails
// (here at the file-size limit) leaves its message on the normal screen, the terminal as it
// was, no half-written file, and exit code 1.
TEST(QxsetupPty, AFailedSaveStaysReadable) {
  TempDir home;
  std::string demo = std::string(std::getenv("QX_BUILD")) + "/qxdemo/termlist.cfg";
  FILE* in = std::fopen(demo.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string image;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) image.append(buf, n);
  std::fclose(in);
  ASSERT_GT(image.size(), 2048u);
  home.write("termlist.cfg", image);
  PtyProgram p;
  p.use_alternate_screen();
  p.limit_file_size(1024);
  ASSERT_TRUE(p.start({qxsetup()}, {"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path()},
                      home.path()));
  ASSERT_TRUE(p.wait_for_text("Select choice:")) << p.screen_text();
  for (const char* k : {"1", "\r", "6", "\r"}) {
    p.send(k);
    p.settle(20, 200);
  }
  EXPECT_EQ(p.wait_exit(), 1) << p.screen_text();
  p.settle(50, 500);
  EXPECT_NE(p.screen_text().find("The settings could not be saved in termlist.cfg."), std::string::npos)
      << p.screen_text();
  EXPECT_EQ(p.screen_text().find("Select choice"), std::string::npos) << p.screen_text();
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(qx::test::same_terminal_modes(p.initial_settings(), now));
  EXPECT_FALSE(home.exists("termlist.cfg.new"));
  EXPECT_EQ(home.read("termlist.cfg"), image);
}
