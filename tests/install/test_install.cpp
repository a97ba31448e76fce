// The installed system: this build installed with `cmake --install` into a temporary DESTDIR,
// the tree that makes, and the installed programs started from it with an environment that
// names nothing but the installed tree and the test's own directories: each program's first
// answer, the demo installation, and a new installation made the way the README shows.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

const std::string kPrefix = "/usr";

std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

std::string read_file(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// The programs that the build declares as installed.
std::set<std::string> declared_programs() {
  std::set<std::string> names;
  std::string list = QX_PROGRAMS;
  for (size_t at = 0; at <= list.size();) {
    size_t comma = std::min(list.find(',', at), list.size());
    if (comma > at) names.insert(list.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

class Installed : public ::testing::Test {
 protected:
  // One installation for every test of the suite.
  static void SetUpTestSuite() {
    root_ = new TempDir;
    RUN_OPTIONS_T o;
    o.environment = {"DESTDIR=" + root_->path()};
    o.merge_error = true;
    o.timeout_ms = 120000;
    PROGRAM_RUN_T r = run_program(
        {QX_CMAKE_COMMAND, "--install", std::getenv("QX_BUILD"), "--prefix", kPrefix}, "", o);
    install_code_ = r.code;
    install_log_ = new std::string(r.out);
  }
  static void TearDownTestSuite() {
    delete root_;
    delete install_log_;
  }
  void SetUp() override {
    ASSERT_EQ(install_code_, 0) << *install_log_;
    chmod(runtime_.path().c_str(), 0700);
  }

  static std::string prefix() { return root_->path() + kPrefix; }
  static std::string bin() { return prefix() + "/bin"; }
  static std::string share() { return prefix() + "/share/qx"; }
  static std::string demo() { return share() + "/demo"; }

  // An installed program's environment: the installed programs first on PATH, a home and a
  // runtime directory of the test's own, and the search list.
  std::vector<std::string> environment(const std::string& qxpath) const {
    return {"HOME=" + home_.path(), "XDG_RUNTIME_DIR=" + runtime_.path(),
            "PATH=" + bin() + ":/usr/bin:/bin", "QXPATH=" + qxpath};
  }

  static TempDir* root_;
  static int install_code_;
  static std::string* install_log_;
  TempDir home_, runtime_;
};

TempDir* Installed::root_ = nullptr;
int Installed::install_code_ = -1;
std::string* Installed::install_log_ = nullptr;

// Exactly the programs (and beside them the graphics kernels, which QXRUN loads only from its
// own directory), the shared files and the demo installation; no developer tool.
TEST_F(Installed, TheTreeHoldsExactlyWhatIsListed) {
  EXPECT_EQ(listing(root_->path()), std::set<std::string>({"usr"}));
  EXPECT_EQ(listing(prefix()), std::set<std::string>({"bin", "share"}));
  EXPECT_EQ(listing(prefix() + "/share"), std::set<std::string>({"qx"}));

  std::set<std::string> programs = declared_programs();
  for (const char* name : {"qxrun", "qxsort", "qxindex", "qxmaint", "qxsetup", "qxovl", "dialconv", "zepinstl", "zepprdvr",
                           "zepkey", "zepcolor"})
    EXPECT_EQ(programs.count(name), 1u) << name;
  std::set<std::string> in_bin = programs;
  in_bin.insert({"graphics.krn", "gkxbcpl.krn"});
  EXPECT_EQ(listing(bin()), in_bin);
  for (const std::string& name : programs) {
    struct stat st;
    ASSERT_EQ(stat((bin() + "/" + name).c_str(), &st), 0) << name;
    EXPECT_NE(st.st_mode & 0111, 0u) << name;
  }
  for (const char* kernel : {"graphics.krn", "gkxbcpl.krn"})
    EXPECT_EQ(read_file(bin() + "/" + kernel).substr(0, 2), "GK") << kernel;

  EXPECT_EQ(listing(share()),
            std::set<std::string>({"demo", "termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT",
                                   "QXERR002.DAT", "QXVGA.DSP", "QXLP.PRD", "QXSORT.VRX",
                                   "qxmaint.VRX"}));
  std::set<std::string> demo_files = {"filelist.cfg", "MENU.VRX", "UIDEMO.VRX", "CUSTFORM.VRX",
                                      "GRAPHICS.VRX", "DSDEMO.VRX"};
  const struct { const char* root; int indexes; } files[] = {
      {"CUSTOMER", 3}, {"ORDERS", 3}, {"ORDLINE", 1}};
  for (const auto& f : files) {
    for (const char* ext : {"DAT", "HDR", "FD", "TAG"})
      demo_files.insert(std::string(f.root) + "." + ext);
    for (int k = 1; k <= f.indexes; ++k)
      demo_files.insert(std::string(f.root) + ".K" + std::to_string(k));
  }
  // The help database: its four files with their indexes (no filelist entry, .TAG or .FD).
  const struct { const char* root; int indexes; } help[] = {
      {"helpctx", 1}, {"helpgrp", 1}, {"helpxrf", 2}, {"helpsbj", 1}};
  for (const auto& f : help) {
    for (const char* ext : {"DAT", "HDR"}) demo_files.insert(std::string(f.root) + "." + ext);
    for (int k = 1; k <= f.indexes; ++k) demo_files.insert(std::string(f.root) + ".K" + std::to_string(k));
  }
  EXPECT_EQ(listing(demo()), demo_files);

  // The installed database is whole: every index agrees with its records.
  RUN_OPTIONS_T o;
  o.replace_environment = true;
  o.environment = environment(demo());
  o.merge_error = true;
  for (int n = 1; n <= 3; ++n) {
    PROGRAM_RUN_T r = run_program(
        {std::string(std::getenv("QX_TOOLS")) + "/qxdbtool", "verify", std::to_string(n)},
        demo(), o);
    EXPECT_EQ(r.code, 0) << "file " << n << ": " << r.out;
  }
}

// Every installed program starts from the tree and gives its first answer: in an empty
// directory that is also the whole search list, with nothing on standard input but a key.
TEST_F(Installed, EveryProgramStartsFromTheTree) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* input;
    int code;
    const char* shown;
  } rows[] = {
      {"qxrun", {}, "", 223, "--CAN'T FIND TERMLIST.CFG!--"},
      {"qxsort", {"-c", "-q", "1"}, "", 223, "--CAN'T FIND TERMLIST.CFG!--"},
      {"qxindex", {"1"}, "", 223, "--CAN'T FIND TERMLIST.CFG!--"},
      {"qxmaint", {"-x"}, "", 0, "\nError: Incorrect command line option: -x \n"},
      {"qxsetup", {}, "x", 0, "TERMLIST.CFG not found, cannot continue."},
      {"qxovl", {"20", "missing"}, "", 1, "Can't open file missing\n"},
      {"dialconv", {"/HELP"}, "", 0,
       "Usage: DIALCONV <source [/type]> <destination [/type]> [/OPTIONS]\n"},
      {"zepinstl", {"missing"}, "", 1, "cannot be opened"},
      {"zepprdvr", {}, "", 1, "Enter the command line as:  ZEPPRDVR ZEPPRINT.OVR\r\n"},
      {"zepkey", {"NONE.COM"}, "", 1, "Can't find NONE.COM.\r\n"},
      {"zepcolor", {"NONE.COM"}, "", 1, "Can't find NONE.COM.\r\n"},
  };
  std::set<std::string> unchecked = declared_programs();
  for (const auto& row : rows) {
    unchecked.erase(row.program);
    TempDir work;
    RUN_OPTIONS_T o;
    o.replace_environment = true;
    o.environment = environment(work.path());
    o.input = row.input;
    o.merge_error = true;
    o.timeout_ms = 30000;
    std::vector<std::string> argv = {bin() + "/" + row.program};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    PROGRAM_RUN_T r = run_program(argv, work.path(), o);
    EXPECT_EQ(r.code, row.code) << row.program << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, row.shown)) << row.program << "\n" << r.out;
  }
  for (const std::string& name : unchecked)
    ADD_FAILURE() << name << " is installed, but no row above says how it starts and ends";
}

// The installed QXRUN on the installed demo, with QXPATH as the README sets it: it finds the
// terminal list, the error texts and the drivers in share/qx, the file list and MENU in the
// demo, and runs MENU. While the page and window commands do nothing MENU stops at once; once
// they draw, its greeting waits for a name, and Enter ends it the same way.
TEST_F(Installed, QxrunRunsTheInstalledDemo) {
  PtyProgram p;
  ASSERT_TRUE(p.start({bin() + "/qxrun"}, environment(demo() + ";" + share()), demo()));
  p.settle(500, 15000);
  if (p.wait_exit(0) == -1) {
    EXPECT_TRUE(p.wait_for_text("Hello, and welcome to the demo installation."))
        << p.screen_text();
    p.send("Visitor\r");
  }
  EXPECT_EQ(p.wait_exit(), 223) << p.screen_text();
  EXPECT_FALSE(contains(p.output(), "Program file not found")) << p.screen_text();
  EXPECT_FALSE(contains(p.output(), "STATUS")) << p.screen_text();
  EXPECT_FALSE(contains(p.output(), "CAN'T FIND")) << p.screen_text();
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
}

// A new installation as the README makes one: an empty directory with its own copy of the
// terminal list, QXSETUP choosing the terminal (here ANSI/xterm, entry 2) and saving, which
// writes that copy's record 0 and makes the installation's filelist.cfg; the shared list stays
// as it was. QXRUN then starts there and reports the missing MENU with the installed error text.
TEST_F(Installed, ANewInstallation) {
  TempDir books;
  const std::string shared_termlist = read_file(share() + "/termlist.cfg");
  ASSERT_FALSE(shared_termlist.empty());
  books.write("termlist.cfg", shared_termlist);
  const std::string qxpath = books.path() + ";" + share();

  {
    PtyProgram setup;
    ASSERT_TRUE(setup.start({bin() + "/qxsetup"}, environment(qxpath), books.path()));
    ASSERT_TRUE(setup.wait_for_text("Select choice:")) << setup.screen_text();
    for (char k : std::string("2\r6\r")) {
      setup.send(std::string(1, k));
      setup.settle(20, 200);
    }
    EXPECT_EQ(setup.wait_exit(), 0) << setup.screen_text();
  }
  EXPECT_EQ(read_file(share() + "/termlist.cfg"), shared_termlist);
  const std::string own = books.read("termlist.cfg");
  ASSERT_EQ(own.size(), shared_termlist.size());
  // Record 0 takes the chosen entry's codes (entry n is the record at 1024 * (n + 1)).
  EXPECT_EQ(own.substr(108, 864 - 108), shared_termlist.substr(3 * 1024 + 108, 864 - 108));
  EXPECT_NE(own.substr(108, 864 - 108), shared_termlist.substr(108, 864 - 108));
  std::set<std::string> made = listing(books.path());
  ASSERT_EQ(made, std::set<std::string>({"termlist.cfg", "FILELIST.CFG"}));
  EXPECT_EQ(books.read("FILELIST.CFG").substr(0, 13), std::string("filelist.cfg\0", 13));

  PtyProgram run;
  ASSERT_TRUE(run.start({bin() + "/qxrun"}, environment(qxpath), books.path()));
  EXPECT_EQ(run.wait_exit(), 223) << run.screen_text();
  EXPECT_TRUE(contains(run.screen_text(), "Program file not found MENU << STATUS 31 >>"))
      << run.screen_text();
}

}  // namespace
}  // namespace qx::test
