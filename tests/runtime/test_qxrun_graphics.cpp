// The real qxrun running the graphics commands: against the recording kernel (QXGRAPH_KERNEL)
// the kernel calls of graphics on and off, of text under driver 4, of pictures and of printing,
// the errors with their names, the chart points, a child run under graphics and SIGTERM; with
// the shipped kernel the one beside qxrun loaded whatever lies in the current directory or
// along QXPATH, failed writes and prints seen as errors, and the demo's graphics program.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/bytes.h"
#include "tests/runtime/graphtest.h"
#include "tests/runtime/support/qxinstall.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

// An installation with a copy of the recording kernel (rec.krn, named by QXGRAPH_KERNEL), an
// empty display driver under the terminal record's name and a printer driver.
class QxrunGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.files().write("rec.krn", read_file(recording_kernel()));
    inst.files().write("QXVGA.DSP", "size 640 480\n");
    inst.files().write("LASER.PRD", "resolution 30 30\n");
    mkdir(inst.files().file("sub").c_str(), 0755);
  }
  std::string krn() const { return inst.files().file("rec.krn"); }
  void answers(const std::string& text) const { inst.files().write("rec.krn.answers", text); }
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    more.push_back("QXGRAPH_KERNEL=" + krn());
    return more;
  }
  PROGRAM_RUN_T run(const std::string& source, const std::vector<std::string>& more = {}) {
    if (!inst.add_program("P", source)) return {};
    return inst.run({"P"}, env(more));
  }
  // The kernel's log without its entry line, the installation's directory written as DIR.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (std::string line : kernel_log(krn())) {
      if (line.rfind("entry ", 0) == 0) continue;
      for (size_t at; (at = line.find(inst.dir())) != std::string::npos;)
        line.replace(at, inst.dir().size(), "DIR");
      out.push_back(line);
    }
    return out;
  }
  // The calls between marker k (command 934 k, 0: kernel function 131) and the next marker.
  std::vector<std::string> section(int k) const {
    std::vector<std::string> all = calls(), out;
    const std::string marker = "131 " + std::to_string(k) + " 0";
    bool in = false;
    for (const std::string& line : all) {
      if (line.rfind("131 ", 0) == 0) {
        if (in) break;
        in = line == marker;
        continue;
      }
      if (in) out.push_back(line);
    }
    return out;
  }
  // What the kernel was asked to draw as characters (function 185), in order.
  std::string drawn() const {
    std::string text;
    for (const std::string& line : calls())
      if (line.rfind("185 ", 0) == 0) text += char(std::stoi(line.substr(4)));
    return text;
  }
  QxrunInstallation inst;
};

// A second 898 while graphics are on and a second 899 in text mode do nothing.
TEST_F(QxrunGraphics, OnThenOffCallTheKernelInOrder) {
  PROGRAM_RUN_T r = run("program P\nrevision 29\ncmd 898\ncmd 898\ncmd 899\ncmd 899\nstop\n");
  EXPECT_EQ(r.code, 223) << r.out;
  const std::vector<std::string> golden = {
      "133 \"DIR/QXVGA.DSP\"",             // the driver as found along QXPATH
      "20 ? ?", "74 ?", "13 0", "20 ? ?",  // ready, adapter, the terminal's mode, ready
      "51 1 1 0 1",
      "46 1", "52 1 0", "48 1",            // attribute 1
      "67 0 1002 1002 0",
      "26 ? ? ? ? ? ?", "122 0 16 ? ?", "35 0 0",  // cursor to 0, 0
      "144 ? ?", "151 ?",
      "16 0 8 15",                         // the text cursor hidden
      "26 ? ? ? ? ? ?",                    // the grid of the graphics screen
      "26 ? ? ? ? ? ?", "122 0 16 ? ?", "35 0 0",  // the base window reset: cursor to its corner
      "58", "204 \"\"", "93 ?", "134 0", "442"};  // leaving, the kernel unloaded
  EXPECT_EQ(calls(), golden);
}

// Driver 4: 13 is drawn as a glyph, 8 at column 0 moves left of the edge, attribute 0x1F2 is
// three colours, 8001h changes nothing, clear to end from the last cell writes no blank.
TEST_F(QxrunGraphics, TextUnderDriverFour) {
  answers("122 0 8 16\n25 0 0 16 1\n");
  PROGRAM_RUN_T r = run(
      "program P\nrevision 29\n"
      "number A1F2 498\nnumber A8001 32769\n"
      "cmd 898\n"
      "cmd 934 1, 0\ncmd 328 $A1F2\n"
      "cmd 934 2, 0\ncmd 322 \"\\x0d\"\n"
      "cmd 934 3, 0\ncmd 325 0, 0\ncmd 322 \"\\x08\"\n"
      "cmd 934 4, 0\ncmd 328 $A8001\n"
      "cmd 934 5, 0\ncmd 326 29, 79\n"
      "cmd 934 6, 0\ncmd 899\nstop\n");
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(section(1), (std::vector<std::string>{"46 2", "52 2 15", "48 2"}));
  EXPECT_EQ(section(2), (std::vector<std::string>{"185 13"}));
  EXPECT_EQ(section(3), (std::vector<std::string>{"26 ? ? ? ? ? ?", "122 0 16 ? ?", "35 8 16",
                                                  "26 ? ? ? ? ? ?", "122 8 16 ? ?", "25 ? ? ?",
                                                  "35 -8 16"}));
  EXPECT_EQ(section(4), std::vector<std::string>{});
  std::vector<std::string> clear = section(5);
  EXPECT_EQ(std::count(clear.begin(), clear.end(), "122 632 480 ? ?"), 2);  // goto 29, 79 twice
  for (const std::string& line : clear) EXPECT_NE(line.rfind("185", 0), 0u) << line;
}

// Each failure is its error with the name it concerns. Those before graphics are shown on the
// text screen, those under graphics are drawn by the kernel.
TEST_F(QxrunGraphics, ErrorsCarryTheirNames) {
  inst.files().write("sub/rec.krn", read_file(recording_kernel()));
  inst.files().write("bad.krn", "GK not a kernel at all");
  inst.files().write("sub/pic.png", "not a picture");
  inst.files().write("sub/P.PRD", "page 10 10\n");
  struct CASE_T {
    const char* name;
    std::string kernel;  // QXGRAPH_KERNEL; empty: the recording kernel
    const char* answers;
    const char* before_page;
    const char* body;
    int error;
    std::string detail;
    bool drawn;          // shown on the graphics screen
  } cases[] = {
      {"needs graphics", "", "", "", "cmd 900 1, 1", 46, "", false},
      {"kernel missing", "/nonexistent/k.krn", "", "", "cmd 898", 47, "/nonexistent/k.krn", false},
      {"relative kernel", "sub/rec.krn", "", "", "cmd 898", 47, "sub/rec.krn", false},
      {"not a kernel", inst.files().file("bad.krn"), "", "", "cmd 898", 47,
       inst.files().file("bad.krn").substr(0, 18), false},
      {"driver missing", "", "", "", "cmd 898 -, \"NOSUCH.DSP\"", 47, "NOSUCH.DSP", false},
      {"driver not ready", "", "20 0 0 5\n", "", "cmd 898", 47,
       inst.files().file("QXVGA.DSP").substr(0, 18), false},
      {"printer missing", "", "", "cmd 898", "cmd 914 \"NOLASER.PRD\"", 47, "NOLASER.PRD", true},
      {"font refused", "", "47 1\n", "cmd 898", "cmd 932 \"BADFONT\"", 47, "BADFONT", true},
      {"png not written", "", "103 1\n", "cmd 898", "cmd 918 \"sub/new.png\"", 4127,
       "sub/new.png", true},
      {"png damaged", "", "104 1\n", "cmd 898", "cmd 919 \"sub/pic.png\"", 30, "sub/pic.png", true},
      {"print failed", "", "202 1\n", "cmd 898", "cmd 914 \"sub/P.PRD\"", 4127, "sub/P.PRD", true},
  };
  for (const CASE_T& c : cases) {
    SCOPED_TRACE(c.name);
    answers(c.answers);
    std::remove((krn() + ".log").c_str());
    std::string source = std::string("program P\nrevision 29\npage main\n|Graphics\nendpage\n") +
                         c.before_page + "\npage.show *main\n" + c.body + "\nstop\n";
    ASSERT_TRUE(inst.add_program("P", source));
    std::vector<std::string> e;
    e.push_back("QXGRAPH_KERNEL=" + (c.kernel.empty() ? krn() : c.kernel));
    PROGRAM_RUN_T r = inst.run({"P"}, e);
    EXPECT_EQ(r.code, 223) << r.out;
    std::string seen = c.drawn ? drawn() : plain_text(r.out);
    std::string status = "<< STATUS " + std::to_string(c.error) + " >>";
    size_t at = seen.find(status);
    ASSERT_NE(at, std::string::npos) << seen;
    if (!c.detail.empty()) {
      EXPECT_NE(seen.rfind(c.detail, at), std::string::npos) << seen;
    }
  }
}

TEST_F(QxrunGraphics, ChartPointsLiveOnIntoTheNextProgram) {
  ASSERT_TRUE(inst.add_program("P",
                               "program P\nrevision 29\nreal LO 0\nreal HI 0\n"
                               "cmd 922\n"
                               "cmd 925 $LO, $HI\n"
                               "cmd 257 \"chart.txt\"\ncmd 261 $LO\ncmd 261 $HI\n"
                               "cmd 923 \"a\", -5\ncmd 923 \"bb\", -3\n"
                               "cmd 925 $LO, $HI\ncmd 261 $LO\ncmd 261 $HI\n"
                               "cmd 259\n"
                               "move 0, %127\nstop\n"));
  ASSERT_TRUE(inst.add_program("Q",
                               "program Q\nrevision 29\nreal SUM 0\nstring LAB 10\nreal V 0\n"
                               "cmd 257 \"chart.txt\", 2\n"
                               "cmd 924 $SUM, %200\ncmd 261 $SUM\ncmd 261 %200\n"
                               "cmd 926 $LAB, $V\ncmd 261 $LAB\ncmd 261 $V\n"
                               "cmd 927 $LAB, $V\ncmd 261 $LAB\ncmd 261 $V\n"
                               "cmd 927 $LAB, $V\ncmd 261 $LAB\ncmd 261 $V\n"
                               "cmd 927 $LAB, $V\ncmd 261 $LAB\ncmd 261 $V\n"
                               "cmd 926 $LAB, $V\ncmd 261 $LAB\ncmd 261 $V\n"
                               "move -1, %127\nstop\n"));
  PROGRAM_RUN_T r = inst.run({"P", "Q"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.files().read("chart.txt"),
            "1e+300\r\n-1e+300\r\n-5\r\n-3\r\n"          // after the reset; after -5 and -3
            "-8\r\n2\r\n"                              // sum and count in the next program
            "a\r\n-5\r\nbb\r\n-3\r\n\r\n0\r\n\r\n0\r\n"  // past the last point: empty and 0
            "a\r\n-5\r\n");                            // from the first again
}

// 930 limits its mode to 1..8; 918 to a name not found writes a new file in the data path.
TEST_F(QxrunGraphics, PictureModesAndANewPngFile) {
  PROGRAM_RUN_T r = run(
      "program P\nrevision 29\nerrorlabel @e\n"
      "cmd 898\n"
      "cmd 931 \"p.pic\"\n"
      "cmd 934 1, 0\ncmd 930 \"p.pic\", 0\n"
      "cmd 934 2, 0\ncmd 930 \"p.pic\", 12\n"
      "cmd 934 3, 0\ncmd 918 \"new.png\"\n"
      "cmd 934 4, 0\ncmd 899\nstop\n"
      "@e:\nmove %5, %125\nreturn\n");
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.words()[0], 0);  // no error
  auto puts_row = [](const std::vector<std::string>& s, const std::string& mode) {
    return std::count(s.begin(), s.end(), "38 0 0 buf " + mode);
  };
  EXPECT_EQ(puts_row(section(1), "1"), 1);
  EXPECT_EQ(puts_row(section(2), "8"), 1);
  std::vector<std::string> png = section(3);
  ASSERT_EQ(png.size(), 4u);  // the colours of the command, then the write
  EXPECT_EQ(png[3].substr(0, 5), "103 \"");
  EXPECT_NE(png[3].find("/new.png\""), std::string::npos) << png[3];
}

// The options' text as pairs (a pair without "|" takes its own number), then the printed size
// within a page of no limit (-1: ten inches at 300 dots), colour off for this printer.
TEST_F(QxrunGraphics, PrintOptionsAndTheScaling) {
  answers("215 0 0 0 1\n215 0 0 0 1 1 1 -1 -1 300 300\n73 0 1\n");
  const char* texts[] = {"2|300,5|1", "9", "2|300,5", "5,2|300"};
  const std::vector<std::vector<std::string>> pairs = {
      {"115 2 300", "115 5 1"}, {"115 9 9"}, {"115 2 300", "115 5 5"}, {"115 5 5", "115 2 300"}};
  std::string source = "program P\nrevision 29\ncmd 898\n";
  for (int i = 0; i < 4; ++i)
    source += "cmd 934 " + std::to_string(i + 1) + ", 0\ncmd 914 \"LASER.PRD\", \"" + texts[i] + "\"\n";
  PROGRAM_RUN_T r = run(source + "cmd 934 9, 0\ncmd 899\nstop\n");
  EXPECT_EQ(r.code, 223) << r.out;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(texts[i]);
    std::vector<std::string> want = {"46 1", "52 1 0", "48 1", "204 \"\"", "204 \"DIR/LASER.PRD\""};
    want.insert(want.end(), pairs[size_t(i)].begin(), pairs[size_t(i)].end());
    for (const char* line : {"215 [0 0]", "215 [1 1]", "73 ?", "116 2 ?", "115 0 3000",
                             "115 1 2248", "115 19 0", "202"})
      want.push_back(line);
    EXPECT_EQ(section(i + 1), want);
  }
}

// After a child run under graphics (the leave attribute ends them) the program's own screen
// is 25 x 80 again: its next error stands on the bottom row of the terminal.
TEST_F(QxrunGraphics, ChildRunUnderGraphicsLeavesTheTextScreen) {
  ASSERT_TRUE(inst.add_program("CHILD",
                               "program CHILD\nrevision 29\npage c\n|Child page\nendpage\n"
                               "page.show *c\nstop\n"));
  ASSERT_TRUE(inst.add_program("P", "program P\nrevision 29\npage main\n|Parent page\nendpage\n"
                                    "cmd 898\n"
                                    "cmd 716 \"" + program_path("qxrun") + "\", \"CHILD\"\n"
                                    "page.show *main\n"
                                    "cmd 900 1, 1\n"
                                    "cmd 327\nstop\n"));
  PtyProgram p;
  ASSERT_TRUE(inst.start_in(p, {"P"}, env()));
  ASSERT_TRUE(p.wait_for_text("STATUS 46")) << p.screen_text();
  EXPECT_NE(p.output().find("Child page"), std::string::npos);
  // The whole message from column 0: none of it written past the text screen.
  EXPECT_EQ(p.row_text(24).rfind("Graphics are not on << STATUS 46 >>", 0), 0u)
      << p.screen_text();
  EXPECT_EQ(p.row_text(0), "Parent page") << p.screen_text();
  p.send("x");
  EXPECT_EQ(p.wait_exit(), 223);
}

TEST_F(QxrunGraphics, SigtermUnderGraphicsRestoresTheTerminalWithoutTheKernel) {
  ASSERT_TRUE(inst.add_program("P", "program P\nrevision 29\ncmd 898\ncmd 327\nstop\n"));
  PtyProgram p;
  ASSERT_TRUE(inst.start_in(p, {"P"}, env()));
  p.settle(400);
  size_t seen = calls().size();
  ASSERT_GT(seen, 10u);
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_exit(), 128 + SIGTERM);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
  EXPECT_EQ(calls().size(), seen);  // the signal's way out calls no kernel function
}

// The shipped kernel and the demo's drivers.
class QxrunShippedKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    inst.copy_demo_file("QXVGA.DSP");
    inst.files().write("SMALL.PRD", "resolution 30 30\npage 240 330\n");
  }
  QxrunInstallation inst;
};

// Kernels named graphics.krn in the current directory and along QXPATH are never loaded: the
// one beside qxrun is.
TEST_F(QxrunShippedKernel, TheKernelBesideQxrunIsLoaded) {
  inst.files().write("graphics.krn", read_file(recording_kernel()));
  ASSERT_TRUE(inst.add_program("P", "program P\nrevision 29\ncmd 898\ncmd 921 %125, %126\n"
                                    "cmd 899\nstop\n"));
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223) << r.out;
  EXPECT_EQ(inst.words(), (std::vector<int>{639, 479}));
  EXPECT_FALSE(inst.files().exists("graphics.krn.log"));
}

// A PNG file into a missing directory and a print whose spooler fails are error 4127; a
// working spooler (the first on PATH) gets one PNG of the picture.
TEST_F(QxrunShippedKernel, FailedWritesAndPrintsAreErrors) {
  mkdir(inst.files().file("bin").c_str(), 0755);
  const std::string lp = inst.files().file("bin/lp");
  ASSERT_TRUE(inst.add_program("P", "program P\nrevision 29\nerrorlabel @e\nmove 0, %125\n"
                                    "cmd 898\ncmd 918 \"nodir/x.png\"\ncmd 914 \"SMALL.PRD\"\n"
                                    "cmd 899\nstop\n"
                                    "@e:\nmove %5, %126\ninc %125, 0\nclearerr\nreturn\n"));
  struct { const char* spooler; std::vector<int> words; bool printed; } cases[] = {
      {"#!/bin/sh\ncat > \"$(dirname \"$0\")/printed.png\"\n", {1, 4127}, true},
      {"#!/bin/sh\ncat > /dev/null\nexit 1\n", {2, 4127}, false},
  };
  for (const auto& c : cases) {
    std::remove(inst.files().file("bin/printed.png").c_str());
    inst.files().write("bin/lp", c.spooler);
    chmod(lp.c_str(), 0755);
    PROGRAM_RUN_T r = inst.run({"P"}, {"PATH=" + inst.files().file("bin") + ":/usr/bin:/bin"});
    EXPECT_EQ(r.code, 223) << r.out;
    EXPECT_EQ(inst.words(), c.words);
    std::string png = inst.files().read("bin/printed.png");
    EXPECT_EQ(!png.empty(), c.printed);
    if (c.printed) {
      EXPECT_EQ(png.substr(1, 3), "PNG");
    }
  }
}

// The demo's graphics program as a user sees it while it waits for a key: a sixel image of
// 640 x 480 on a terminal that draws them, else the per-user PNG file.
TEST_F(QxrunShippedKernel, TheDemoProgramShowsItsPicture) {
  inst.copy_demo_file("GRAPHICS.VRX");
  for (bool sixel : {true, false}) {
    SCOPED_TRACE(sixel ? "sixel" : "png");
    PtyProgram p;
    if (sixel) p.set_device_attributes("62;4");
    ASSERT_TRUE(inst.start_in(p, {"GRAPHICS"}));
    p.settle(600);
    const std::string& out = p.output();
    EXPECT_EQ(out.find("\x1bP") != std::string::npos, sixel);
    if (sixel) {
      EXPECT_NE(out.find("\"1;1;640;480"), std::string::npos);
    }
    p.send("x");
    EXPECT_EQ(p.wait_exit(), 223);
  }
  std::vector<std::string> pictures;
  const std::string folder = inst.runtime_dir() + "/qx";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("graphics-", 0) == 0) pictures.push_back(folder + "/" + e->d_name);
    closedir(d);
  }
  ASSERT_EQ(pictures.size(), 1u);  // only the run without sixel wrote one
  struct stat st;
  ASSERT_EQ(stat(pictures[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string png = read_file(pictures[0]);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const uint8_t* b = reinterpret_cast<const uint8_t*>(png.data());
  EXPECT_EQ(get_be32(b + 16), 640u);
  EXPECT_EQ(get_be32(b + 20), 480u);
}

}  // namespace
}  // namespace qx::test
