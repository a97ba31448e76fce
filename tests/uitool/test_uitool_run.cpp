// The test tool in a terminal: UI programs loaded or refused as the tools load theirs, the
// start-up lines' bindings and sends as its probe logs them, the classes and modes a tool
// does not support ending it with 999, and context help over the demo help database.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/progfile.h"
#include "tests/runtime/support/qxinstall.h"
#include "tools/vrx/vrxasm.h"

namespace qx::test {
namespace {

std::string tool_path() {
  const char* tools = std::getenv("QX_TOOLS");
  return std::string(tools ? tools : ".") + "/uitool";
}

// The screen of the test program, its first object 3 (the texts), the probe object 4, and
// the screen object that the tool runs (variable 20); q ends the run.
const char kHead[] =
    "program TOOLTEST \"ui tool test\"\n"
    "tool qxquery\n"
    "page SCREEN origin 0 0\n"
    "|Test screen: __________ __________\n"
    "window S1 text\n"
    "window S2 text\n"
    "endpage\n"
    "obj.section 1\n"
    "obj.create [\".TEXTS\", 3, 0, 1, 0]\n"
    "obj.items 1\n"
    "obj.item 0, \"text zero\"\n"
    "obj.enditems\n"
    "obj.end\n"
    "obj.class %21, [3, 0, 0, \"probe_handler\"]\n"
    "obj.create [\".PROBE\", %21, 0, 2, 0]\n"
    "obj.end\n"
    "obj.key 45, [113]\n";
// The screen object, which gets id `id` (the tools find no object by name), run by the tool.
std::string screen(int id, const std::string& children = "") {
  return "obj.create [\"SCREEN\", 3, *SCREEN, 0, 0]\n"
         "obj.items 2\n"
         "obj.item 0, \"alpha\"\n"
         "obj.item 0, \"beta\"\n"
         "obj.enditems\n" +
         children + "obj.end\nmove " + std::to_string(id) + ", %20\n";
}

// One run of the tool in an installation of its own.
struct ToolRun {
  bool start(const std::string& source, std::vector<std::string> args = {"TOOLTEST"}, bool unchecked = false) {
    if (!inst.add_program("TOOLTEST", source, unchecked)) return false;
    std::vector<std::string> argv = {tool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return pty.start(argv, inst.environment(), inst.dir());
  }
  bool shows(const std::string& text) {
    bool ok = pty.wait_for_text(text, 10000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text();
    return ok;
  }
  // The exit code, and the terminal as it was before the run.
  void ends_with(int code) {
    EXPECT_EQ(pty.wait_exit(), code) << pty.screen_text();
    struct termios now;
    ASSERT_TRUE(pty.current_settings(&now));
    EXPECT_TRUE(same_terminal_modes(pty.initial_settings(), now));
  }
  std::string log() const { return inst.files().read("uitool.log"); }
  // The demo help database copied in.
  void copy_help_files() {
    for (const char* root : {"helpctx", "helpgrp", "helpxrf", "helpsbj"})
      for (const char* ext : {".DAT", ".HDR", ".K1", ".K2"}) inst.copy_demo_file(std::string(root) + ext);
  }
  // The help files the running tool holds open.
  int open_help_files() {
    int n = 0;
    std::string fd_dir = "/proc/" + std::to_string(pty.pid()) + "/fd";
    DIR* d = opendir(fd_dir.c_str());
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
      char target[512] = {};
      std::string link = fd_dir + "/" + e->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
      std::string name = target;
      name = name.substr(name.rfind('/') + 1);
      if (name.rfind("help", 0) == 0 && name.find('.') != std::string::npos) ++n;
    }
    closedir(d);
    return n;
  }
  QxrunInstallation inst;
  PtyProgram pty;
};

class UiTool : public ::testing::Test, public ToolRun {};

struct LoadCase {
  const char* name;
  std::string source;  // appended to the head; empty: no program
  std::vector<std::string> args;
  const char* shown;
  int code;
  bool unchecked;
};

// Programs that fail to load show the error and end with 0 after a key; a version other than
// the tool's is the fatal stop; an extra command leaves 53 and the later lines still run.
TEST_F(UiTool, LoadTable) {
  std::string big;  // windows of more than 65535 bytes on pages kept on disk
  for (int p = 0; p < 6; ++p) {
    big += "page BIG" + std::to_string(p) + " disk\n";
    for (int r = 0; r < 55; ++r) big += "|" + std::string(200, '_') + "\n";
    for (int r = 0; r < 55; ++r) big += "window B" + std::to_string(p) + "_" + std::to_string(r) + " text\n";
    big += "endpage\n";
  }
  const LoadCase cases[] = {
      {"empty name", "", {""}, "MENU", 0, false},
      {"missing file", "", {"NOPE"}, "NOPE", 0, false},
      {"format mark", "mark 2\n", {"TOOLTEST"}, "Not a compiled program file", 0, true},
      {"image of 65536", big, {"TOOLTEST"}, "Window images too large", 0, true},
      {"window past the count", "", {"TOOLTEST"}, "Window res # error", 223, true},
      {"extra command", "stop\nobj.send 4, [600, 1, 2]\n", {"TOOLTEST"}, "Command not allowed here", 0, true},
      {"revision 110", "revision 110\n", {"TOOLTEST"}, "Program version mismatch", 223, true},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run;
    std::string source = std::string(kHead) + c.source;
    if (std::string(c.name) == "window past the count") {
      // The screen page holds two window places; the window count says one.
      ASSERT_TRUE(run.inst.add_program("TOOLTEST", source, true));
      std::string bytes = run.inst.files().read("TOOLTEST.VRX");
      put_le32(reinterpret_cast<uint8_t*>(bytes.data()) + PH_WINDOW_COUNT, 1);
      run.inst.files().write("TOOLTEST.VRX", bytes);
      std::vector<std::string> argv = {tool_path(), "TOOLTEST"};
      ASSERT_TRUE(run.pty.start(argv, run.inst.environment(), run.inst.dir()));
      run.ends_with(223);
      EXPECT_NE(plain_text(run.pty.output()).find(c.shown), std::string::npos) << run.pty.output();
      continue;
    }
    if (c.source.empty() && c.args[0] != "TOOLTEST") {
      std::vector<std::string> argv = {tool_path()};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      ASSERT_TRUE(run.pty.start(argv, run.inst.environment(), run.inst.dir()));
    } else {
      ASSERT_TRUE(run.start(source + "obj.send 4, [601, 3, 4]\n", c.args, c.unchecked));
    }
    if (c.code == 223) {
      // The fatal stop: the error and the start of its detail stay on the screen's last line.
      run.ends_with(223);
      std::string out = plain_text(run.pty.output());
      EXPECT_NE(out.find(c.shown), std::string::npos) << out;
      EXPECT_NE(out.find(".EXE : 111  - .VRX"), std::string::npos) << out;
      continue;
    }
    ASSERT_TRUE(run.shows(c.shown));
    run.pty.send("\r");
    if (c.code == 0 && std::string(c.name) == "extra command") run.pty.send("q");
    run.ends_with(c.code);
    if (std::string(c.name) == "extra command") {
      EXPECT_NE(run.log().find("probe 4 600 0 0"), std::string::npos) << run.log();
      EXPECT_NE(run.log().find("probe 4 601 0 0"), std::string::npos) << run.log();
    }
  }
}

// An integer operand read as a string writes the conversion line with its line number and
// waits for a key; the lower-case name binds QUERY_HANDLER; an unknown name binds
// NULL_HANDLER and the tool goes on.
TEST_F(UiTool, ConversionLineAndNames) {
  ASSERT_TRUE(start(std::string(kHead) +
                    "obj.class %22, [3, 0, 0, \"query_handler\"]\n"
                    "obj.create [\".QUERY\", %22, 0, 3, 0]\n"
                    "obj.end\n"
                    "obj.send 5, [700, 8, 9]\n"
                    "obj.class %23, [3, 0, 0, \"NO_SUCH_HANDLER\"]\n"
                    "obj.create [\".NOBODY\", %23, 0, 4, 0]\n"
                    "obj.end\n"
                    "obj.send 6, [700, 8, 9]\n"
                    "obj.create [\".ITEMS\", 3, 0, 5, 0]\n"
                    "obj.items 1\n"
                    "obj.item 0, 5\n"
                    "obj.enditems\n"
                    "obj.end\n" +
                    screen(8),
                    {"TOOLTEST"}, true));
  ASSERT_TRUE(shows("invalid getargc conversion type = 3 class = 7 cvt = 0 on line 21"));
  pty.send("\r");
  ASSERT_TRUE(shows("alpha"));
  pty.send("q");
  ends_with(0);
  EXPECT_NE(log().find("query 5 700 0 0"), std::string::npos) << log();
  EXPECT_EQ(log().find(" 6 700"), std::string::npos) << log();
}

// What a tool does not support ends it with 999 (231 to its parent), the terminal restored.
TEST_F(UiTool, UnsupportedEndsWith231) {
  const struct {
    const char* name;
    std::string lines;
  } cases[] = {
      {"class 19", "obj.create [\".A\", 19, 0, 9, 0]\nobj.end\n"},
      {"class 20", "obj.create [\".T\", 20, 0, 9, 0]\nobj.end\n"},
      {"class 21", "obj.create [\".E\", 21, 0, 9, 0]\nobj.end\n"},
      {"class 22", "obj.create [\".L\", 22, 0, 9, 0]\nobj.end\n"},
      {"ATOM_HANDLER", "obj.class %24, [3, 0, 0, \"atom_handler\"]\nobj.create [\".X\", %24, 0, 9, 0]\nobj.end\n"},
      {"key-read mode 1", screen(5) + "obj.send 2, [149, 0]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run;
    ASSERT_TRUE(run.start(std::string(kHead) + c.lines));
    run.ends_with(231);
  }
}

// ---- help over the demo help database ----

// The help window: the title pair, the text window, the topic's groups, the index panel with
// its title and list, the second panel, and the fixed context names; b goes back, n shows
// the general context, Esc leaves help.
const char kHelp[] =
    "page HELPTOP origin 0 3\n"
    "|Help: ________________________________________ ________________________________________\n"
    "window HG text\n"
    "window HS text\n"
    "endpage\n"
    "page HELPGROUPS origin 0 5\n"
    "|________________________________________\n"
    "|________________________________________\n"
    "window HL1 text\n"
    "window HL2 text\n"
    "endpage\n"
    "obj.class %30, [2, 0, 0, \"help_handler\"]\n"
    "obj.class %31, [4, 0, 0, \"help_text_handler\"]\n"
    "obj.create [\"HELP\", %30, 0, 0, 0]\n"
    "obj.key 45, [259]\n"
    "obj.key 913, [98]\n"
    "obj.key 903, [110]\n"
    "obj.create [\".TITLES\", 3, *HELPTOP, 1, 0]\n"
    "obj.items 2\n"
    "obj.item 0, \"\"\n"
    "obj.item 0, \"\"\n"
    "obj.enditems\n"
    "obj.end\n"
    "obj.create [\".TEXT\", %31, 0, 2, 0]\n"
    "obj.end\n"
    "obj.send 7, [6, 8, 1]\n"  // the text window (id 7) below the titles, 10 rows of 56
    "obj.send 7, [11, 10, 56]\n"
    "obj.create [\".GROUPS\", 6, *HELPGROUPS, 3, 0]\n"
    "obj.end\n"
    "obj.create [\".INDEX\", 2, 0, 5, 0]\n"
    "obj.create [\".ITITLE\", 3, 0, 1, 0]\n"
    "obj.items 1\n"
    "obj.item 0, \"\"\n"
    "obj.enditems\n"
    "obj.end\n"
    "obj.create [\".ILIST\", 6, 0, 2, 0]\n"
    "obj.end\n"
    "obj.end\n"
    "obj.create [\".SECOND\", 2, 0, 6, 0]\n"
    "obj.end\n"
    "obj.create [\".NAMES\", 3, 0, 7, 0]\n"
    "obj.items 3\n"
    "obj.item 0, \"CONTENTS\"\n"
    "obj.item 0, \"GENERAL\"\n"
    "obj.item 0, \"Contents\"\n"
    "obj.enditems\n"
    "obj.end\n"
    "obj.end\n";

class Help : public UiTool {
 protected:
  void SetUp() override { copy_help_files(); }
};

// F1 on the screen shows its topic, title and text; n the general topic; b goes back to the screen's topic;
// Esc leaves help with no help file left open.
TEST_F(Help, ContextTopicAndBack) {
  ASSERT_TRUE(start(std::string(kHead) + kHelp + screen(14)));
  ASSERT_TRUE(shows("alpha"));
  EXPECT_EQ(open_help_files(), 0);
  pty.send("\x1bOP");
  ASSERT_TRUE(shows("The tool test screen"));
  ASSERT_TRUE(shows("The test screen"));
  ASSERT_TRUE(shows("This screen belongs to the test tool of the UI support."));
  EXPECT_GT(open_help_files(), 0);
  pty.send("n");
  ASSERT_TRUE(shows("Help keys"));
  ASSERT_TRUE(shows("F1 shows help on the screen or field you are in."));
  pty.send("b");
  ASSERT_TRUE(shows("The test screen"));
  pty.send("\x1b");
  pty.settle(300);
  EXPECT_EQ(open_help_files(), 0);
  pty.send("q");
  ends_with(0);
}

// An object without a context of its own gets its nearest parent's; a name of 52 characters
// is looked up under its last 40.
TEST_F(Help, NearestParentAndLongNames) {
  const std::string long_name = "TWELVE_CHARS" + std::string("THE_LAST_FORTY_CHARACTERS_OF_A_LONG_NAME");
  ASSERT_EQ(long_name.size(), 52u);
  const struct {
    std::string run;
    const char* topic;
  } cases[] = {
      {screen(15, "obj.create [\"NOCTX\", 3, 0, 0, 0]\nobj.end\n"), "The test screen"},
      {screen(14) + "obj.create [\"" + long_name + "\", 3, 0, 0, 0]\nobj.end\nmove 15, %20\n", "The name field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    ToolRun run;
    run.copy_help_files();
    ASSERT_TRUE(run.start(std::string(kHead) + kHelp + c.run));
    run.pty.settle(300);  // the object run has no image of its own
    run.pty.send("\x1bOP");
    ASSERT_TRUE(run.shows(c.topic));
    run.pty.send("\x1b");
    run.pty.settle(200);
    run.pty.send("q");
    run.ends_with(0);
  }
}

}  // namespace
}  // namespace qx::test
