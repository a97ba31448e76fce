// The definition writers (header, record 0, .TAG, index files with the error box's answers,
// the definition save around a restructure), the block copy from the end and the emptying
// of a file through temporary files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "qxfutil/erasedef.h"
#include "qxfutil/mhooks.h"
#include "qxfutil/rebuild.h"
#include "qxfutil/savehdr.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

// Tests run the maintenance writers against the in-memory files of the base fixture. The fixture's
// make() builds file 6 through the engine, closes it and allocates the maintenance tables; a test
// then opens the definition, calls a writer and compares file bytes, error numbers and status
// lines. Failures are injected by swapping the platform's file table for a wrapper that forwards
// to `inner`, so `inner` has to be set before a wrapper goes in and has to be put back afterwards.
// Hooks and the restructure entry are global too, and the fixture restores them around each test.
std::vector<std::string> lines;
void keep_line(const std::string& line) { lines.push_back(line); }

// Captures the restructure entry when the fixture object is constructed, before the test body can
// replace it, and puts it back in TearDown. Hooks are reset at both ends because they are global
// and may point at state that belongs to one test.
class MaintEmpty : public MaintEngineTest {
 protected:
  void SetUp() override {
    MaintEngineTest::SetUp();
    reset_maint_hooks();
    maint_hooks.status_line = keep_line;
    lines.clear();
  }
  void TearDown() override {
    reset_maint_hooks();
    restructure_entry = saved_entry;
    MaintEngineTest::TearDown();
  }
  // File 6 with `indexes` indexes over its code field and `count` records added by the engine.
  void make(int compression, int indexes, int count) {
    // An ASSERT in this helper leaves only the helper, so the calling test carries on after a
    // failed setup. Records get the codes S1, S2 and so on, and every index is built over that
    // same field.
    FIX_HEADER_T h;
    h.compression = compression;
    h.logical = "STOCK";
    h.fields = laid_out({{1, 6, FT_A}, {1, 20, FT_A}});
    for (int i = 0; i < indexes; ++i) h.indexes.push_back({{1}, {}});
    ASSERT_TRUE(make_data_file("STOCK", h));
    fake.put("filelist.cfg", fixture_filelist({{6, "STOCK", "Stock", "STOCK"}}, 10));
    ASSERT_EQ(db_open(6, 1, 8, 4), 0) << error_number();
    for (int r = 1; r <= count; ++r) {
      db_clear(6);
      ASSERT_TRUE(put_field_string(6, 1, ("S" + std::to_string(r)).c_str()));
      ASSERT_TRUE(put_field_string(6, 2, "some text text text"));
      ASSERT_TRUE(db_save(6)) << error_number();
    }
    // The engine's own open ends before the maintenance tables are allocated; tests reach the file
    // through those tables from here on.
    db_close(6);
    ASSERT_EQ(allocate_tables(), 0);
  }
  RESTRUCTURE_FN saved_entry = restructure_entry;
  FILE_REF_T ref = file_ref(6);
};

// Offsets and sizes of the writes of the copy, through a wrapped file table.
std::vector<std::pair<int64_t, size_t>> writes;
// The table the wrappers forward to. It must hold the table that was installed before the wrapper,
// or forwarding would come back to the wrapper itself.
const plat::FILE_OPS_T* inner = nullptr;
int64_t recording_write(int h, const void* b, size_t n, int64_t at) {
  writes.push_back({at, n});
  return inner->write_at(h, b, n, at);
}
int failing_open(const char* name, unsigned flags, int* ro) {
  if (std::strncmp(name, "FAIL", 4) == 0) return -13;  // access denied
  return inner->open(name, flags, ro);
}
// Installs the wrapper that refuses every name beginning with FAIL.
plat::FILE_OPS_T refusing_ops;
// Must not be called again until `inner` has been reinstalled: a second call would take the
// wrapper as `inner`, and opening any other name would then recurse without end. The copied table
// is a global because it stays installed after this returns.
void refuse_fail_names() {
  inner = &plat::file_ops();
  refusing_ops = *inner;
  refusing_ops.open = failing_open;
  plat::set_file_ops(&refusing_ops);
}
// Number of writes still let through. With 1, the first write succeeds and lowers it to 0, and the
// second and all later ones fail.
int failing_after = -1;
int64_t failing_write(int h, const void* b, size_t n, int64_t at) {
  if (failing_after-- <= 0) return -5;  // also every retry
  return inner->write_at(h, b, n, at);
}

TEST_F(MaintEmpty, CopyRunsFromTheEndInBlocks) {
  std::string data(10000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  fake.put("SRC.BIN", data);
  long total = -1;
  // The hook lambda captures nothing, so it reaches the local through a static pointer. That
  // pointer outlives `total`, but TearDown drops the hook.
  static long* seen_total;
  seen_total = &total;
  maint_hooks.progress = [](int kind, long value, const char*) { if (kind == PROGRESS_TOTAL) *seen_total = value; };
  inner = &plat::file_ops();
  plat::FILE_OPS_T ops = *inner;
  ops.write_at = recording_write;
  plat::set_file_ops(&ops);
  writes.clear();
  EXPECT_EQ(copy_file("SRC.BIN", "DST.BIN"), 0);
  plat::set_file_ops(inner);
  // 10000 bytes in blocks of 4096 from the end: 10000 - 4096 = 5904, then 5904 - 4096 = 1808, and
  // the 1808 bytes left go to offset 0. The progress total counts whole blocks only, 10000 / 4096
  // = 2.
  EXPECT_EQ(writes, (std::vector<std::pair<int64_t, size_t>>{{5904, 4096}, {1808, 4096}, {0, 1808}}));
  EXPECT_EQ(total, 2);
  EXPECT_EQ(file("DST.BIN"), data);
  // A missing source and a target that cannot be created both return 1; only the error number
  // tells them apart.
  struct { const char* src; const char* dst; int error; } rows[] = {
      {"NONE.BIN", "D2.BIN", 75}, {"SRC.BIN", "FAIL.BIN", 4115}};
  refuse_fail_names();
  for (const auto& row : rows) {
    clear_error();
    EXPECT_EQ(copy_file(row.src, row.dst), 1);
    EXPECT_EQ(error_number(), row.error);
  }
  plat::set_file_ops(inner);
  clear_error();
  ops = *inner;
  ops.write_at = failing_write;
  // The first block is written and the second fails, so the error arises in the middle of the
  // copy.
  failing_after = 1;
  plat::set_file_ops(&ops);
  EXPECT_EQ(copy_file("SRC.BIN", "D3.BIN"), 1);
  plat::set_file_ops(inner);
  EXPECT_EQ(error_number(), 4117);
  clear_error();
}

TEST(MaintProgress, EstimateEveryTenSecondsAndAcrossMidnight) {
  RESTRUCTURE_PROGRESS_T p;
  progress_state_start(&p, "Converting", 23 * 3600 + 59 * 60 + 50);  // 23:59:50
  p.total = 1000;
  EXPECT_EQ(p.item[2], "23:59");
  // The first 10 seconds show nothing new, then 50 steps in 10 seconds: 5 a second.
  for (int k = 0; k < 49; ++k) EXPECT_FALSE(progress_state_step(&p, 23 * 3600 + 59 * 60 + 55));
  EXPECT_EQ(p.item[4], "");
  EXPECT_EQ(p.item[1], "0");
  EXPECT_TRUE(progress_state_step(&p, 0));  // 00:00:00, midnight passed
  EXPECT_EQ(p.item[1], "5");
  EXPECT_EQ(p.item[3], "00:00");
  EXPECT_EQ(p.item[4], "00:03");  // 950 steps left at 5 a second: 190 seconds
  // Only 5 seconds after the last update, so the ten-second wait has started over.
  EXPECT_FALSE(progress_state_step(&p, 5));
  RESTRUCTURE_PROGRESS_T none;
  progress_state_start(&none, "", 100);
  EXPECT_FALSE(progress_state_step(&none, 500));  // no total: never updated
}

TEST_F(MaintEmpty, WritersOfTheDefinitionSave) {
  make(2, 1, 3);
  open_definition(ref, false);
  clear_error();
  FCB_T* f = definition_block(ref);
  // Record 0 of a compressed file is 4 zero bytes at byte 3072.
  uint8_t junk[4] = {9, 9, 9, 9};
  // Overwrites record 0 first, so the zeros found afterwards can only come from write_record_zero.
  ASSERT_EQ(dbfile_write_at(f->dat, junk, 4, 3072), 0);
  EXPECT_EQ(write_record_zero(ref), 0);
  EXPECT_EQ(file("STOCK.DAT").substr(3072, 8), std::string("\0\0\0\0", 4) + file("STOCK.DAT").substr(3076, 4));
  EXPECT_EQ(write_tag_file(ref), 0);
  // The eight bytes are a six-character field name followed by CR LF.
  EXPECT_EQ(file("STOCK.TAG").substr(0, 8), std::string(field_name(file_ref(6, 1))) + "\r\n");
  // The header copy is the header's first bytes.
  fake.put("STOCK.HDR", "");
  EXPECT_EQ(save_header(ref), 0);
  // The argument 2 is the number of fields. The first 20 bytes are left out of the comparison, and
  // the rest of the .HDR must end exactly where the defined part of the header ends.
  EXPECT_EQ(file("STOCK.HDR").substr(20), file("STOCK.DAT").substr(20, header_defined_size(2) - 20));
  // A temporary copy is made only where no file of that name stands.
  fake.put("STOCK.HD!", "left over");
  EXPECT_EQ(save_header_copy(ref, ".HD!"), 1);
  EXPECT_EQ(error_number(), 4148);
  EXPECT_EQ(file("STOCK.HD!"), "left over");
  clear_error();
  // The result is true on failure: the first call deletes the file and returns false, the second
  // finds nothing to delete and returns true.
  EXPECT_FALSE(delete_side_file(ref, ".HD!"));
  EXPECT_FALSE(fake.exists("STOCK.HD!"));
  EXPECT_TRUE(delete_side_file(ref, ".HD!"));
  clear_error();
  release_definition(ref);
}

TEST_F(MaintEmpty, IndexCreationAsksUntilSkippedOrAbandoned) {
  static std::vector<int> answers;
  // Hands out the queued answers one by one. Once they run out it returns the `stop` value, so an
  // unexpected extra question ends the asking instead of looping.
  maint_hooks.error_box = [](int, const char*, int stop) {
    if (answers.empty()) return stop;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  refuse_fail_names();
  // Answer 1172 skips the index and leaves no error. Answer 5 leads to another question, and 1009
  // then abandons with error 8225. Both rows return 1, so a caller needs the error number to tell
  // skipping from abandoning.
  struct { std::vector<int> answers; int result, error; const char* line; } rows[] = {
      {{1172}, 1, 0, "20486"}, {{5, 1009}, 1, 8225, "20486"}};
  for (const auto& row : rows) {
    answers = row.answers;
    lines.clear();
    clear_error();
    EXPECT_EQ(create_index_file("FAIL.K1", 1, 6, 100, false), row.result);
    EXPECT_EQ(error_number(), row.error);
    EXPECT_TRUE(answers.empty());
  }
  plat::set_file_ops(inner);
  clear_error();
  lines.clear();
  EXPECT_EQ(create_index_file("X.K3", 3, 6, 100, true), 0);
  EXPECT_TRUE(fake.exists("X.K3"));
  EXPECT_EQ(lines.size(), 2u);  // created, and to be rebuilt
}

TEST_F(MaintEmpty, SaveGoesOnWhenTheTagCannotBeWritten) {
  make(0, 1, 2);
  // The conversion is replaced by a stub reporting success, so only the steps of the save around
  // it are exercised.
  restructure_entry = [](FILE_REF_T, bool, const char*) { return 0; };
  open_definition(ref, false);
  clear_error();
  // Renamed after the definition is open, so the existing files were still found under STOCK and
  // only names built from now on are refused.
  lpDDFiles[6]->lpszRootName = "FAILSTOCK";  // the .TAG cannot be created
  set_status(ref, ST_RESTRUCTURE, true);
  refuse_fail_names();
  EXPECT_EQ(save_definition(ref, true, nullptr), 0) << error_number();
  plat::set_file_ops(inner);
  EXPECT_FALSE(test_status(ref, ST_RESTRUCTURE));
  EXPECT_TRUE(fake.exists("STOCK.FD"));
  std::string list = file("filelist.cfg");
  // Entry 6 starts at byte 6 * 128 = 768 with the root name, so the list was written even though
  // the .TAG failed. The .FD above is named STOCK, not after the changed root name.
  EXPECT_EQ(list.substr(6 * 128, 9), std::string("FAILSTOCK"));
  EXPECT_GE(lines.size(), 1u);
  lpDDFiles[6]->lpszRootName = "STOCK";
  release_definition(ref);
  clear_error();
}

TEST_F(MaintEmpty, EmptyingKeepsTheCustomTableAndEmptiesSixteenIndexes) {
  make(3, 16, 30);
  std::string vld_before = file("STOCK.VLD");
  EXPECT_EQ(empty_data_file(ref), 0) << error_number();
  // A successful run leaves none of its temporary files behind; one left over would block the next
  // emptying.
  for (const char* ext : {".DA!", ".HD!", ".VL!"}) EXPECT_FALSE(fake.exists(std::string("STOCK") + ext)) << ext;
  ASSERT_EQ(db_open(6, 1, 8, 4), 0) << error_number();
  FCB_T* f = open_file_block(6);
  EXPECT_EQ(fcb_compression(f), 3);
  uint8_t table[CODE_TABLE_SIZE];
  custom_code_table(table);
  EXPECT_EQ(std::memcmp(f->code_table->bytes, table, CODE_TABLE_SIZE), 0);
  EXPECT_EQ(fcb_u32(f, H_HIGHEST), 0u);
  EXPECT_EQ(fcb_u32(f, H_IN_USE), 0u);
  EXPECT_EQ(verify_file(6), "");  // every index, the 16th too, holds no key
  // Index numbers start at 1 and the array at 0, so index 16 sits in slot 15.
  for (int i = 1; i <= 16; ++i) EXPECT_NE(f->isfiles[i - 1], nullptr) << i;
  // A new record is found by index 16 and by no stale key.
  db_clear(6);
  // S5 was among the 30 codes stored before the emptying, so a key left behind in an index would
  // show up here.
  ASSERT_TRUE(put_field_string(6, 1, "S5"));
  ASSERT_TRUE(db_save(6));
  EXPECT_EQ(verify_file(6), "");
  EXPECT_EQ(file("STOCK.HDR").substr(20), file("STOCK.DAT").substr(20, header_defined_size(2) - 20));
}

TEST_F(MaintEmpty, ALeftoverTemporaryIsLeftAloneAndTheFileKept) {
  make(0, 1, 4);
  std::string dat = file("STOCK.DAT");
  fake.put("STOCK.DA!", "the only copy");
  EXPECT_EQ(empty_data_file(ref), 1);
  // The same error number as a copy whose target cannot be opened. The emptying stops before it
  // changes the data file, and the leftover is neither overwritten nor deleted.
  EXPECT_EQ(error_number(), 4115);
  clear_error();
  EXPECT_EQ(file("STOCK.DA!"), "the only copy");
  EXPECT_EQ(file("STOCK.DAT"), dat);
}

}  // namespace
}  // namespace qx::test
