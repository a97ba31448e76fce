// Support of the runs of the real qxmaint in a terminal: an installation directory with the
// demo's terminal list and error texts, the keys that drive the program, the records as
// qxdbtool dumps them, and the older-layout data file that the conversions start from.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/isam/support/isamfix.h"
#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {

inline constexpr char KEY_F10[] = "\x1b[21~", KEY_ESC[] = "\x1b", KEY_DOWN[] = "\x1b[B", KEY_RIGHT[] = "\x1b[C",
                      KEY_UP[] = "\x1b[A", KEY_ENTER[] = "\r", KEY_TAB[] = "\t", KEY_BACKTAB[] = "\x1b[Z",
                      KEY_DEL[] = "\x1b[3~", KEY_ALT_F4[] = "\x1b[1;3S";

// A data file `root`.DAT in the older header layout (2 header blocks, no check words): records
// 1..count of 20 bytes ("K<r> name <r>", blank-padded; fields of 8 and 12 bytes), slot 3
// deleted and the head of the deleted chain.
inline std::string old_layout_file(const std::string& root, int count) {
  FIX_HEADER_T h;
  h.layout = 0;
  h.checksums = false;
  h.header_blocks = 2;
  h.logical = root;
  h.fields = {{1, 8, 0}, {9, 12, 0}};
  h.record_length = 20;
  h.highest = uint32_t(count);
  h.in_use = uint32_t(count - 1);
  h.deleted_head = 3;
  std::vector<std::string> recs;
  for (int r = 1; r <= count; ++r) {
    std::string rec = r == 3 ? std::string(20, '\0') : "K" + std::to_string(r) + " name " + std::to_string(r);
    rec.resize(20, ' ');
    recs.push_back(rec);
  }
  return fixture_data_file(h, recs);
}

// The real qxmaint over an installation in `dir`, driven by keys in `p`.
class MaintRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
      dir.write(f, slurp(demo_dir() + "/" + f));
  }
  int tool_run(const std::string& args) { return run_tool(dir.path(), args); }
  // Starts qxmaint in `dir` with the settings of `more` added to its environment or put in
  // place of the same-named ones; its main window shown.
  void start(const std::vector<std::string>& more = {}) {
    std::vector<std::string> environment{"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                         "PATH=/usr/bin:/bin", "QXPATH=" + dir.path(), "TERM=xterm"};
    for (const std::string& setting : more) {
      const std::string name = setting.substr(0, setting.find('=') + 1);
      auto same = std::find_if(environment.begin(), environment.end(),
                               [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      if (same != environment.end()) *same = setting;
      else environment.push_back(setting);
    }
    ASSERT_TRUE(p.start({program_path("qxmaint")}, environment, dir.path()));
    ASSERT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
    p.settle(300, 5000);
  }
  void keys(std::initializer_list<const char*> list) {
    for (const char* k : list) {
      p.send(k);
      p.settle(150, 5000);
    }
  }
  // Item k of the main window's File menu.
  void main_menu(int k) {
    keys({KEY_F10, KEY_ENTER});
    for (int i = 0; i < k; ++i) keys({KEY_DOWN});
    keys({KEY_ENTER});
  }
  // Item k (from 0) of the file list's Entries menu, or of its Options menu.
  void entries(int k) { menu(1, k); }
  void options(int k) { menu(0, k); }
  void menu(int bar_item, int k) {
    keys({KEY_F10});
    if (bar_item) keys({KEY_RIGHT});
    keys({KEY_ENTER});
    for (int i = 0; i < k; ++i) keys({KEY_DOWN});
    keys({KEY_ENTER});
  }
  // File `file`'s records as qxdbtool dumps them, with their numbers.
  std::string records(int file) {
    return run_program({tool(), "dump", std::to_string(file), "--recnum"}, dir.path(), RUN_OPTIONS_T()).out;
  }
  // What `qxdbtool verify` finds wrong with file `file`: empty when every index agrees.
  std::string verify(int file) {
    PROGRAM_RUN_T r = run_program({tool(), "verify", std::to_string(file)}, dir.path(), RUN_OPTIONS_T());
    return r.code == 0 ? "" : "exit " + std::to_string(r.code) + ": " + r.out + r.err;
  }
  // Alt-F4 twice: the program ends with exit code 0 and without an internal error.
  void leave() {
    keys({KEY_ALT_F4, KEY_ALT_F4});
    EXPECT_EQ(p.wait_exit(), 0) << p.screen_text();
    EXPECT_EQ(p.screen_text().find("Internal Error"), std::string::npos) << p.screen_text();
  }
  TempDir dir, runtime;
  PtyProgram p;
};

}  // namespace qx::test
