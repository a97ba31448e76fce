// The real qxmaint driven by keys in a pseudo-terminal over a copy of the demo installation:
// the file list shows filelist.cfg, entries are added, edited, moved and removed (with and
// without their files), definitions are checked and saved as a listing and an .FD file;
// closing the list gives the main window the focus, and the help key shows the list's topic.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/qxmaint/maint_run.h"

namespace qx::test {
namespace {

constexpr int RECORD = 128;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Record n of a filelist.cfg as the tool writes it: the three names at bytes 0, 41 and 74.
std::string entry(const char* root, const char* display, const char* logical) {
  std::string r(RECORD, '\0');
  r.replace(0, std::strlen(root), root);
  r.replace(41, std::strlen(display), display);
  r.replace(74, std::strlen(logical), logical);
  return r;
}

class MaintKeys : public MaintRun {
 protected:
  void SetUp() override {
    MaintRun::SetUp();
    for (const auto& f : std::filesystem::directory_iterator(demo_dir())) {
      std::string name = f.path().filename().string();
      bool wanted = name == "termlist.cfg" || name == "filelist.cfg" || name == "VORNERRS.DAT" ||
                    name.rfind("QXERR", 0) == 0 || name.rfind("CUSTOMER.", 0) == 0 ||
                    name.rfind("ORDERS.", 0) == 0 || name.rfind("ORDLINE.", 0) == 0;
      if (wanted && f.is_regular_file()) dir.write(name, slurp(f.path().string()));
    }
  }
  std::string path(const std::string& name) const { return dir.path() + "/" + name; }
  std::string filelist() const { return slurp(path("filelist.cfg")); }
  std::string record(int n) const { return filelist().substr(size_t(n) * RECORD, RECORD); }

  // The main window up, with `qxpath` as the data search path (the installation by default).
  void start(const std::string& qxpath = "") {
    if (qxpath.empty()) MaintRun::start();
    else MaintRun::start({"QXPATH=" + qxpath});
  }
  void type(const std::string& text) {
    for (char c : text) keys({std::string(1, c).c_str()});
  }
  // The file list from the main window's File menu.
  void open_list() {
    keys({KEY_ENTER, KEY_ENTER});
    ASSERT_TRUE(p.wait_for_text("Customers")) << p.screen_text();
  }
  bool on_screen(const std::string& text) const { return p.screen_text().find(text) != std::string::npos; }
};

TEST_F(MaintKeys, TheFileListShowsEachEntryAndLeavingRestoresTheTerminal) {
  start();
  open_list();
  for (const char* line : {"  1  Customers", "  2  Orders", "  3  Order lines"})
    EXPECT_TRUE(on_screen(line)) << line << "\n" << p.screen_text();
  EXPECT_FALSE(on_screen("Internal Error")) << p.screen_text();
  leave();
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
}

// With -Q painting is held through the start and released when the main window is up: the
// window shows, and leaving ends with 0 and the terminal as it was.
TEST_F(MaintKeys, AQuietStartShowsTheMainWindowOnceItIsUp) {
  ASSERT_TRUE(p.start({program_path("qxmaint"), "-Q"},
                      {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin",
                       "QXPATH=" + dir.path(), "TERM=xterm"},
                      dir.path()));
  ASSERT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
  EXPECT_TRUE(p.wait_for_text("File   Help")) << p.screen_text();
  p.send(KEY_ALT_F4);
  EXPECT_EQ(p.wait_exit(), 0);
  struct termios now;
  ASSERT_TRUE(p.current_settings(&now));
  EXPECT_TRUE(same_terminal_modes(p.initial_settings(), now));
}

// Entry 20 of a 10-record filelist.cfg: records 10 to 19 are written as zeros first.
TEST_F(MaintKeys, ANewEntryPastTheEndPadsTheListWithZeroRecords) {
  std::string list = filelist();
  list.resize(10 * RECORD, '\0');
  dir.write("filelist.cfg", list);
  start();
  open_list();
  entries(0);
  ASSERT_TRUE(p.wait_for_text("File list entry")) << p.screen_text();
  type("NEWF");
  keys({KEY_DOWN});
  type("New file");
  keys({KEY_DOWN});
  type("newf__");
  keys({KEY_DOWN});
  type("20");
  keys({KEY_DOWN, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text(" 20  New file")) << p.screen_text();
  std::string now = filelist();
  ASSERT_EQ(now.size(), size_t(21 * RECORD));
  EXPECT_EQ(now.substr(0, 10 * RECORD), list);
  EXPECT_EQ(now.substr(10 * RECORD, 10 * RECORD), std::string(10 * RECORD, '\0'));
  EXPECT_EQ(record(20), entry("NEWF", "New file", "newf"));
  leave();
}

// A logical name that would put its .FD elsewhere is refused when OK validates the dialog; the
// dialog goes on from that field, and names left empty become the root name's root part.
TEST_F(MaintKeys, ALogicalNameWithAPathIsRefusedAndEmptyNamesComeFromTheRoot) {
  start();
  open_list();
  entries(0);
  ASSERT_TRUE(p.wait_for_text("New file list entry")) << p.screen_text();
  type("DATA/X1");
  keys({KEY_DOWN, KEY_DOWN});
  type("../x");
  keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Not a valid logical name")) << p.screen_text();
  keys({KEY_ENTER, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DOWN, KEY_DOWN, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("  5  X1")) << p.screen_text();
  EXPECT_EQ(record(5), entry("DATA/X1", "X1", "X1"));
  leave();
}

TEST_F(MaintKeys, EntriesAreEditedMovedAndRemovedKeepingTheirFiles) {
  start();
  open_list();
  keys({KEY_DOWN});  // the Orders line
  entries(1);
  ASSERT_TRUE(p.wait_for_text("File list entry")) << p.screen_text();
  keys({KEY_DOWN});
  type("Sales");
  keys({KEY_DEL, KEY_DEL, KEY_DEL, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("  2  Sales")) << p.screen_text();
  EXPECT_EQ(record(2), entry("ORDERS", "Sales", "ORDERS"));

  // Onto itself: the target has an entry (answered Yes), then the error box.
  entries(2);
  ASSERT_TRUE(p.wait_for_text("Move an entry")) << p.screen_text();
  keys({KEY_DOWN});
  type("2");
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("has an entry")) << p.screen_text();
  keys({KEY_ENTER});
  EXPECT_TRUE(p.wait_for_text("Source and target are the same")) << p.screen_text();
  keys({KEY_ENTER});

  entries(2);
  ASSERT_TRUE(p.wait_for_text("Move an entry")) << p.screen_text();
  keys({KEY_DOWN});
  type("9");
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("  9  Sales")) << p.screen_text();
  EXPECT_EQ(record(9), entry("ORDERS", "Sales", "ORDERS"));
  EXPECT_EQ(record(2), std::string(RECORD, '\0'));

  // Remove with no line selected: only the current one (9, the last line) goes; its files stay.
  keys({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  entries(4);
  ASSERT_TRUE(p.wait_for_text("keep their files")) << p.screen_text();
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  keys({KEY_ENTER});
  p.settle(300, 5000);
  EXPECT_FALSE(on_screen("Sales")) << p.screen_text();
  EXPECT_TRUE(on_screen("Customers")) << p.screen_text();
  EXPECT_EQ(filelist().substr(9 * RECORD, RECORD), std::string(RECORD, '\0'));
  for (const char* f : {"ORDERS.DAT", "ORDERS.K1", "ORDERS.TAG", "ORDERS.FD"}) EXPECT_TRUE(exists(path(f))) << f;
  leave();
}

// Removing an entry with its files deletes the data file, its indexes, .TAG, .FD and the .HDR
// beside it; a .HDR of the same name in an earlier directory of the search path stays.
TEST_F(MaintKeys, RemovingWithTheFilesDeletesEachBesideTheDataFile) {
  TempDir earlier;
  earlier.write("ORDLINE.HDR", "another installation's copy");
  start(earlier.path() + ";" + dir.path());
  open_list();
  keys({KEY_DOWN, KEY_DOWN});  // the Order lines line
  entries(3);
  ASSERT_TRUE(p.wait_for_text("delete their files")) << p.screen_text();
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  EXPECT_TRUE(on_screen("ORDLINE.K1")) << p.screen_text();
  keys({KEY_ENTER});
  p.settle(300, 5000);
  EXPECT_FALSE(on_screen("Order lines")) << p.screen_text();
  for (const char* f : {"ORDLINE.DAT", "ORDLINE.K1", "ORDLINE.TAG", "ORDLINE.FD", "ORDLINE.HDR"})
    EXPECT_FALSE(exists(path(f))) << f;
  EXPECT_TRUE(exists(earlier.path() + "/ORDLINE.HDR"));
  EXPECT_EQ(record(3), std::string(RECORD, '\0'));
  leave();
}

// A definition listing of 16 one-field indexes on 16 N 8.0 fields, as qxdbtool reads it. A
// field's main-index column holds 1 to 15, so the 16th field's is left empty.
std::string sixteen_index_listing(int number, const char* root) {
  std::string s = "                       TESSARIN FILE MAINTENANCE\n\nFILE DEFINITION FOR FILE # " +
                  std::to_string(number) + "\n" + std::string(62, '-') + "\nRoot name       : " + root +
                  "\nDisplay name    : Wide\nLogical name    : " + root + "\n" + std::string(62, '-') +
                  "\nRecord length   : 64\nMaximum records : 1000\nCompression     : NONE\n"
                  "Re-use deleted  : YES\nRe-read option  : YES\nHeader checks   : YES\n\n"
                  "No. Name       Type Length Offset Index Relation\n";
  char line[80];
  for (int i = 1; i <= 16; ++i) {
    if (i < 16) std::snprintf(line, sizeof line, "%2d  F%-9d N    8.0    %-6d %d\n", i, i, 1 + 4 * (i - 1), i);
    else std::snprintf(line, sizeof line, "%2d  F%-9d N    8.0    %d\n", i, i, 1 + 4 * (i - 1));
    s += line;
  }
  s += "\nIndex Field      Desc Case  Segs\n";
  for (int i = 1; i <= 16; ++i) {
    std::snprintf(line, sizeof line, "%2d  F%-10d NO   NO   -  -  1\n ----\n", i, i);
    s += line;
  }
  return s;
}

// An entry whose file has 16 indexes, removed with its files: .K16 goes with the others.
TEST_F(MaintKeys, RemovingWithTheFilesDeletesTheSixteenthIndex) {
  dir.write("WIDE.DEF", sixteen_index_listing(9, "WIDE"));
  ASSERT_EQ(run_tool(dir.path(), "create 9 WIDE.DEF"), 0);
  ASSERT_TRUE(exists(path("WIDE.K16")));
  std::string list = filelist();
  list.resize(10 * RECORD, '\0');
  dir.write("filelist.cfg", list + entry("WIDE", "Wide", "WIDE"));
  start();
  open_list();
  ASSERT_TRUE(p.wait_for_text("  9  Wide")) << p.screen_text();
  keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  entries(3);
  ASSERT_TRUE(p.wait_for_text("delete their files")) << p.screen_text();
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  keys({KEY_ENTER});
  p.settle(300, 5000);
  EXPECT_FALSE(on_screen("  9  Wide")) << p.screen_text();
  for (int i = 1; i <= 16; ++i) EXPECT_FALSE(exists(path("WIDE.K" + std::to_string(i)))) << i;
  for (const char* f : {"WIDE.DAT", "WIDE.TAG", "WIDE.FD"}) EXPECT_FALSE(exists(path(f))) << f;
  EXPECT_TRUE(exists(path("ORDLINE.DAT")));
  leave();
}

// With every line selected, a file that another program holds open is not removed (error
// 8275) and the files after it are.
TEST_F(MaintKeys, AFileHeldByAnotherProgramIsNotRemovedAndTheOthersAre) {
  PtyProgram holder;
  ASSERT_TRUE(holder.start({tool(), "lock-all", "2", "--hold", "60"}, {"QXPATH=" + dir.path()}, dir.path()));
  ASSERT_TRUE(holder.wait_for_text("locked")) << holder.screen_text();
  start();
  open_list();
  options(0);
  ASSERT_TRUE(p.wait_for_text("Selected: 4")) << p.screen_text();
  entries(3);
  ASSERT_TRUE(p.wait_for_text("delete their files")) << p.screen_text();
  keys({KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Results")) << p.screen_text();
  EXPECT_TRUE(on_screen("Error #8275")) << p.screen_text();
  EXPECT_TRUE(on_screen("ORDERS not removed")) << p.screen_text();
  EXPECT_TRUE(on_screen("ORDLINE removed, its files deleted")) << p.screen_text();
  keys({KEY_ENTER});
  leave();
  EXPECT_TRUE(exists(path("ORDERS.DAT")));
  EXPECT_EQ(record(2), entry("ORDERS", "Orders", "ORDERS"));
  for (const char* f : {"CUSTOMER.DAT", "ORDLINE.DAT"}) EXPECT_FALSE(exists(path(f))) << f;
  holder.signal(SIGTERM);
}

// A .TAG with fewer names than fields fails the check: that line alone is selected.
TEST_F(MaintKeys, CheckingDefinitionsSelectsTheFilesThatFail) {
  std::vector<std::string> tag = lines_of(slurp(path("ORDERS.TAG")));
  dir.write("ORDERS.TAG", tag.at(0) + "\r\n");
  start();
  open_list();
  options(2);
  ASSERT_TRUE(p.wait_for_text("Selected: 1")) << p.screen_text();
  leave();
}

// The customer file's definition saved into the current directory: a listing that qxdbtool
// creates the file from again with the same header values, and the .FD file.
TEST_F(MaintKeys, SavingADefinitionWritesAListingThatCreatesTheFileAgain) {
  start();
  open_list();
  entries(5);
  ASSERT_TRUE(p.wait_for_text("Print or save definitions")) << p.screen_text();
  keys({KEY_TAB, KEY_TAB, KEY_DOWN, KEY_DOWN, " ", KEY_BACKTAB, KEY_BACKTAB, KEY_DOWN, " ", KEY_TAB, KEY_TAB, KEY_TAB, KEY_ENTER});
  p.settle(500, 10000);
  leave();
  std::string listing = slurp(path("CUSTOMER.DEF"));
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(slurp(path("CUSTOMER.FD")), slurp(demo_dir() + "/CUSTOMER.FD"));

  TempDir again;
  for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
    again.write(f, slurp(path(f)));
  again.write("CUSTOMER.DEF", listing);
  ASSERT_EQ(run_tool(again.path(), "create 1 CUSTOMER.DEF"), 0);
  auto header = [](const std::string& where) {
    std::string out = run_program({tool(), "header", "1"}, where, RUN_OPTIONS_T()).out;
    return out.substr(std::min(out.size(), out.find("maximum")));
  };
  EXPECT_EQ(header(again.path()), header(dir.path()));
  EXPECT_EQ(slurp(again.path() + "/CUSTOMER.TAG"), slurp(path("CUSTOMER.TAG")));
}

// Printed through the printer device (a stub lp on PATH) with a page length of 20: the first
// page holds the 18 heading lines and the first 2 field lines, the next page starts with the
// page header again, and the listing ends with a form feed.
TEST_F(MaintKeys, PrintingADefinitionPagesItThroughThePrinter) {
  TempDir bin;
  bin.write("lp", "#!/bin/sh\ncat > '" + bin.path() + "/printed'\n");
  chmod((bin.path() + "/lp").c_str(), 0755);
  ASSERT_TRUE(p.start({program_path("qxmaint")},
                      {"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                       "PATH=" + bin.path() + ":/usr/bin:/bin", "QXPATH=" + dir.path(), "TERM=xterm"},
                      dir.path()));
  ASSERT_TRUE(p.wait_for_text("QXMAINT - File Maintenance")) << p.screen_text();
  p.settle(300, 5000);
  open_list();
  entries(5);
  ASSERT_TRUE(p.wait_for_text("Print or save definitions")) << p.screen_text();
  keys({KEY_TAB, KEY_UP, " ", KEY_TAB});
  type("20");
  keys({KEY_DOWN, KEY_ENTER});
  p.settle(500, 10000);
  leave();
  std::string printed = slurp(bin.path() + "/printed");
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\f');
  std::vector<std::string> pages;
  for (size_t at = 0, ff; (ff = printed.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(printed.substr(at, ff - at));
  ASSERT_GE(pages.size(), 2u);
  std::vector<std::string> first = lines_of(pages[0]), second = lines_of(pages[1]);
  ASSERT_EQ(first.size(), 20u);
  EXPECT_EQ(first[18].rfind("  1  CUSTNO", 0), 0u) << first[18];
  EXPECT_EQ(first[19].rfind("  2  NAME", 0), 0u) << first[19];
  ASSERT_GE(second.size(), 7u);
  EXPECT_NE(second[1].find("Page 2"), std::string::npos) << second[1];
  EXPECT_EQ(second[6].rfind("  3  CITY", 0), 0u) << second[6];
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

// Closing the file list, the last client, gives the focus back to the main window's action
// area: F10 there opens the main action bar (only its File menu has "Clean up"), whose first
// item opens the list again.
TEST_F(MaintKeys, ClosingTheLastClientLeavesTheMainAreaWithTheFocus) {
  start();
  open_list();
  keys({KEY_ALT_F4, KEY_F10, KEY_ENTER});
  ASSERT_TRUE(p.wait_for_text("Clean up")) << p.screen_text();
  keys({KEY_ENTER});
  p.settle(300, 5000);
  EXPECT_NE(p.row_text(1).find("Options   Entries"), std::string::npos) << p.screen_text();
  leave();
}

// F1 on the main window and on the file list shows each one's topic from the demo help
// database; Esc leaves help and the list is there again.
TEST_F(MaintKeys, TheHelpKeyOnTheFileListShowsItsTopic) {
  for (const char* root : {"helpctx", "helpgrp", "helpxrf", "helpsbj"})
    for (const char* ext : {".DAT", ".HDR", ".K1", ".K2"})
      if (exists(demo_dir() + "/" + root + ext))
        dir.write(std::string(root) + ext, slurp(demo_dir() + "/" + root + ext));
  start();
  p.send("\x1bOP");
  ASSERT_TRUE(p.wait_for_text("screens and the command processor")) << p.screen_text();
  EXPECT_NE(p.row_text(2).find("The main window"), std::string::npos) << p.screen_text();
  keys({"\x1b"});
  open_list();
  p.send("\x1bOP");
  ASSERT_TRUE(p.wait_for_text("The list shows filelist.cfg")) << p.screen_text();
  EXPECT_NE(p.row_text(2).find("Help: The maintenance tool"), std::string::npos) << p.screen_text();
  EXPECT_NE(p.row_text(2).find("The file list"), std::string::npos) << p.screen_text();
  keys({"\x1b"});
  p.settle(300, 5000);
  EXPECT_FALSE(on_screen("The list shows filelist.cfg")) << p.screen_text();
  EXPECT_TRUE(on_screen("  1  Customers")) << p.screen_text();
  leave();
}

}  // namespace
}  // namespace qx::test
