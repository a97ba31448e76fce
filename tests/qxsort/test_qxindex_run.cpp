// The real qxindex beside a stand-in qxsort that writes its argument vector to a file: the
// command lines as a table, the file chooser's pages, the menu's options driven by keys, files
// that do not open, Esc and the end of input at every prompt, the look-up of QXSORT, and a run
// with the real qxsort on the demo installation.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/isam/support/isamfix.h"
#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string w; s >> w;) out.push_back(w);
  return out;
}

// An installation: the demo's terminal list and error texts; CUSTOMER (1, no batch index) and
// STOCK (5, batch index 3) made by qxdbtool with their .TAG files; OLDF (7) in the older header
// layout and WIDE (8: 60 fields, indexes 1, 15 and 16, no .TAG file) written from their
// header layouts; a filelist.cfg of 39 files with free and damaged entries. bin/ holds a copy
// of qxindex and the stand-in qxsort.
class IndexRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
      dir.write(f, slurp(demo_dir() + "/" + f));
    ASSERT_EQ(tool_run("create 1 '" + env("QX_SOURCE") + "/demo/database/CUSTOMER.DEF'"), 0);
    dir.write("STOCK.DEF", kStockDef);
    ASSERT_EQ(tool_run("create 5 STOCK.DEF"), 0);
    ASSERT_TRUE(dir.exists("STOCK.TAG"));

    FIX_HEADER_T old;
    old.layout = 0;
    old.fields = {FIX_FIELD_T{1, 4, 0}, FIX_FIELD_T{5, 8, 0}};
    old.record_length = 12;
    old.indexes = {{{1}, {}, false}, {{2}, {}, true}};
    dir.write("OLDF.DAT", fixture_data_file(old, {}));

    FIX_HEADER_T wide;
    for (int m = 1; m <= 60; ++m) wide.fields.push_back(FIX_FIELD_T{m, 1, 0});
    wide.record_length = 60;
    wide.indexes.resize(16);
    wide.indexes[0] = {{1}, {}, false};
    wide.indexes[14] = {{2, 3}, {}, true};
    wide.indexes[15] = {{4}, {}, true};
    dir.write("WIDE.DAT", fixture_data_file(wide, {}));

    std::vector<FIX_ENTRY_T> entries = {{1, "CUSTOMER", "Customers", "CUSTOMER"},
                                        {5, "STOCK", "Stock", "STOCK"},
                                        {6, "BAD\x01NAME", "Damaged", "BAD"},
                                        {7, "OLDF", "Old file", "OLDF"},
                                        {8, "WIDE", "Wide file", "WIDE"}};
    for (int n = 10; n <= 44; ++n) entries.push_back({n, "F" + std::to_string(n), "F" + std::to_string(n), "F"});
    dir.write("filelist.cfg", fixture_filelist(entries, 50));

    ASSERT_EQ(mkdir(dir.file("bin").c_str(), 0755), 0);
    install("bin/qxindex", slurp(program_path("qxindex")));
    install("bin/qxsort", "#!/bin/sh\nprintf '%s\\n' \"$@\" > QXSORT.ARGS\n");
    // Never the current directory's.
    install("qxsort", "#!/bin/sh\necho planted > QXSORT.ARGS\n");
  }
  void install(const std::string& name, const std::string& bytes) {
    dir.write(name, bytes);
    chmod(dir.file(name).c_str(), 0755);
  }
  int tool_run(const std::string& args) { return run_tool(dir.path(), args); }
  std::vector<std::string> environment() const {
    return {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"};
  }
  std::string qxindex() const { return dir.file("bin/qxindex"); }
  // Runs qxindex without a terminal, `input` its keys.
  PROGRAM_RUN_T run(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& program = "") {
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = environment();
    o.input = input;
    o.timeout_ms = 20000;
    std::vector<std::string> argv{program.empty() ? qxindex() : program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir.path(), o);
  }
  bool start(PtyProgram& p, const std::vector<std::string>& args) {
    std::vector<std::string> argv{qxindex()};
    argv.insert(argv.end(), args.begin(), args.end());
    return p.start(argv, environment(), dir.path());
  }
  // The argument vector the stand-in received (and forgets it); "none" when it did not run.
  std::vector<std::string> sort_args() {
    if (!dir.exists("QXSORT.ARGS")) return {"none"};
    std::vector<std::string> args = lines_of(dir.read("QXSORT.ARGS"));
    std::remove(dir.file("QXSORT.ARGS").c_str());
    return args;
  }
  // At the chooser: file 5, whose menu names STOCK, and option 1, which QXSORT gets as "5".
  void choose_stock(PtyProgram& p) {
    p.send("5\r");
    ASSERT_TRUE(p.wait_for_text("PLEASE ENTER OPTION REQUIRED:")) << p.screen_text();
    EXPECT_EQ(p.row_text(2), std::string(37, ' ') + "STOCK");
    p.send("1\r");
    ends_cleanly(p);
    EXPECT_EQ(sort_args(), std::vector<std::string>{"5"});
  }
  // The program ended with 0 and gave the terminal back as it found it.
  void ends_cleanly(PtyProgram& p) {
    EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
    struct termios now;
    ASSERT_TRUE(p.current_settings(&now));
    EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
  }
  TempDir dir, runtime;
};

const std::vector<std::string> kNone = {"none"};

struct LineCase {
  const char* line;
  std::vector<std::string> args;  // what QXSORT got ("none": not run)
  const char* text;               // written on the screen, or null
};

// Command lines that start QXSORT at once (or run nothing): the argument vector it receives.
TEST_F(IndexRun, CommandLines) {
  const std::string zeros(100, '0');
  const LineCase cases[] = {
      {"5", {"5"}, nullptr},
      {"5 3", {"5", "-i", "3"}, nullptr},
      {"8 15 2 7", {"8", "-m", "15", "2", "7", "-o"}, nullptr},
      {"8 15 2 7 BATCH", {"8", "-m", "15", "2", "7"}, nullptr},
      {"5 batch", {"5", "-i", "3"}, nullptr},
      {"1 BATCH", kNone, nullptr},  // no batch index: nothing is run
      {"ALL", {"-a"}, nullptr},
      {"all batch", {"-ab"}, nullptr},
      {"5 VORN MYPROG X", {"5", "-e", "MYPROG", "X"}, nullptr},
      {"5 15 DELETE", {"5", "-k", "15"}, nullptr},
      {"5 noisy .BAD quiet", {"5"}, nullptr},
      {"5 15 2 99", kNone, "Invalid field(s) specified on command line"},
      {"5 15 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1 2", kNone, "Too many fields specified on command line"},
      {"5 15 1 2 3 1 2 3 1 2 3 1 2 3 1 2 3 1", {"5", "-m", "15", "1", "2", "3", "1", "2", "3", "1", "2", "3",
                                                 "1", "2", "3", "1", "2", "3", "1", "-o"}, nullptr},
      {nullptr, {"5", "-m", "3", std::string(80, '0'), "-o"}, nullptr},  // a word cut at 80
  };
  for (const LineCase& c : cases) {
    std::string line = c.line ? c.line : "5 3 " + zeros;
    PROGRAM_RUN_T r = run(words_of(line));
    EXPECT_EQ(r.code, 0) << line << r.err;
    EXPECT_EQ(sort_args(), c.args) << line;
    if (c.text) {
      EXPECT_NE(r.out.find(c.text), std::string::npos) << line;
    }
  }
}

// The chooser: 32 files a page in two columns, free and damaged entries left out, Enter for
// the next page, the wrap to entry 1 after the last; then the menu of the chosen file.
TEST_F(IndexRun, ChooserPagesAndWrap) {
  PtyProgram p;
  ASSERT_TRUE(start(p, {}));
  ASSERT_TRUE(p.wait_for_text("ENTER FILE NUMBER, OR RETURN FOR MORE FILES:")) << p.screen_text();
  EXPECT_EQ(p.row_text(0), std::string(18, ' ') + "TESSARIN 3.01b            RE-INDEX UTILITY");
  EXPECT_EQ(p.row_text(2), " FILE   FILE" + std::string(29, ' ') + " FILE   FILE");
  EXPECT_EQ(p.row_text(3), "NUMBER  NAME" + std::string(29, ' ') + "NUMBER  NAME");
  EXPECT_EQ(p.row_text(4), "------ ------" + std::string(28, ' ') + "------ ------");
  EXPECT_EQ(p.row_text(5), "  1    Customers" + std::string(25, ' ') + " 22    F22");
  EXPECT_EQ(p.row_text(6), "  5    Stock" + std::string(29, ' ') + " 23    F23");
  EXPECT_EQ(p.row_text(7), "  7    Old file" + std::string(26, ' ') + " 24    F24");
  EXPECT_EQ(p.row_text(20), " 21    F21" + std::string(31, ' ') + " 37    F37");
  EXPECT_EQ(p.screen_text().find("Damaged"), std::string::npos);
  p.send("\r");
  ASSERT_TRUE(p.wait_for_text(" 38    F38"));
  EXPECT_EQ(p.row_text(2), " FILE   FILE");  // one column on a page of 7 files
  EXPECT_EQ(p.row_text(11), " 44    F44");
  EXPECT_EQ(p.row_text(12), "");
  p.send("\r");
  ASSERT_TRUE(p.wait_for_text("  1    Customers"));
  choose_stock(p);
}

struct MenuCase {
  std::vector<std::string> args;
  std::vector<std::string> keys;  // each sent after the screen settled
  std::vector<std::string> sorted;
};

// The menu's options driven by keys, with what QXSORT receives.
TEST_F(IndexRun, MenuOptions) {
  const std::string F7 = "\x1b[18~", F8 = "\x1b[19~";
  std::vector<std::string> sixteen_keys{"4\r"};
  std::vector<std::string> sixteen{"8", "-m", "15"};
  for (int m = 1; m <= 16; ++m) {
    sixteen_keys.push_back(std::to_string(m) + "\r");
    sixteen.push_back(std::to_string(m));
  }
  const MenuCase cases[] = {
      {{"5", "MENU"}, {"1\r"}, {"5"}},
      {{"5", "MENU"}, {"2\r"}, {"5", "-i", "3"}},
      {{"1", "MENU"}, {"2\r"}, kNone},  // no batch index
      {{"8", "MENU"}, {"3\r", "16\r", "2\r", "15\r"}, {"8", "-i", "15"}},  // 16 listed, not taken
      {{"8", "MENU"}, {"4\r", F8, F8, F7, "61\r", "-1\r", "2\r", "3\r", "\r", "y"}, {"8", "-m", "15", "2", "3", "0"}},
      {{"8", "MENU"}, {"4\r", "2\r", "3\r", "\r", "\r"}, {"8", "-m", "15", "2", "3", "0"}},
      {{"8", "MENU"}, {"4\r", "2\r", "3\r", "\r", "n"}, {"8", "-m", "15", "2", "3"}},
      {{"8", "MENU"}, {"4\r", "0\r", "60\r", "\r"}, {"8", "-m", "15", "0", "60"}},
      {{"8", "MENU"}, sixteen_keys, sixteen},
      {{"8", "MENU"}, {"5\r", "y"}, {"8", "-k", "15"}},
      {{"8", "MENU"}, {"5\r", "\r"}, kNone},  // the default is no
      {{"5", "MENU"}, {"5\r"}, kNone},        // no index 15: the program ends
      {{"7", "MENU"}, {"4\r", "1\r"}, {"7"}},  // options 4 and 5 are not offered
      {{"5", "20"}, {"x", "1\r"}, {"5"}},       // a bad index number switches to the menu
  };
  for (const MenuCase& c : cases) {
    PtyProgram p;
    ASSERT_TRUE(start(p, c.args));
    for (const std::string& k : c.keys) {
      ASSERT_TRUE(p.settle()) << p.screen_text();
      p.send(k);
    }
    ends_cleanly(p);
    EXPECT_EQ(sort_args(), c.sorted) << c.args[0] << " " << c.keys[0] << " (" << c.keys.size() << " keys)";
  }
}

// What the menu and its options show.
TEST_F(IndexRun, MenuScreens) {
  // The menu of the file the arguments name, then `option` and the screen it leads to.
  auto open = [&](PtyProgram& p, const char* file, const char* option, const char* screen) {
    ASSERT_TRUE(start(p, {file, "MENU"}));
    ASSERT_TRUE(p.wait_for_text("PLEASE ENTER OPTION REQUIRED:")) << p.screen_text();
    if (!option) return;
    p.send(option);
    ASSERT_TRUE(p.wait_for_text(screen)) << p.screen_text();
  };
  auto leave = [&](PtyProgram& p) {
    p.send("\x1b");
    ends_cleanly(p);
  };
  const std::string options(18, ' ');
  PtyProgram menu;
  open(menu, "5", nullptr, nullptr);
  EXPECT_EQ(menu.row_text(0), std::string(32, ' ') + "TESSARIN 3.01b");
  EXPECT_EQ(menu.row_text(1), std::string(32, ' ') + "REINDEX UTILITY");
  EXPECT_EQ(menu.row_text(5), options + "1.... RE-CREATE ALL INDEXES AND CHECK DATA FILE");
  EXPECT_EQ(menu.row_text(11), options + "4.... DEFINE & CREATE \"AD HOC\" INDEX");
  EXPECT_EQ(menu.row_text(13), options + "5.... DELETE \"AD HOC\" INDEX");
  leave(menu);

  PtyProgram old;
  open(old, "7", nullptr, nullptr);
  EXPECT_EQ(old.row_text(11), options + "OPTIONS 4 & 5 NOT AVAILABLE FOR 2.3 FILES");
  leave(old);

  // Option 3: the defined indexes with their segments' names, 16 among them.
  PtyProgram one;
  open(one, "8", "3\r", "ENTER INDEX NUMBER TO CREATE:");
  EXPECT_EQ(one.row_text(0), std::string(30, ' ') + "RE-CREATE ONE INDEX");
  EXPECT_EQ(one.row_text(2), "INDEX                FIELD NAMES");
  EXPECT_EQ(one.row_text(3), "NUMBER");
  EXPECT_EQ(one.row_text(5), " 1 -->    <FIELD 1>");
  EXPECT_EQ(one.row_text(6), "15 -->    <FIELD 2>   <FIELD 3>");
  EXPECT_EQ(one.row_text(7), "16 -->    <FIELD 4>");
  EXPECT_EQ(one.row_text(8), "ENTER INDEX NUMBER TO CREATE:");
  leave(one);

  // A segment whose name would pass the last column goes on a new line at column 10.
  dir.write("STOCK.TAG", "CODE\r\n" + std::string(60, 'N') + "\r\nGRP\r\n");
  PtyProgram wrap;
  open(wrap, "5", "3\r", "ENTER INDEX NUMBER TO CREATE:");
  EXPECT_EQ(wrap.row_text(5), " 1 -->    <CODE>");
  EXPECT_EQ(wrap.row_text(6), " 2 -->    <" + std::string(60, 'N') + ">");
  EXPECT_EQ(wrap.row_text(7), std::string(10, ' ') + "<RECORD NUMBER>");
  EXPECT_EQ(wrap.row_text(8), " 3 -->    <GRP>");
  leave(wrap);

  // Option 4: the field pages (the first leaves row 0 column 0 empty, the last lists the
  // file's last field) and the invalid field's line.
  PtyProgram fields;
  open(fields, "8", "4\r", "ENTER FIELD NUMBER TO INDEX: [   ]");
  EXPECT_EQ(fields.row_text(0), std::string(26, ' ') + "  0: RECORD NUMBER" + std::string(8, ' ') + "  1: FIELD 1");
  EXPECT_EQ(fields.row_text(17), " 50: FIELD 50              51: FIELD 51              52: FIELD 52");
  fields.send("\x1b[19~");
  ASSERT_TRUE(fields.wait_for_text(" 60: FIELD 60"));
  EXPECT_EQ(fields.row_text(0), " 53: FIELD 53              54: FIELD 54              55: FIELD 55");
  EXPECT_EQ(fields.row_text(2), " 59: FIELD 59              60: FIELD 60");
  fields.send("61\r");
  ASSERT_TRUE(fields.wait_for_text("INVALID FIELD NUMBER"));
  EXPECT_EQ(fields.row_text(23).substr(55), "INVALID FIELD NUMBER");
  leave(fields);
  EXPECT_EQ(sort_args(), kNone);
}

// A file that does not open: its error, then the chooser; the words 0, 256, 65541 and -5 are
// no file numbers (65541 would otherwise open file 5, -5 whatever the key buffer holds).
TEST_F(IndexRun, FilesThatDoNotOpen) {
  PtyProgram p;
  ASSERT_TRUE(start(p, {"9"}));
  ASSERT_TRUE(p.wait_for_text("STATUS 75")) << p.screen_text();
  ASSERT_TRUE(p.wait_for_text("ENTER FILE NUMBER")) << p.screen_text();
  choose_stock(p);

  for (const char* word : {"0", "256", "65541", "-5", "6"}) {
    PtyProgram q;
    ASSERT_TRUE(start(q, {word, "MENU"}));
    ASSERT_TRUE(q.wait_for_text("STATUS 75")) << word << "\n" << q.screen_text();
    ASSERT_TRUE(q.wait_for_text("ENTER FILE NUMBER")) << word;
    EXPECT_EQ(q.screen_text().find("REINDEX UTILITY"), std::string::npos) << word;
    q.send("\x1b");
    ends_cleanly(q);
    EXPECT_EQ(sort_args(), kNone) << word;
  }
}

// Esc at every prompt ends the program with nothing run; so does the end of the terminal's
// input, also while a key or a yes or no is awaited.
TEST_F(IndexRun, EscAndEndOfInput) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> keys;  // before the Esc
  } prompts[] = {
      {{}, {}}, {{"5", "MENU"}, {}}, {{"8", "MENU"}, {"3\r"}}, {{"8", "MENU"}, {"4\r"}},
      {{"8", "MENU"}, {"4\r", "\x1b[19~"}},
  };
  for (const auto& c : prompts) {
    PtyProgram p;
    ASSERT_TRUE(start(p, c.args));
    for (const std::string& k : c.keys) {
      ASSERT_TRUE(p.settle());
      p.send(k);
    }
    ASSERT_TRUE(p.settle());
    p.send("\x1b");
    ends_cleanly(p);
    EXPECT_EQ(sort_args(), kNone);
  }
  const struct {
    std::vector<std::string> args;
    const char* input;
  } ends[] = {
      {{}, ""},                         // the chooser
      {{"5", "MENU"}, ""},              // the menu
      {{"5", "MENU"}, "7\r"},           // ... after an option it does not offer
      {{"8", "MENU"}, "3\r16\r"},       // the index number
      {{"8", "MENU"}, "4\r2\r"},        // the field number
      {{"8", "MENU"}, "4\r2\r\r"},      // the duplicates question
      {{"8", "MENU"}, "5\r"},           // the deletion's question
      {{"5", "20"}, ""},                // press any key
      {{"5", "15", "2", "99"}, ""},     // ... after the field check
  };
  for (const auto& c : ends) {
    PROGRAM_RUN_T r = run(c.args, c.input);
    EXPECT_EQ(r.code, 0) << c.input << r.err;
    EXPECT_EQ(sort_args(), kNone) << c.input;
  }
}

// QXSORT is looked up beside qxindex, then along PATH, never in the current directory: a copy
// without one beside it says so and runs the planted one neither.
TEST_F(IndexRun, QxsortNotFound) {
  ASSERT_EQ(mkdir(dir.file("lonely").c_str(), 0755), 0);
  install("lonely/qxindex", slurp(program_path("qxindex")));
  PROGRAM_RUN_T r = run({"5"}, "", dir.file("lonely/qxindex"));
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("QXSORT was not found"), std::string::npos) << r.out;
  EXPECT_EQ(sort_args(), kNone);

  PtyProgram p;
  ASSERT_TRUE(p.start({dir.file("lonely/qxindex"), "5"}, environment(), dir.path()));
  ends_cleanly(p);
  // The line stays readable after the end, on the normal screen.
  EXPECT_NE(p.screen_text().find("QXSORT was not found"), std::string::npos) << p.screen_text();
  EXPECT_EQ(sort_args(), kNone);
}

// The demo installation with the real qxsort beside qxindex: option 1 rebuilds CUSTOMER, ALL
// rebuilds every file, and the verifier passes each; "1 20" shows the index error, then the
// menu for CUSTOMER.
TEST(IndexDemo, RebuildsThroughTheRealQxsort) {
  TempDir d, runtime;
  for (const auto& e : std::filesystem::directory_iterator(demo_dir()))
    if (e.is_regular_file()) d.write(e.path().filename().string(), slurp(e.path().string()));
  const std::vector<std::string> environment = {"HOME=" + d.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                                "PATH=/usr/bin:/bin"};
  auto verify = [&](int n) {
    std::string cmd = "cd '" + d.path() + "' && '" + tool() + "' verify " + std::to_string(n) + " >/dev/null";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::remove(d.file("CUSTOMER.K2").c_str());  // the rebuild makes it again

  PtyProgram p;
  ASSERT_TRUE(p.start({program_path("qxindex")}, environment, d.path()));
  ASSERT_TRUE(p.wait_for_text("ENTER FILE NUMBER")) << p.screen_text();
  p.send("1\r");
  ASSERT_TRUE(p.wait_for_text("PLEASE ENTER OPTION REQUIRED:")) << p.screen_text();
  EXPECT_EQ(p.row_text(2), std::string(35, ' ') + "CUSTOMER");
  p.send("1\r");
  EXPECT_EQ(p.wait_exit(60000), 0) << p.screen_text();
  EXPECT_TRUE(d.exists("CUSTOMER.K2"));
  EXPECT_EQ(verify(1), 0);
  EXPECT_EQ(lines_of(d.read("QXSORT.LOG")).back().rfind("ENDSORTLOG", 0), 0u);

  RUN_OPTIONS_T o;
  o.replace_environment = true;
  o.environment = environment;
  o.timeout_ms = 60000;
  EXPECT_EQ(run_program({program_path("qxindex"), "ALL"}, d.path(), o).code, 0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(verify(n), 0) << n;
  EXPECT_EQ(lines_of(d.read("QXSORT.LOG")).back().rfind("ENDSORTLOG", 0), 0u);

  PtyProgram q;
  ASSERT_TRUE(q.start({program_path("qxindex"), "1", "20"}, environment, d.path()));
  ASSERT_TRUE(q.wait_for_text("Invalid index specified on command line")) << q.screen_text();
  ASSERT_TRUE(q.wait_for_text("PLEASE PRESS ANY KEY TO CONTINUE:"));
  q.send("x");
  ASSERT_TRUE(q.wait_for_text("REINDEX UTILITY")) << q.screen_text();
  EXPECT_NE(q.screen_text().find("CUSTOMER"), std::string::npos);
  q.send("\x1b");
  EXPECT_EQ(q.wait_exit(), 0);
}

}  // namespace
}  // namespace qx::test
