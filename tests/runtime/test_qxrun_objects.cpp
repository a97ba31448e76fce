// The real qxrun running a program's user interface in a terminal: objects of the program's
// own classes with methods, key bindings and the global bindings, Tab and Shift+Tab through
// focus rings and windows, dialogs, mouse clicks, timers, and keys under the ANSI entry.
// Values land in the windows of a page that stays on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"

namespace qx::test {
namespace {

class Objects : public ::testing::Test {
 protected:
  bool start(const std::string& source, const std::vector<std::string>& env = {}) {
    if (!inst.add_program("P", source)) return false;
    return inst.start_in(pty, {"P"}, env);
  }
  bool shows(const std::string& text) {
    bool ok = pty.wait_for_text(text, 10000);
    EXPECT_TRUE(ok) << "waiting for \"" << text << "\":\n" << pty.screen_text() << "\nexit " << pty.wait_exit(100) << " output " << pty.output();
    return ok;
  }
  // The number shown after `label` on the first row; -1 when there is none.
  int number_after(const std::string& label) {
    std::string row = pty.row_text(0);
    size_t at = row.find(label);
    if (at == std::string::npos) return -1;
    size_t i = at + label.size();
    while (i < row.size() && row[i] == ' ') ++i;
    if (i >= row.size() || row[i] < '0' || row[i] > '9') return -1;
    return std::stoi(row.substr(i));
  }
  // Reads the screen until the number after `label` reaches `n`; false after 10 s.
  bool counts_to(const std::string& label, int n) {
    for (int i = 0; i < 200; ++i) {
      if (number_after(label) >= n) return true;
      pty.settle(20, 50);
    }
    ADD_FAILURE() << label << " did not reach " << n << ":\n" << pty.screen_text();
    return false;
  }
  std::vector<int> finish() {
    EXPECT_EQ(pty.wait_exit(), 223) << pty.screen_text();
    return inst.mailbox();
  }

  QxrunInstallation inst;
  PtyProgram pty;
};

// The prologue of every program: a page that stays on the screen with windows for the
// values, and class C (%220) whose method for 213 (sent around each key read to the focus
// object) shows the focus object's id (message 113).
std::string prologue(const std::string& windows_line, const std::string& windows) {
  return "program P\n"
         "page MAIN origin 0 0\n"
         "|Focus: ____ " + windows_line + "\n" +
         "window FOC num 0\n" + windows +
         "endpage\n"
         "page.show *MAIN\n"
         "obj.section 1\n"
         "obj.class %220, [2, 0, 0]\n"
         "obj.method @focus_end, [213, %220]\n"
         "obj.sendr 2, [113, %200]\n"
         "move %200, #FOC\n"
         "@focus_end:\nobj.return 0\n";
}

TEST_F(Objects, TabAndShiftTabThroughMembersAndWindows) {
  ASSERT_TRUE(start(prologue("", "") +
                    "obj.create [\".W1\", %220, 0, 0, 0]\n"  // 3, a ring owner in the DESKTOP's ring
                    "obj.send 3, [249, 1]\nobj.send 3, [279, 2]\n"
                    "obj.create [\".F1\", %220, 0, 0, 0]\nobj.send 4, [279, 3]\nobj.end\n"
                    "obj.create [\".F2\", %220, 0, 0, 0]\nobj.send 5, [279, 3]\nobj.end\n"
                    "obj.end\n"
                    "obj.create [\".W2\", %220, 0, 0, 0]\n"  // 6
                    "obj.send 6, [249, 1]\nobj.send 6, [279, 2]\n"
                    "obj.create [\".G1\", %220, 0, 0, 0]\nobj.send 7, [279, 6]\nobj.end\n"
                    "obj.end\n"
                    "obj.key 45, [113]\n"  // q ends the loop, from wherever the focus is
                    "obj.send 4, [117]\n"
                    "obj.run\n"
                    "obj.sendr 2, [113, %125]\n"
                    "stop\n"));
  ASSERT_TRUE(shows("Focus:    4"));
  // Tab: the next member, past the end of W1's open ring the next window, into its ring;
  // Shift+Tab back: the window, then the last member of the window before.
  const struct { const char* key; const char* focus; } steps[] = {
      {"\t", "Focus:    5"}, {"\t", "Focus:    6"}, {"\t", "Focus:    7"},
      {"\x1b[Z", "Focus:    6"}, {"\x1b[Z", "Focus:    5"}, {"\x1b[Z", "Focus:    4"},
  };
  for (auto s : steps) {
    pty.send(s.key);
    ASSERT_TRUE(shows(s.focus)) << s.focus;
  }
  pty.send("q");
  std::vector<int> w = finish();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 4);
}

// A method of class C for `message` whose body is `body`.
std::string method(int message, const std::string& body, const std::string& cls = "%220") {
  static int n = 0;
  std::string end = "@m" + std::to_string(++n);
  return "obj.method " + end + ", [" + std::to_string(message) + ", " + cls + "]\n" + body +
         end + ":\nobj.return 0\n";
}

// Object 3 of class C, with `bindings` while it is being defined, then activated.
std::string focus_object(const std::string& bindings = "") {
  return "obj.create [\".O\", %220, 0, 0, 0]\n" + bindings + "obj.end\nobj.send 3, [117]\n";
}

// F1 (47) and Shift+F4 (166) reach the focus object through 455; Shift+F4 prints the screen,
// Shift+F5 repaints it, Alt+F4 stops the run: the loop ends and nothing after it runs.
TEST_F(Objects, GlobalBindings) {
  ASSERT_TRUE(start(prologue("Help: ____", "window HLP num 0\n") +
                        method(47, "inc %213, 1000\nmove %213, #HLP\n") + focus_object() +
                        "move 5, %125\n"
                        "obj.run\n"
                        "move 7, %125\n"
                        "stop\n",
                    {"QXPRINTER=printed.txt"}));
  ASSERT_TRUE(shows("Focus:    3"));
  pty.send("\x1bOP");
  ASSERT_TRUE(shows("Help:    1"));
  pty.send("\x1b[1;2S");  // Shift+F4: the screen to the printer
  pty.settle(300);
  pty.send("\x1bOP");
  ASSERT_TRUE(shows("Help:    2"));
  EXPECT_NE(inst.files().read("printed.txt").find("Focus:    3 Help:    1"), std::string::npos)
      << inst.files().read("printed.txt");
  pty.send("\x1b[15;2~");  // Shift+F5: cleared and painted again
  pty.settle(300);
  EXPECT_EQ(pty.row_text(0), "Focus:    3 Help:    2");
  pty.send("\x1b[1;3S");  // Alt+F4
  std::vector<int> w = finish();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 5);
}

// A key bound on the DESKTOP to an object that is created later: the event loop resolves the
// reference first.
TEST_F(Objects, BindingToAnObjectCreatedLater) {
  ASSERT_TRUE(start(prologue("Late: ____", "window LATE num 0\n") +
                    "obj.key 600, [107, 4]\n"  // k: message 600 to object 4, not there yet
                    "obj.key 45, [113]\n" +
                    method(600, "inc %214, 1000\nmove %214, #LATE\n") +
                    "obj.create [\".A\", %220, 0, 0, 0]\nobj.end\n"
                    "obj.create [\".B\", %220, 0, 0, 0]\nobj.end\n"
                    "obj.send 3, [117]\n"
                    "obj.run\n"
                    "stop\n"));
  ASSERT_TRUE(shows("Focus:    3"));
  pty.send("k");
  ASSERT_TRUE(shows("Late:    1"));
  pty.send("k");
  ASSERT_TRUE(shows("Late:    2"));
  pty.send("q");
  finish();
}

// A dialog run by 1106 and ended by its own binding to 45; one that destroys itself first.
TEST_F(Objects, DialogsRunBy1106) {
  ASSERT_TRUE(start(prologue("Found: ____ Gone: ____ ?_", "window FND num 0\nwindow GONE num 0\nwindow Q text\n") +
                    "obj.create [\".D1\", %220, 0, 0, 0]\nobj.key 45, [101]\nobj.end\n"
                    "obj.create [\".D2\", %220, 0, 0, 0]\nobj.key 204, [122]\nobj.end\n"
                    "obj.activate 3, [0, %125]\n"
                    "obj.activate 4, [0, %126]\n"
                    "obj.find \"D2\", %215\n"
                    "obj.find \"D1\", %216\n"
                    "move %216, #FND\n"
                    "move %215, #GONE\n"
                    "window.enter #Q, -\n"
                    "stop\n"));
  ASSERT_TRUE(shows("Focus:    3"));
  pty.send("e");
  ASSERT_TRUE(shows("Focus:    4"));
  pty.send("z");
  ASSERT_TRUE(shows("Found:    3 Gone:    0"));  // D1 is still there, D2 is gone
  pty.send("\r");
  std::vector<int> w = finish();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 1);
}

// A click on an object's window reaches its method for a press (259); a second press soon
// after is a double press (256) and goes to the press target, the focus object. (The
// object's construction moves it, and so its page, to row 0, column 0.)
TEST_F(Objects, ClickAndDoubleClick) {
  ASSERT_TRUE(start(
      "program P\n"
      "page BTN origin 10 5\n|[_____]\nwindow B text\nendpage\n"
      "obj.section 1\n"
      "obj.class %220, [2, 0, 0]\n" +
      method(259, "inc %125, 1000\nmove slot.i(-2), %219\n") +
      method(256, "inc %126, 1000\n") +
      "obj.create [\".BUTTON\", %220, 1, 0, 0]\n"
      "obj.key 45, [113]\n"
      "obj.end\n"
      "obj.send 3, [117]\n"
      "obj.run\n"
      "stop\n"));
  ASSERT_TRUE(shows("[_____]"));
  pty.settle(200);
  auto click = [&](bool press) {
    pty.send(press ? "\x1b[<0;4;1M" : "\x1b[<0;4;1m");
    pty.settle(20, 60);
  };
  click(true);
  click(false);
  click(true);  // within the double-press interval
  click(false);
  pty.settle(400);
  click(true);  // long after: a single press again
  click(false);
  pty.send("q");
  std::vector<int> w = finish();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 2);
  EXPECT_EQ(w[2], 1);
}

// A once timer fires one time, a repeat timer keeps counting, on the page.
TEST_F(Objects, OnceAndRepeatTimers) {
  ASSERT_TRUE(start(prologue("Once: ____ Repeat: ____", "window ONC num 0\nwindow REP num 0\n") +
                    method(600, "inc %211, 1000\nmove %211, #REP\n") +
                    method(601, "inc %212, 1000\nmove %212, #ONC\n") +
                    focus_object("obj.key 45, [113]\n") +
                    "obj.timer %217, [2, 3, 600, 20]\n"
                    "obj.timer %218, [1, 3, 601, 10]\n"
                    "move %217, %125\nmove %218, %126\n"
                    "obj.run\n"
                    "stop\n"));
  ASSERT_TRUE(counts_to("Repeat:", 5));
  EXPECT_EQ(number_after("Once:"), 1);
  pty.send("q");
  std::vector<int> w = finish();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 1);  // the slot numbers: the first one, then the second
  EXPECT_EQ(w[2], 2);
}

// The object section must belong to format 31 and its second revision word to the second
// compatibility range: else error 4132, which ends the run.
TEST_F(Objects, ObjectSectionCheck) {
  struct Case { const char* header; bool ok; } cases[] = {
      {"", true}, {"versions 1 2 1\n", false}, {"vflag 30\n", false}};
  for (const Case& c : cases) {
    QxrunInstallation one;
    ASSERT_TRUE(one.add_program("P", std::string("program P\n") + c.header +
                                         "obj.section 1\n"
                                         "move 9, %125\n"
                                         "stop\n"));
    PROGRAM_RUN_T r = one.run({"P"});
    EXPECT_EQ(r.code, 223);
    std::vector<int> w = one.mailbox();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], c.ok ? 9 : 0) << c.header;
    EXPECT_EQ(plain_text(r.out).find("STATUS 4132") != std::string::npos, !c.ok)
        << c.header << plain_text(r.out);
  }
}

// Under the ANSI entry a revision-30 program gets arrows and function keys through the
// entry's key table.
TEST_F(Objects, ArrowsAndFunctionKeysUnderTheAnsiEntry) {
  std::string file = inst.files().read("termlist.cfg");
  file.replace(92, 864 - 92, file.substr(3 * 1024 + 92, 864 - 92));
  inst.files().write("termlist.cfg", file);
  ASSERT_TRUE(start(prologue("Key: ____", "window KEY num 0\n") +
                    method(55, "move slot.i(-2), #KEY\n") +
                    focus_object("obj.key 45, [113]\n") + "obj.run\nstop\n"));
  ASSERT_TRUE(shows("Focus:    3"));
  const struct { const char* keys; const char* shown; } cases[] = {
      {"\x1b[A", "Key:  272"}, {"\x1b[B", "Key:  273"}, {"\x1bOQ", "Key:  265"},
      {"\x1b[21~", "Key:  289"}, {"a", "Key:   97"},
  };
  for (auto c : cases) {
    pty.send(c.keys);
    ASSERT_TRUE(shows(c.shown)) << c.shown;
  }
  pty.send("q");
  finish();
}

// The processor seconds (user and system) a process has used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Idle in its event loop with a one-second repeat timer, a program uses next to no processor
// time while the timer's count goes on.
TEST_F(Objects, IdleWithATimerUsesNoProcessor) {
  ASSERT_TRUE(start(prologue("Count: ____", "window CNT num 0\n") +
                    method(600, "inc %210, 1000\nmove %210, #CNT\n") +
                    focus_object("obj.key 45, [113]\n") +
                    "obj.timer %217, [2, 3, 600, 100]\n"
                    "obj.run\n"
                    "stop\n"));
  ASSERT_TRUE(shows("Focus:    3"));
  double before = cpu_seconds(pty.pid());
  auto start_time = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start_time < std::chrono::seconds(10))
    pty.settle(100, 250);
  double used = cpu_seconds(pty.pid()) - before;
  int count = number_after("Count:");
  std::printf("idle 10 s with a 1-second timer: %.3f s of processor time, count %d\n", used, count);
  EXPECT_LT(used, 0.05);
  EXPECT_GE(count, 9);
  EXPECT_LE(count, 11);
  pty.send("q");
  finish();
}

}  // namespace
}  // namespace qx::test
