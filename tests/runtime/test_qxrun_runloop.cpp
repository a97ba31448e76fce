// The real qxrun running assembled programs: the run loop over the command line with its
// default program, CHAIN, fatal errors that end the run, and loader failures, seen through
// the output, the exit code and the mailbox (variables 125 and 126 at the end of the run).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runtime/support/qxinstall.h"
#include "tests/support/ptyharness.h"

namespace qx::test {
namespace {

// A program that counts its run in variable 125 and leaves its number in 126, then sets the
// exit value (0: the run goes on).
std::string counting_program(const std::string& name, int id, int exit_value) {
  // Revision 29 keeps the base screen driver, so that an error shown before stays on screen.
  return "program " + name + "\nrevision 29\n"
         "inc %125, 0\n"
         "move " + std::to_string(id) + ", %126\n"
         "move " + std::to_string(exit_value) + ", %127\n"
         "stop\n";
}

bool has(const PROGRAM_RUN_T& r, const std::string& text) {
  return plain_text(r.out).find(text) != std::string::npos;
}

TEST(QxrunRunLoop, DefaultProgram) {
  QxrunInstallation inst;
  // No argument, "-x", and a word at "." run the default program; a fresh mailbox's exit
  // value -1 ends the run after it.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"-x"}, {"."}}) {
    QxrunInstallation fresh;
    fresh.add_program("MENU", counting_program("MENU", 7, -1));
    PROGRAM_RUN_T r = fresh.run(args);
    EXPECT_EQ(r.code, 223);
    EXPECT_EQ(fresh.mailbox(), (std::vector<int>{fresh.mailbox()[0], 1, 7, -1, fresh.mailbox()[4]}));
  }
  // QXMENU names another default program; A and B run, then the default one.
  inst.add_program("A", counting_program("A", 1, 0));
  inst.add_program("B", "program B\ninc %125, 0\nmove %126, %125\nmove 2, %126\nmove 0, %127\nstop\n");
  inst.add_program("LAST", counting_program("LAST", 9, -1));
  PROGRAM_RUN_T r = inst.run({"A", "B"}, {"QXMENU=LAST"});
  EXPECT_EQ(r.code, 223);
  std::vector<int> w = inst.mailbox();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[1], 2);   // B copied A's number (1) and counted itself; LAST counted once more
  EXPECT_EQ(w[2], 9);
  EXPECT_EQ(w[3], -1);
}

// A missing program fails alone: its error is shown and the loop goes on by the exit value;
// a missing default program ends the run.
TEST(QxrunRunLoop, MissingPrograms) {
  QxrunInstallation inst;
  PROGRAM_RUN_T r = inst.run({"NOPE"});
  EXPECT_EQ(r.code, 223);
  EXPECT_TRUE(has(r, "Program file not found NOPE << STATUS 31 >>")) << plain_text(r.out);
  EXPECT_FALSE(has(r, "MENU"));  // the fresh mailbox's -1 ends the run after NOPE

  // With the exit value 0 the default program is tried next (its load clears the screen).
  inst.set_mailbox(0, 0, 0);
  r = inst.run({"NOPE"});
  EXPECT_EQ(r.code, 223);
  EXPECT_TRUE(has(r, "Program file not found MENU << STATUS 31 >>"));
  EXPECT_EQ(inst.mailbox()[3], -1);

  // A damaged default program with the exit value 0 ends the run instead of loading forever.
  inst.add_program("MENU", "program MENU\nmark 2\nstop\n", true);
  inst.set_mailbox(0, 0, 0);
  r = inst.run({});
  EXPECT_EQ(r.code, 223);
  EXPECT_TRUE(has(r, "<< STATUS 35 >>"));
  EXPECT_EQ(inst.mailbox()[3], -1);
}

// CHAIN replaces the command line: its first word runs next, the others after it while the
// exit value asks for more; the chain runs on even when the exit value is -1.
TEST(QxrunRunLoop, Chain) {
  QxrunInstallation inst;
  inst.add_program("A", "program A\ninc %125, 0\nchain \"B, C\", 0\ninc %125, 0\n");
  inst.add_program("B", counting_program("B", 2, 0));
  inst.add_program("C", counting_program("C", 3, -1));
  PROGRAM_RUN_T r = inst.run({"A", "NEVER"});
  EXPECT_EQ(r.code, 223);
  std::vector<int> w = inst.mailbox();
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(w[2], 3);
  EXPECT_FALSE(has(r, "NEVER"));
}

// Error 97 is fatal: shown, and the run ends although the program asked for more.
TEST(QxrunRunLoop, ReturnStackOverflowEndsTheRun) {
  QxrunInstallation inst;
  inst.add_program("DEEP", "program DEEP\nmove 0, %127\n@r:\ngosub @r\n");
  inst.add_program("B", counting_program("B", 2, -1));
  PROGRAM_RUN_T r = inst.run({"DEEP", "B"});
  EXPECT_EQ(r.code, 223);
  EXPECT_TRUE(has(r, "Too many nested subroutines << STATUS 97 >> #2")) << plain_text(r.out);
  EXPECT_EQ(inst.mailbox()[2], 0);  // B never ran
  EXPECT_EQ(inst.mailbox()[3], -1);
}

// Loader failures, each a program of its own that fails to load: the error shown by the end
// of the program and the run's exit code; the fatal ones end the run even when the exit value
// asks for more (B then never runs).
TEST(QxrunRunLoop, LoaderFailures) {
  std::string rows;
  for (int i = 0; i < 200; ++i) rows += "|" + std::string(200, 'x') + "\n";
  const struct { const char* what; std::string source; const char* shown; bool fatal; } cases[] = {
      {"format mark", "program P\nmark 7\nstop\n", "<< STATUS 35 >>", false},
      {"version outside QXCOMPAT", "program P\nversions 5 1 1\nstop\n", "<< STATUS 4131 >>", true},
      {"last instruction -1", "program P\nstop\npatchl 0x60 -1\n", "<< STATUS 35 >>", false},
      {"last instruction 65535", "program P\nstop\npatchl 0x60 65535\n", "<< STATUS 35 >>", false},
      {"negative page count", "program P\nstop\npatchl 0x70 -2\n", "<< STATUS 35 >>", false},
      {"data area past the file's end", "program P\nstop\npatchw 0xA2 0x7FFF\n", "<< STATUS 30 >>", false},
      // The page table follows the text's block: its first record's text block is patched.
      {"page text past the file's end", "program P\npage\n|abc\nendpage\nstop\npatchw 384 0x7FFF\n",
       "<< STATUS 30 >>", false},
      {"image buffer of 65536 (a 32-bit sum)",
       "program P\npage resident\n" + rows + "endpage\npage resident\n" + rows + "endpage\nstop\n",
       "<< STATUS 36 >>", false},
      {"a window run past its page text",
       // The window table lies at 512: window 1's length byte is patched to 9.
       "program P\npage resident\n|ab__\nwindow W text\nendpage\nstop\npatch 541 9\n",
       "<< STATUS 35 >>", false},
  };
  for (const auto& k : cases) {
    QxrunInstallation inst;
    inst.add_program("P", k.source, true);
    inst.add_program("B", counting_program("B", 2, -1));
    inst.set_mailbox(0, 0, 0);
    PROGRAM_RUN_T r = inst.run({"P", "B"});
    EXPECT_EQ(r.code, 223) << k.what;
    EXPECT_TRUE(has(r, k.shown)) << k.what << ": " << plain_text(r.out);
    EXPECT_EQ(inst.mailbox()[2], k.fatal ? 0 : 2) << k.what;
  }

  // Byte 0xFD other than 31: the version words are not checked.
  QxrunInstallation inst;
  inst.add_program("P", "program P\nversions 5 1 1\nvflag 0\nmove 4, %126\nstop\n");
  PROGRAM_RUN_T r = inst.run({"P"});
  EXPECT_EQ(r.code, 223);
  EXPECT_EQ(inst.mailbox()[2], 4);
  // QXCOMPAT's first range admits the version.
  inst.add_program("P", "program P\nversions 5 1 1\nmove 5, %126\nstop\n");
  r = inst.run({"P"}, {"QXCOMPAT=3 5"});
  EXPECT_EQ(inst.mailbox()[2], 5);
}

// A page that names a window past the window count stops the run with the fatal messages.
TEST(QxrunRunLoop, WindowsPastTheCount) {
  const struct { const char* source; const char* messages; } cases[] = {
      {"program P\npage resident\n|__ __\nwindow A text\nwindow B text\nendpage\nstop\n"
       "patchl 0x74 1\n",
       "Window res # error 2\nPage 1  from 1 to 2\n"},
      {"program P\npage disk\n|__ __\nwindow A text\nwindow B text\nendpage\nstop\n"
       "patchl 0x74 1\n",
       "Window disk # error 2\n"},
  };
  for (const auto& k : cases) {
    QxrunInstallation inst;
    inst.add_program("P", k.source, true);
    PROGRAM_RUN_T r = inst.run({"P"});
    EXPECT_EQ(r.code, 223);
    EXPECT_NE(r.out.find(k.messages), std::string::npos) << plain_text(r.out);
  }
}

// The demo installation in a terminal with a fresh mailbox: a missing program shows error 31
// with its name and ends the run with 223; the demo's own start program takes a name and ends
// alike.
TEST(QxrunRunLoop, DemoInATerminal) {
  std::string demo = std::string(std::getenv("QX_BUILD")) + "/qxdemo";
  for (const char* word : {"NOPE", ""}) {
    TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    PtyProgram p;
    std::vector<std::string> argv = {program_path("qxrun")};
    if (*word) argv.push_back(word);
    ASSERT_TRUE(p.start(argv, {"HOME=" + demo, "XDG_RUNTIME_DIR=" + runtime.path()}, demo));
    if (!*word) {
      // The greeting waits in its name window until Enter.
      EXPECT_TRUE(p.wait_for_text("Your name:")) << p.screen_text();
      p.send("Ann\r");
    }
    EXPECT_EQ(p.wait_exit(), 223) << word;
    if (*word) {
      EXPECT_NE(plain_text(p.output()).find("Program file not found NOPE << STATUS 31 >>"),
                std::string::npos);
    }
    struct termios now;
    ASSERT_TRUE(p.current_settings(&now));
    EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
  }
}

}  // namespace
}  // namespace qx::test
