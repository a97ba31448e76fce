// The real qxmaint converting in batch: -C -A over an installation with two files of the older
// formats (one in the older header layout, one compressed file of format 31), one already
// current and one that a second program holds open; the records at their new places, the
// deleted slots chained, the verifier clean, and qxmaint.log holding the run's lines. Also -C
// with a number that has no entry, and -I (in place, copied from the top).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/isam/support/isamfix.h"
#include "tests/qxmaint/maint_run.h"
#include "tests/qxmaint/maint_texts.h"
#include "tests/qxsort/support/sortrun.h"
#include "tests/support/ptyharness.h"
#include "tests/support/runprog.h"
#include "tests/support/tempdir.h"

namespace qx::test {
namespace {

// PAIRS, file 2: compressed (FAST), one index on CODE.
const char kPairsDef[] =
    "                       TESSARIN FILE MAINTENANCE\n"
    "\n"
    "FILE DEFINITION FOR FILE # 2\n"
    "--------------------------------------------------------------\n"
    "Root name       : PAIRS\n"
    "Display name    : Pairs\n"
    "Logical name    : PAIRS\n"
    "--------------------------------------------------------------\n"
    "Record length   : 26\n"
    "Maximum records : 1000\n"
    "Compression     : FAST\n"
    "Re-use deleted  : YES\n"
    "Re-read option  : YES\n"
    "Header checks   : NO\n"
    "\n"
    "No. Name       Type Length Offset Index Relation\n"
    " 1  CODE       A    6      1      1\n"
    " 2  NAME       A    20     7\n"
    "\n"
    "Index Field      Desc Case  Segs\n"
    " 1  CODE        NO   NO   -  -  1\n"
    " ----\n";

class MaintBatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"termlist.cfg", "VORNERRS.DAT", "QXERR001.DAT", "QXERR002.DAT"})
      dir.write(f, slurp(demo_dir() + "/" + f));
    mkdir((dir.path() + "/work").c_str(), 0700);
  }
  // A file in the older layout with `count` records, slot 3 deleted and chained.
  void write_old_layout(const std::string& root, int count) { dir.write(root + ".DAT", old_layout_file(root, count)); }
  // File 2 made by the engine, compressed, then marked as format 31.
  void write_compressed() {
    dir.write("PAIRS.DEF", kPairsDef);
    std::string csv;
    for (int r = 1; r <= 40; ++r) csv += "P" + std::to_string(r) + ",pair " + std::to_string(r * 7) + "\n";
    dir.write("PAIRS.CSV", csv);
    ASSERT_EQ(run_tool(dir.path(), "create 2 PAIRS.DEF"), 0);
    ASSERT_EQ(run_tool(dir.path(), "load 2 PAIRS.CSV"), 0);
    ASSERT_EQ(run_tool(dir.path(), "delete 2 5"), 0);
    pairs_before = dump(2);
    std::string dat = slurp(dir.file("PAIRS.DAT"));
    ASSERT_EQ(uint8_t(dat[29]), 30);
    dat[29] = 31;
    dir.write("PAIRS.DAT", dat);
  }
  // File 3 made by the engine in the current layout.
  void write_current() {
    std::string def = kPairsDef;
    for (auto [from, to] : {std::pair<std::string, std::string>{"PAIRS", "CUR"}, {"Pairs", "Current"},
                            {"FAST", "NONE"}, {"# 2", "# 3"}})
      for (size_t at; (at = def.find(from)) != std::string::npos;) def.replace(at, from.size(), to);
    dir.write("CUR.DEF", def);
    dir.write("CUR.CSV", "C1,one\nC2,two\n");
    ASSERT_EQ(run_tool(dir.path(), "create 3 CUR.DEF"), 0);
    ASSERT_EQ(run_tool(dir.path(), "load 3 CUR.CSV"), 0);
  }
  void write_filelist(const std::vector<FIX_ENTRY_T>& entries) {
    dir.write("filelist.cfg", fixture_filelist(entries, 10));
  }
  std::string dump(int n) {
    RUN_OPTIONS_T o;
    o.environment = {"QXPATH=" + dir.path(), "HOME=" + dir.path()};
    return run_program({tool(), "dump", std::to_string(n), "--recnum"}, dir.path(), o).out;
  }
  int verify(int n) { return run_tool(dir.path(), "verify " + std::to_string(n)); }
  // Runs qxmaint with `args` in a terminal: its exit code.
  int maint(const std::vector<std::string>& args, const std::vector<std::string>& more_env = {}) {
    PtyProgram p;
    std::vector<std::string> argv{program_path("qxmaint")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
                                 "PATH=/usr/bin:/bin", "QXPATH=" + dir.path(), "TERM=xterm"};
    env.insert(env.end(), more_env.begin(), more_env.end());
    if (!p.start(argv, env, dir.path())) return -1;
    int code = p.wait_exit(60000);
    screen = p.screen_text();
    return code;
  }
  std::vector<std::string> log_lines() { return lines_of(slurp(dir.file("qxmaint.log"))); }
  bool logged(const std::string& text) {
    for (const std::string& l : log_lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string header_bytes(const std::string& root) {
    std::string dat = slurp(dir.file(root + ".DAT"));
    return std::to_string(uint8_t(dat[28])) + " " + std::to_string(uint8_t(dat[29])) + " " +
           std::to_string(uint8_t(dat[163]));
  }
  TempDir dir, runtime;
  std::string pairs_before, screen;
};

TEST_F(MaintBatchRun, AllFilesOfTheOlderFormatsConverted) {
  write_old_layout("OLDL", 60);
  write_compressed();
  write_old_layout("HELD", 5);
  write_current();
  write_filelist({{1, "OLDL", "Old layout", "OLDL"}, {2, "PAIRS", "Pairs", "PAIRS"},
                  {3, "CUR", "Current", "CUR"}, {4, "HELD", "Held", "HELD"}});
  std::string current_before = slurp(dir.file("CUR.DAT"));
  std::string before_old = dump(1);
  ASSERT_NE(before_old.find("K60"), std::string::npos) << before_old;
  std::string held_before = slurp(dir.file("HELD.DAT"));
  {
    // A second program holds file 4 open for writing (qxdbtool's lock-all) while the run goes.
    PtyProgram holder;
    ASSERT_TRUE(holder.start({tool(), "lock-all", "4", "--hold", "60"}, {"QXPATH=" + dir.path()}, dir.path()));
    ASSERT_TRUE(holder.wait_for_text("locked")) << holder.screen_text();
    // TMP without a trailing separator: the work files go into it.
    EXPECT_EQ(maint({"-C", "-A"}, {"TMP=" + dir.path() + "/work"}), 0) << screen;
  }
  EXPECT_EQ(header_bytes("OLDL"), "30 30 6");
  EXPECT_EQ(header_bytes("PAIRS"), "30 30 6");
  EXPECT_EQ(dump(1), before_old);
  EXPECT_EQ(dump(2), pairs_before);
  EXPECT_EQ(verify(1), 0);
  EXPECT_EQ(verify(2), 0);
  EXPECT_TRUE(slurp(dir.file("HELD.DAT")) == held_before);  // left as it was
  EXPECT_TRUE(slurp(dir.file("CUR.DAT")) == current_before);
  EXPECT_TRUE(logged("CUR not converted"));
  EXPECT_TRUE(logged("Converting OLDL")) << slurp(dir.file("qxmaint.log"));
  EXPECT_TRUE(logged("OLDL converted"));
  EXPECT_TRUE(logged("PAIRS converted"));
  EXPECT_TRUE(logged("HELD not converted"));
  EXPECT_TRUE(logged("Error #8275"));
  // The deleted slot is on the chain: the next record stored takes it.
  dir.write("ONE.CSV", "NEWREC,new one\n");
  RUN_OPTIONS_T o;
  o.environment = {"QXPATH=" + dir.path(), "HOME=" + dir.path()};
  PROGRAM_RUN_T stored = run_program({tool(), "load", "1", "ONE.CSV", "--progress"}, dir.path(), o);
  EXPECT_NE(stored.out.find("stored 1 3"), std::string::npos) << stored.out << stored.err;
  for (const char* t : {"work/OLDL.DA!", "work/PAIRS.DA!", "work/PAIRS.VL!"})
    EXPECT_FALSE(access(dir.file(t).c_str(), F_OK) == 0) << t;
  // Run again: every file is current now.
  EXPECT_EQ(maint({"-C", "-A"}, {"TMP=" + dir.path() + "/work"}), 0) << screen;
  EXPECT_FALSE(logged("OLDL converted"));
  EXPECT_TRUE(logged("OLDL not converted"));
}

TEST_F(MaintBatchRun, ANumberWithoutAnEntryAndAConversionInPlace) {
  write_old_layout("OLDL", 120);
  write_filelist({{1, "OLDL", "Old layout", "OLDL"}});
  std::string untouched = slurp(dir.file("OLDL.DAT"));
  EXPECT_EQ(maint({"-C", "7"}), 0) << screen;
  EXPECT_EQ(access(dir.file("qxmaint.log").c_str(), F_OK), 0);  // written, whatever it holds
  // The line of a number without an entry, as the UI program words it.
  std::string no_entry = maint_source_text(24622) ? maint_source_text(24622) : "";
  const size_t number_at = no_entry.find("%d");
  ASSERT_NE(number_at, std::string::npos) << no_entry;
  no_entry.replace(number_at, 2, "7");
  EXPECT_TRUE(logged(no_entry)) << slurp(dir.file("qxmaint.log"));
  EXPECT_TRUE(slurp(dir.file("OLDL.DAT")) == untouched);
  std::string before = dump(1);
  EXPECT_EQ(maint({"-C", "1", "-I"}), 0) << screen;
  EXPECT_EQ(header_bytes("OLDL"), "30 30 6");
  EXPECT_EQ(dump(1), before);
  EXPECT_EQ(verify(1), 0);
  EXPECT_TRUE(logged("OLDL converted")) << slurp(dir.file("qxmaint.log"));
}

}  // namespace
}  // namespace qx::test
