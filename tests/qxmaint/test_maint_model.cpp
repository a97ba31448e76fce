// QXMAINT's work model on in-memory files: status bits, index levels and record lengths,
// filelist.cfg entries read and written, definitions opened, made in memory and released, and
// the deletion of a file.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/isam/filetab.h"
#include "lib/getqx.h"
#include "qxfutil/ddwork.h"
#include "qxfutil/delfiles.h"
#include "qxfutil/mtext.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxmaint/maint_texts.h"

namespace qx::test {
namespace {

class MaintModel : public MaintEngineTest {
 protected:
  // A data file as entry n of a filelist.cfg that ends after entry `last`.
  void make_file(int n, const std::string& root, FIX_HEADER_T h, int last = 20) {
    h.fields = laid_out(h.fields);
    ASSERT_TRUE(make_data_file(root, h));
    // The list is written whole with this single entry, so a second call in one test would replace
    // the first file's entry.
    fake.put("filelist.cfg", fixture_filelist({{n, root, root + " data", h.logical}}, last));
  }
};

TEST_F(MaintModel, StatusBitsAndTheChangeGroup) {
  FILE_REF_T f = file_ref(7);
  EXPECT_TRUE(test_status(f, ST_NO_RECORD));
  new_work_record(7);
  EXPECT_FALSE(test_status(f, ST_NO_RECORD));
  set_status(f, ST_ANY_CHANGE, true);
  // 0x0E is bits 1, 2 and 3: setting the group sets each of its members. Clearing ST_ALLOCATED
  // then takes out bit 2 and leaves 0x0A, and testing the group needs just one member still set.
  EXPECT_EQ(dd_status[7], 0x0Eu);
  set_status(f, ST_ALLOCATED, false);
  EXPECT_TRUE(test_status(f, ST_ANY_CHANGE));  // bits 1 and 3 still set
  set_status(f, ST_ANY_CHANGE, false);
  EXPECT_EQ(dd_status[7], 0u);
  EXPECT_FALSE(test_status(f, ST_ANY_CHANGE));
  set_status(f, ST_NEW_TABLE, true);  // a new compression table is a change
  EXPECT_EQ(dd_status[7], (1u << 12) | 2u);
  mark_changed(9);
  EXPECT_EQ(dd_global_status, 2u);
  // The argument is a mask, not a bit number: files 7 and 9 both carry bit 1 by now.
  EXPECT_EQ(count_with_status(2u), 2);
}

TEST(MaintLevels, IndexLevelsForKeyLengthAndCapacity) {
  const struct { int k; uint32_t r; int levels; } rows[] = {
      {0, 1000, 0}, {-1, 1000, 0}, {600, 1000, 0}, {510, 1, 1},  // c 1 counts as 2
      {510, 2, 2}, {510, 8, 4}, {10, 50, 1}, {10, 51, 2}, {10, 2601, 3}, {4, 126, 1},
      {4, 127, 2}, {4, 127 * 127, 3}};
  // The rows fit the smallest n for which c to the power n exceeds the capacity. For key length
  // 10, c is 51: 50 needs one level, 51 needs two, and 2601, which is 51 squared, needs three. Key
  // lengths 0, -1 and 600 give 0 levels.
  for (const auto& row : rows)
    EXPECT_EQ(index_levels(row.k, row.r), row.levels) << row.k << " " << row.r;
}

TEST_F(MaintModel, RecordLengthLeavesOutOverlapsAndCountsTextUnits) {
  FIX_HEADER_T h;
  h.fields = {{1, 10, FT_A}, {1, 4, FT_N, 1}, {1, 2, FT_T}, {3, 4, FT_O}, {1, 3, FT_D}};
  make_file(3, "LEN", h);
  ASSERT_EQ(allocate_tables(), 0);
  ASSERT_EQ(open_definition(file_ref(3), false), 5);
  clear_error();  // no .TAG
  // The sum is 49. The FT_T field's length of 2 counts as 32 bytes, while the FT_O field lies over
  // bytes already counted and adds nothing.
  EXPECT_EQ(definition_record_length(file_ref(3)), 10 + 4 + 32 + 3);
  EXPECT_EQ(field_length_of(file_ref(3, 3)), 32);
  // One decimal byte holds two digits, so the 1 in the field definition reads back as 2.
  EXPECT_EQ(field_decimals_of(file_ref(3, 2)), 2);
  EXPECT_EQ(field_type_of(file_ref(3, 4)), FT_O);
  EXPECT_EQ(release_definition(file_ref(3)), 0);
}

TEST_F(MaintModel, LoadingCutsLongNamesAndStopsAtTheEnd) {
  std::string list = fixture_filelist({{2, "ALPHA", "Alpha file", "ALPHA"}, {5, "BETA", "", "B"}}, 10);
  // Entry 4: every field filled to its end without a zero.
  std::memset(&list[4 * 128], 'R', 41);
  // The three parts start at 0, 41 and 74 and take 41 + 33 + 54 = 128 bytes, exactly one entry, so
  // a read that ran past one name would pick up the letters of the next.
  std::memset(&list[4 * 128 + 41], 'D', 33);
  std::memset(&list[4 * 128 + 74], 'L', 54);
  fake.put("filelist.cfg", list);
  ASSERT_EQ(allocate_tables(), 0);
  EXPECT_FALSE(error_pending());
  // Entry 5 has an empty display name and still gets a work record; the numbers with empty entries
  // stay null.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(lpDDFiles[n] != nullptr, n == 2 || n == 4 || n == 5) << n;
  EXPECT_EQ(lpDDFiles[2]->lpszDisplayName, "Alpha file");
  // The last byte of each part never reaches the name: 41, 33 and 54 bytes become 40, 32 and 53
  // characters.
  EXPECT_EQ(lpDDFiles[4]->lpszRootName, std::string(40, 'R'));
  EXPECT_EQ(lpDDFiles[4]->lpszDisplayName, std::string(32, 'D'));
  EXPECT_EQ(lpDDFiles[4]->lpszVornName, std::string(53, 'L'));
  // The search includes the number it is given, so 9 returns itself, while 0 is no entry number
  // and the search yields 1.
  EXPECT_EQ(next_free_number(file_ref(0)), 1);
  EXPECT_EQ(next_free_number(file_ref(9)), 9);
}

TEST_F(MaintModel, WritingAnEntryPastTheEndFillsZeroRecordsFirst) {
  std::string list = fixture_filelist({{3, "OLD", "Old", "OLD"}}, 9);  // records 0..9
  fake.put("filelist.cfg", list);
  ASSERT_EQ(allocate_tables(), 0);
  const std::string root = "DATA/NEWFILE", display = "New file", logical = "NEWFILE";
  ASSERT_EQ(write_filelist_entry(20, root.c_str(), display.c_str(), logical.c_str()), 0);
  std::string got = file("filelist.cfg");
  // Record 0 counts as well, so entry 20 ends at 21 * 128. The old file held records 0 to 9, which
  // leaves 10 to 19 as the gap to fill.
  ASSERT_EQ(got.size(), 21u * 128);
  EXPECT_EQ(got.substr(0, 10 * 128), list);
  EXPECT_EQ(got.substr(10 * 128, 10 * 128), std::string(10 * 128, '\0'));
  std::string want(128, '\0');
  want.replace(0, root.size(), root);
  want.replace(41, display.size(), display);
  want.replace(74, logical.size(), logical);
  EXPECT_EQ(got.substr(20 * 128), want);
  // Without texts the work record's names are written; remove_entry empties the entry.
  ASSERT_EQ(write_filelist_entry(3, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(file("filelist.cfg").substr(3 * 128, 128), list.substr(3 * 128, 128));
  ASSERT_EQ(remove_entry(3), 0);
  EXPECT_EQ(file("filelist.cfg").substr(3 * 128, 128), std::string(128, '\0'));
  EXPECT_EQ(lpDDFiles[3], nullptr);
}

TEST_F(MaintModel, ShortTagNamesTheRestAndLeavesError62) {
  FIX_HEADER_T h;
  h.logical = "CUST";
  h.fields = {{1, 10, FT_A, 0, 1}, {1, 4, FT_N}, {1, 6, FT_A}};
  h.indexes = {FIX_INDEX_T{{1}, {}, false}};
  make_file(4, "CUST", h);
  fake.put("CUST.TAG", "NAME          \r\n\r\n");
  ASSERT_EQ(allocate_tables(), 0);
  // The field count comes back even though an error is pending, so a caller has to look at the
  // error separately. The .TAG has a padded name for field 1, an empty line for field 2 and no
  // line for field 3.
  EXPECT_EQ(open_definition(file_ref(4), false), 3);
  EXPECT_EQ(error_number(), 62);
  clear_error();
  EXPECT_STREQ(field_name(file_ref(4, 1)), "NAME");
  EXPECT_STREQ(field_name(file_ref(4, 2)), "FIELD2");
  EXPECT_STREQ(field_name(file_ref(4, 3)), "FIELD3");
  EXPECT_STREQ(field_name(file_ref(4, 0)), "RECNUM");
  EXPECT_TRUE(test_status(file_ref(4), ST_LOADED));
  EXPECT_TRUE(test_status(file_ref(4), ST_CHECKSUMS));
  EXPECT_FALSE(test_status(file_ref(4), ST_CHANGED));  // the header's logical name agrees
  EXPECT_EQ(key_length(file_ref(4), 1), 10);
  EXPECT_EQ(GetIndexStatusBit(file_ref(4), 2, 0, IX_UNDEFINED), 1);
  EXPECT_EQ(main_index_of(file_ref(4, 1)), 1);
  // Index 16 is an index like the others; 17 is not one.
  SetIndexStatusBit(file_ref(4), 16, 0, IX_DELETE, 1);
  EXPECT_EQ(GetIndexStatusBit(file_ref(4), 16, 0, IX_DELETE), 1);
  // Index i is kept in bit i - 1, so index 16 is bit 15, the top bit of a 16-bit mask.
  EXPECT_EQ(lpDDFiles[4]->index_files_to_delete, 0x8000);
  EXPECT_EQ(segment_count(file_ref(4), 17), 0);  // error 8215, shown at once
  // The release reads the entry again.
  EXPECT_EQ(release_definition(file_ref(4)), 0);
  ASSERT_NE(lpDDFiles[4], nullptr);
  EXPECT_EQ(lpDDFiles[4]->names_loaded, 0);
  EXPECT_EQ(open_file_block(4), nullptr);
}

TEST_F(MaintModel, DefinitionsMadeInMemoryAreNotReadAgain) {
  fake.put("filelist.cfg", fixture_filelist({{6, "SIX", "Six", "SIX"}}, 10));
  ASSERT_EQ(allocate_tables(), 0);
  ASSERT_EQ(allocate_definition(6), 0);
  // 0x45 is bits 0, 2 and 6; bit 2 is ST_ALLOCATED.
  EXPECT_EQ(dd_status[6], 0x45u);
  FCB_T* f = open_file_block(6);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->image[H_BYTE_ORDER], 1);
  EXPECT_EQ(f->image[H_HEADER_BLOCKS], 6);
  EXPECT_EQ(f->image[H_LAYOUT_MARK], 30);
  EXPECT_EQ(f->image[H_LAYOUT], 30);
  EXPECT_EQ(f->image[H_MODE], 0x5B);
  SetFileVornName(file_ref(6), "AVERYLONGLOGICALNAME");
  // The logical name is cut to 15 characters and must end in a zero, since this string is read up
  // to the first one.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->image + H_LOGICAL_NAME)), "AVERYLONGLOGICA");
  EXPECT_EQ(release_definition(file_ref(6)), 0);
  EXPECT_EQ(open_file_block(6), nullptr);
  // Although filelist.cfg has an entry 6, the work record is gone after the release, unlike that
  // of a definition opened from disk.
  EXPECT_EQ(lpDDFiles[6], nullptr);
}

TEST_F(MaintModel, DeletingAFileAlongThePath) {
  EXPECT_EQ(delete_file("NOWHERE.DAT"), 4119);
  clear_error();
  fake.put("THERE.K16", "x");
  EXPECT_EQ(delete_file("THERE.K16"), 0);
  EXPECT_FALSE(fake.exists("THERE.K16"));
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

std::vector<std::pair<int, std::string>> deletion_lines;
// The callback is a plain function that carries no state of its own, so the lines gather in a
// global that the test empties before the run.
void keep_line(int text, const char* name) { deletion_lines.emplace_back(text, name); }

// The files of an entry go: indexes 1..16, the header copy beside the .DAT only (another
// directory's copy found first along the path stays), .FD, .TAG, .VLD and .DAT.
TEST_F(MaintModel, DeletingAnEntrysFilesKeepsOtherDirectoriesCopies) {
  build_search_path("OTHER;DATA");
  FIX_HEADER_T h;
  h.logical = "CUST";
  h.compression = 2;
  h.fields = laid_out({{1, 6, FT_A}, {1, 4, FT_A}});
  for (int i = 0; i < 16; ++i) h.indexes.push_back({{1 + i % 2}, {}, false});
  // The definition is emptied before the data file is made, so the deletion must step over number
  // 4 and still go on to 16.
  h.indexes[3].fields.clear();  // index 4 is not defined
  ASSERT_TRUE(make_data_file("DATA/CUST", h));
  h.indexes[3].fields = {1};
  fake.put("DATA/CUST.HDR", "copy");
  fake.put("OTHER/CUST.HDR", "another copy");
  fake.put("DATA/CUST.TAG", "A\r\nB\r\n");
  fake.put("DATA/CUST.FD", "#REPLACE");
  fake.put("DATA/filelist.cfg", fixture_filelist({{3, "CUST", "Customers", "CUST"}}, 5));
  ASSERT_EQ(allocate_tables(), 0);
  deletion_lines.clear();
  EXPECT_EQ(delete_definition_files(file_ref(3), keep_line), 0) << error_number();
  EXPECT_FALSE(error_pending());
  std::vector<std::pair<int, std::string>> want;
  // The comparison covers order as well as content. Only the .HDR line carries a directory,
  // because that copy is located beside the .DAT; the .DAT itself goes last.
  for (int i = 1; i <= 16; ++i)
    if (i != 4) want.emplace_back(16443, "CUST.K" + std::to_string(i));
  want.emplace_back(16443, "DATA/CUST.HDR");
  for (const char* name : {"CUST.FD", "CUST.TAG", "CUST.VLD", "CUST.DAT"}) want.emplace_back(16443, name);
  EXPECT_EQ(deletion_lines, want);
  for (const char* gone : {"DATA/CUST.K16", "DATA/CUST.K1", "DATA/CUST.HDR", "DATA/CUST.DAT", "DATA/CUST.VLD",
                           "DATA/CUST.TAG", "DATA/CUST.FD"})
    EXPECT_FALSE(fake.exists(gone)) << gone;
  EXPECT_TRUE(fake.exists("OTHER/CUST.HDR"));
  // The search path is global and would otherwise still name OTHER and DATA in later tests.
  build_search_path("");
}

}  // namespace
}  // namespace qx::test
