// The restructure: an older-layout file converted in place (copied from the top) and through a
// work directory, a CUSTOM file recompressed in place with a table from its own records, and
// a failed write during the copy that leaves the old files as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "qxfutil/convert.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/rebuild.h"
#include "qxfutil/savehdr.h"
#include "qxfutil/wrthuff.h"
#include "ui/utilhelp.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

class MaintRestructure : public MaintEngineTest {
 protected:
  void SetUp() override {
    MaintEngineTest::SetUp();
    reset_maint_hooks();
  }
  // File 5 in the older layout, 150 records: slot 2 deleted and on the chain, the others live.
  // The records move up by 100 places' worth of bytes, so a copy from the bottom would
  // overwrite record 101 before reading it.
  void make_old() {
    FIX_HEADER_T h;
    h.layout = 0;
    h.checksums = false;
    h.header_blocks = 2;
    h.logical = "OLDF";
    h.fields = laid_out({{1, 8, FT_A}, {1, 12, FT_A}});
    h.record_length = 20;
    h.highest = 150;
    h.in_use = 149;
    h.deleted_head = 2;
    records.clear();
    for (int r = 1; r <= 150; ++r) {
      std::string rec = "R" + std::to_string(r) + " record number " + std::to_string(r);
      rec.resize(20, ' ');
      records.push_back(r == 2 ? std::string(20, '\0') : rec);
    }
    fake.put("OLDF.DAT", fixture_data_file(h, records));
    fake.put("filelist.cfg", fixture_filelist({{5, "OLDF", "Old file", "OLDF"}}, 10));
    ASSERT_EQ(allocate_tables(), 0);
  }
  // Opens file 5's definition for the conversion: the current layout asked for.
  void start_conversion() {
    open_definition(ref, true);
    if (error_number() == 62) clear_error();
    ASSERT_FALSE(error_pending()) << error_number();
    definition_block(ref)->image[H_LAYOUT] = LAYOUT_CURRENT;
    set_status(ref, ST_RESTRUCTURE, true);
  }
  // After the conversion: the file reopened by the engine holds the records at their numbers.
  void expect_converted() {
    std::string dat = file("OLDF.DAT");
    EXPECT_EQ(uint8_t(dat[28]), 30);
    EXPECT_EQ(uint8_t(dat[29]), 30);
    EXPECT_EQ(uint8_t(dat[163]), 6);
    ASSERT_EQ(db_open(5, 1, 8, 4), 0) << error_number();
    FCB_T* f = open_file_block(5);
    std::set<int32_t> alive;
    EXPECT_EQ(verify_file(5, &alive), "");
    EXPECT_EQ(alive.size(), 149u);
    EXPECT_FALSE(alive.count(2));
    EXPECT_EQ(fcb_u32(f, H_DELETED_HEAD), 2u);
    for (int32_t r = 1; r <= 150; ++r) {
      if (r == 2) continue;
      fcb_set_current_record(f, r);
      ASSERT_TRUE(read_record(f));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record), 20), records[size_t(r - 1)]) << r;
      // At its place after the six header blocks, 25 records a block.
      EXPECT_EQ(dat.substr(3072 + 512 * size_t(r / 25) + 20 * size_t(r % 25), 20), records[size_t(r - 1)]) << r;
    }
    for (const char* t : {"OLDF.DA!", "OLDF.HD!", "OLDF.VL!", "WORK\\OLDF.DA!", "WORK\\OLDF.HD!"})
      EXPECT_FALSE(fake.exists(t)) << t;
  }
  std::vector<std::string> records;
  FILE_REF_T ref = file_ref(5);
};

TEST_F(MaintRestructure, OldLayoutInPlaceCopiesFromTheTop) {
  make_old();
  start_conversion();
  EXPECT_EQ(restructure_file(ref, true, nullptr), 0) << error_number();
  release_definition(ref);
  expect_converted();
}

TEST_F(MaintRestructure, ConversionThroughAWorkDirectoryAndOnlyOnce) {
  make_old();
  static std::vector<std::string> lines;
  lines.clear();
  maint_hooks.status_line = [](const std::string& line) { lines.push_back(line); };
  EXPECT_EQ(convert_file(ref, "WORK\\"), 0) << error_number();
  expect_converted();
  db_close(5);
  std::string dat = file("OLDF.DAT");
  EXPECT_TRUE(fake.exists("OLDF.TAG"));
  lines.clear();
  EXPECT_EQ(convert_file(ref, "WORK\\"), 2);
  EXPECT_EQ(lines.size(), 1u);  // already in the current layout
  EXPECT_EQ(file("OLDF.DAT"), dat);
  // Recompression is for CUSTOM files only.
  EXPECT_EQ(recompress_file(ref, nullptr), 1);
  EXPECT_EQ(error_number(), 8274);
  clear_error();
  EXPECT_EQ(file("OLDF.DAT"), dat);
}

// Fails every write into a ".DA!" (or, with `watched_created`, into a file of that name made
// anew) after the first `left` of them.
const plat::FILE_OPS_T* inner = nullptr;
std::set<int> temp_handles;
int left = 0;
std::string watched_created;
int watching_open(const char* name, unsigned flags, int* ro) {
  int h = inner->open(name, flags, ro);
  std::string s = name;
  bool watched = watched_created.empty() ? s.size() > 4 && s.substr(s.size() - 4) == ".DA!"
                                         : s == watched_created && (flags & plat::OPEN_CREATE);
  if (h >= 0 && watched) temp_handles.insert(h);
  return h;
}
int64_t failing_write(int h, const void* b, size_t n, int64_t at) {
  if (temp_handles.count(h) && left-- <= 0) return -28;  // no space left
  return inner->write_at(h, b, n, at);
}
plat::FILE_OPS_T failing_ops;
void fail_watched_writes_after(int allowed) {
  inner = &plat::file_ops();
  failing_ops = *inner;
  failing_ops.open = watching_open;
  failing_ops.write_at = failing_write;
  temp_handles.clear();
  left = allowed;
  plat::set_file_ops(&failing_ops);
}

TEST_F(MaintRestructure, AFailedWriteDuringTheCopyLeavesTheOldFiles) {
  make_old();
  std::string before = file("OLDF.DAT");
  start_conversion();
  fail_watched_writes_after(2);
  EXPECT_EQ(restructure_file(ref, false, nullptr), 1);
  plat::set_file_ops(inner);
  EXPECT_TRUE(error_pending());
  clear_error();
  EXPECT_EQ(file("OLDF.DAT"), before);
  EXPECT_FALSE(fake.exists("OLDF.DA!"));
  FCB_T* f = definition_block(ref);
  ASSERT_NE(f->dat, nullptr);
  EXPECT_TRUE(dbfile_is_open(f->dat));
  EXPECT_EQ(f->image[H_HEADER_BLOCKS], 2);  // the old layout's bytes back
  release_definition(ref);
}

// A write failing while the complete copy is put in place of the .DAT: the work file stays,
// and the line names it and the file it was to replace.
const char* replacement_texts(int n) { return n == 16400 ? "%s not put in place of %s" : maint_source_text(n); }

TEST_F(MaintRestructure, AFailedWriteAfterTheCopyKeepsTheWorkFile) {
  make_old();
  static std::vector<std::string> lines;
  lines.clear();
  maint_hooks.status_line = [](const std::string& line) { lines.push_back(line); };
  set_maint_text_source(replacement_texts);
  start_conversion();
  watched_created = "OLDF.DAT";
  fail_watched_writes_after(1);
  EXPECT_EQ(restructure_file(ref, false, "WORK\\"), 1);
  plat::set_file_ops(inner);
  watched_created.clear();
  EXPECT_EQ(error_number(), 4117);
  clear_error();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WORK\\OLDF.DA! not put in place of OLDF.DAT"), lines.end());
  std::string kept = file("WORK\\OLDF.DA!");
  ASSERT_GT(kept.size(), 3072u + 150 * 20);
  EXPECT_EQ(uint8_t(kept[29]), 30);
  EXPECT_EQ(kept.substr(3072 + 512 * 4 + 20 * 1, 20), records[100]);  // record 101 at its new place
  release_definition(ref);
  clear_error();
}

// A help request while the copy runs finds file 251 held by the old file: help opens nothing
// and the scratch file stays as it is.
int help_answer = -1;
bool scratch_seen = false;
void help_during_copy(int kind, long, const char*) {
  if (kind != PROGRESS_STEP || help_answer != -1) return;
  help_answer = HelpOpenFiles();
  scratch_seen = open_file_block(SCRATCH_FILE) != nullptr;
}

TEST_F(MaintRestructure, AHelpRequestDuringTheCopyLeavesTheScratchFile) {
  make_old();
  FIX_HEADER_T ctx;
  ctx.fields = laid_out({{1, 16, FT_A}});
  ASSERT_TRUE(make_data_file("helpctx", ctx));  // the first help file is there
  start_conversion();
  help_answer = -1;
  scratch_seen = false;
  maint_hooks.progress = help_during_copy;
  EXPECT_EQ(restructure_file(ref, true, nullptr), 0) << error_number();
  EXPECT_EQ(help_answer, 0);
  EXPECT_TRUE(scratch_seen);
  EXPECT_EQ(open_file_block(SCRATCH_FILE), nullptr);  // closed by the restructure at its end
  EXPECT_EQ(open_file_block(HELP_CTX_FILE), nullptr);  // help opened nothing that stays
  release_definition(ref);
  expect_converted();
}

TEST_F(MaintRestructure, RecompressionInPlaceUsesTheFilesOwnTable) {
  FIX_HEADER_T h;
  h.compression = 3;
  h.logical = "NOTES";
  h.fields = laid_out({{1, 8, FT_A}, {1, 40, FT_A}});
  h.indexes = {{{1}, {}}};
  ASSERT_TRUE(make_data_file("NOTES", h));
  fake.put("filelist.cfg", fixture_filelist({{3, "NOTES", "Notes", "NOTES"}}, 10));
  ASSERT_EQ(db_open(3, 1, 8, 4), 0) << error_number();
  for (int i = 0; i < 30; ++i) {
    db_clear(3);
    ASSERT_TRUE(put_field_string(3, 1, ("K" + std::to_string(100 + i)).c_str()));
    ASSERT_TRUE(put_field_string(3, 2, ("xxxxxxxxxxxx yyyy " + std::to_string(i * i)).c_str()));
    ASSERT_TRUE(db_save(3)) << error_number();
  }
  FCB_T* f = open_file_block(3);
  fcb_set_current_record(f, 7);
  ASSERT_TRUE(read_record(f));
  ASSERT_TRUE(db_delete(3));
  std::vector<std::string> before;
  for (int32_t r = 1; r <= 30; ++r) {
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    before.emplace_back(reinterpret_cast<char*>(f->record), 48);
  }
  db_close(3);
  ASSERT_EQ(allocate_tables(), 0);
  EXPECT_EQ(recompress_file(file_ref(3), nullptr), 0) << error_number();
  EXPECT_FALSE(fake.exists("NOTES.VL!"));
  ASSERT_EQ(db_open(3, 1, 8, 4), 0) << error_number();
  f = open_file_block(3);
  uint8_t old_table[CODE_TABLE_SIZE];
  custom_code_table(old_table);
  EXPECT_NE(std::memcmp(f->code_table->bytes, old_table, CODE_TABLE_SIZE), 0);
  EXPECT_LT(f->code_table->bytes['x'], f->code_table->bytes['Q']);
  uint8_t form[DMCOMP_MAX_STORED];
  ASSERT_EQ(vld_read(f->vld, fcb_u32(f, H_CODE_TABLE_OFFSET), form), STORED_TABLE_SIZE);
  EXPECT_EQ(get_le16(form), STORED_TABLE_SIZE);
  std::set<int32_t> alive;
  EXPECT_EQ(verify_file(3, &alive), "");
  EXPECT_EQ(alive.size(), 29u);
  EXPECT_FALSE(alive.count(7));
  for (int32_t r = 1; r <= 30; ++r) {
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record), 48), before[size_t(r - 1)]) << r;
  }
  db_close(3);
  clear_error();
}

}  // namespace
}  // namespace qx::test
