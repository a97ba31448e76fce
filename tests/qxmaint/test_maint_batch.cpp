// The batch conversion of option -C without the screens: the work directory from TMP, the
// lines collected for qxmaint.log (a single file without an entry, an older-layout file
// converted, a current one left alone, a stop request), and the restructure progress kept in
// the work model with its clock injected.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/fcb.h"
#include "platform/envtab.h"
#include "qxfutil/convert.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/rebuild.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

// Texts of their own for the lines, so that each line names its text number.
const char* numbered_text(int n) {
  static std::map<int, std::string> texts;
  auto it = texts.find(n);
  if (it != texts.end()) return it->second.c_str();
  std::string t;
  switch (n) {
    case 24609: case 24610: case 24616: case 24617: case 24623: t = std::to_string(n) + " %s"; break;
    case 24622: t = "24622 %d"; break;
    default: t = std::to_string(n);
  }
  return texts.emplace(n, t).first->second.c_str();
}

std::vector<std::string> lines;
std::vector<std::string> exits;
int stop_after = -1;  // task texts before the stop request; -1 never
void keep_line(const std::string& line) { lines.push_back(line); }
void keep_exit(int kind, const char* name) { exits.push_back(std::to_string(kind) + ":" + name); }
void count_task(int kind, const std::string&) {
  if (kind == TASK_TEXT && stop_after > 0) --stop_after;
}
bool stop_when_counted() { return stop_after == 0; }

class MaintBatch : public MaintEngineTest {
 protected:
  void SetUp() override {
    MaintEngineTest::SetUp();
    set_maint_text_source(numbered_text);
    reset_maint_hooks();
    maint_hooks.status_line = keep_line;
    maint_hooks.exit_status = keep_exit;
    maint_hooks.task_window = count_task;
    maint_hooks.cancelled = stop_when_counted;
    lines.clear();
    exits.clear();
    stop_after = -1;
    env.install();
  }
  void TearDown() override {
    env.uninstall();
    reset_maint_hooks();
    MaintEngineTest::TearDown();
  }
  // Files 2 (older layout, 20 records, slot 4 deleted) and 3 (current layout).
  void make_files() {
    FIX_HEADER_T old;
    old.layout = 0;
    old.checksums = false;
    old.header_blocks = 2;
    old.logical = "OLDF";
    old.fields = laid_out({{1, 8, FT_A}, {1, 8, FT_A}});
    old.record_length = 16;
    old.highest = 20;
    old.in_use = 19;
    old.deleted_head = 4;
    for (int r = 1; r <= 20; ++r) {
      std::string rec = r == 4 ? std::string(16, '\0') : "REC" + std::to_string(r);
      rec.resize(16, ' ');
      old_records.push_back(rec);
    }
    fake.put("OLDF.DAT", fixture_data_file(old, old_records));
    FIX_HEADER_T now;
    now.logical = "NEWF";
    now.fields = laid_out({{1, 16, FT_A}});
    ASSERT_TRUE(make_data_file("NEWF", now));
    fake.put("filelist.cfg", fixture_filelist({{2, "OLDF", "Old", "OLDF"}, {3, "NEWF", "New", "NEWF"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
  }
  plat::FakeEnvironment env;
  std::vector<std::string> old_records;
};

TEST_F(MaintBatch, TheWorkDirectory) {
  EXPECT_EQ(batch_work_directory(true), "");
  EXPECT_EQ(batch_work_directory(false), "./");
  struct { const char* tmp; const char* dir; } rows[] = {
      {"", "./"}, {"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}, {"W:\\WORK\\", "W:\\WORK\\"}};
  for (const auto& row : rows) {
    env.set("TMP", row.tmp);
    EXPECT_EQ(batch_work_directory(false), row.dir) << row.tmp;
    EXPECT_EQ(batch_work_directory(true), "");
  }
  // Taken whole, longer than the 80 characters a DOS path had.
  std::string longer = "/" + std::string(120, 'd');
  env.set("TMP", longer);
  EXPECT_EQ(batch_work_directory(false), longer + "/");
}

TEST_F(MaintBatch, ASingleFileWithoutAnEntry) {
  make_files();
  convert_files_batch(7, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"24624", "24622 7", "24624"}));
  EXPECT_EQ(exits, (std::vector<std::string>{"0:", "2:qxmaint.log"}));
}

TEST_F(MaintBatch, AllFilesConvertedThroughTheWorkDirectory) {
  make_files();
  env.set("TMP", "WORK");
  convert_files_batch(0, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"24624", "24609 OLDF", "24616 OLDF", "24624", "24609 NEWF",
                                             "24610 NEWF", "24617 NEWF", "24624"}));
  EXPECT_EQ(exits.back(), "2:qxmaint.log");
  EXPECT_FALSE(error_pending());
  std::string dat = file("OLDF.DAT");
  EXPECT_EQ(uint8_t(dat[28]), 30);
  EXPECT_EQ(uint8_t(dat[29]), 30);
  EXPECT_EQ(uint8_t(dat[163]), 6);
  EXPECT_FALSE(fake.exists("WORK/OLDF.DA!"));
  ASSERT_EQ(db_open(2, 1, 8, 4), 0) << error_number();
  std::set<int32_t> alive;
  EXPECT_EQ(verify_file(2, &alive), "");
  EXPECT_EQ(alive.size(), 19u);
  EXPECT_EQ(fcb_u32(open_file_block(2), H_DELETED_HEAD), 4u);
  for (int32_t r : alive)
    EXPECT_EQ(dat.substr(3072 + size_t(r) * 16, 16), old_records[size_t(r - 1)]) << r;
}

TEST_F(MaintBatch, AFailedConversionGivesItsErrorLineAndTheRunGoesOn) {
  make_files();
  fake.put("NEWF.DAT", std::string(100, 'x'));  // not a data file
  convert_files_batch(0, true);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "24616 OLDF");
  EXPECT_EQ(lines[5].rfind("Error #", 0), 0u) << lines[5];
  EXPECT_EQ(lines[6], "24617 NEWF");
  EXPECT_FALSE(error_pending());
}

TEST_F(MaintBatch, AStopRequestEndsTheRunAndTheLogIsStillWritten) {
  make_files();
  stop_after = 1;
  convert_files_batch(0, true);
  EXPECT_EQ(lines, (std::vector<std::string>{"24624", "24609 OLDF", "24616 OLDF", "24623 File conversion",
                                             "24624"}));
  EXPECT_EQ(exits.back(), "2:qxmaint.log");
}

// The progress of a restructure as its window sees it: no estimate in the first 10 seconds,
// then the percentage and the end time from the rate.
int64_t clock_now = 0;
int64_t read_clock() { return clock_now; }
std::vector<std::string> shown;
void show_progress(int kind, long, const char*) {
  const RESTRUCTURE_PROGRESS_T& s = restructure_state();
  if (kind == PROGRESS_START || kind == PROGRESS_DONE || (kind == PROGRESS_STEP && s.changed))
    shown.push_back(s.item[1] + " " + s.item[2] + " " + s.item[3] + " " + s.item[4]);
}

TEST_F(MaintBatch, RestructureProgressThroughTheHooks) {
  maint_hooks.seconds_of_day = read_clock;
  maint_hooks.progress = show_progress;
  shown.clear();
  clock_now = 10 * 3600;
  restructure_progress(PROGRESS_START, 0, "Copying");
  restructure_progress(PROGRESS_TOTAL, 1000);
  for (int k = 0; k < 200; ++k) {
    clock_now = 10 * 3600 + k / 40;  // 200 steps within 5 seconds: no update yet
    restructure_progress(PROGRESS_STEP);
  }
  clock_now = 10 * 3600 + 20;  // step 201 after 20 seconds: 10 a second, 799 to go
  restructure_progress(PROGRESS_STEP);
  restructure_progress(PROGRESS_STEP);  // within 10 seconds of that update
  restructure_progress(PROGRESS_DONE);
  EXPECT_EQ(restructure_state().item[0], "Copying");
  EXPECT_EQ(shown, (std::vector<std::string>{"0 10:00 10:00 ", "20 10:00 10:00 10:01", "100 10:00 10:00 10:01"}));
}

TEST_F(MaintBatch, TheValueBufferResize) {
  ASSERT_EQ(resize_value_buffer(VALUE_BUFFER_MIN), 0);
  EXPECT_EQ(maint_valstr_size, VALUE_BUFFER_MIN);
  ASSERT_EQ(resize_value_buffer(65520), 0);
  EXPECT_EQ(maint_valstr_size, 65520u);
  // Far more than the heap holds: the old size again, error 10.
  EXPECT_EQ(resize_value_buffer(size_t(1) << 34), 1);
  EXPECT_EQ(error_number(), 10);
  EXPECT_EQ(maint_valstr_size, 65520u);
  ASSERT_NE(maint_valstr, nullptr);
  clear_error();
  EXPECT_EQ(resize_value_buffer(VALUE_BUFFER_MIN), 0);
}

// The work directory of the restructure dialog: a default, the extension dropped, a separator
// added unless typed, and a probe that must be made anew (a leftover refuses the directory).
TEST_F(MaintBatch, TheRestructureDirectoryIsProbed) {
  set_maint_text_source(maint_source_text);
  struct { const char* typed; int result; const char* dir; } rows[] = {
      {"", 0, "QXDEFS\\"}, {"WORK.OLD", 0, "WORK\\"}, {"WORK/", 0, "WORK/"}, {"W", 0, "W"}};
  for (const auto& row : rows) {
    std::string dir;
    EXPECT_EQ(check_restructure_path(row.typed, &dir), row.result) << row.typed;
    EXPECT_EQ(dir, row.dir) << row.typed;
    EXPECT_FALSE(fake.exists(dir + maint_text(8241))) << row.typed;  // the probe is gone again
  }
  fake.put("LEFT\\QXPROBE.$$$", "kept");
  std::string dir = "unchanged";
  EXPECT_EQ(check_restructure_path("LEFT", &dir), 1);
  EXPECT_EQ(dir, "unchanged");
  EXPECT_EQ(file("LEFT\\QXPROBE.$$$"), "kept");
}

}  // namespace
}  // namespace qx::test
