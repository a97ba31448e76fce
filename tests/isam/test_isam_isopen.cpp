// Opening and closing data files: filelist.cfg entries, the state right after an open, index
// files opened case-insensitively, a missing index file, read-only files, the field-to-index
// map, closing one and all, and the index verifier on an opened file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/isam/btree.h"
#include "lib/isam/collate.h"
#include "lib/isam/dbhdr.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"
#include "tests/support/tempdir.h"

namespace qx {
namespace {

using ENTRIES = std::vector<std::pair<std::string, uint32_t>>;

// Fields: 1 NAME A(4) at 1, 2 QTY N(3) at 5, 3 NOTE T(1 unit) at 8, 4 WHOLE O(7) at 1.
// Indexes: 1 NAME, 2 QTY then RECNUM, 3 NAME descending.
test::FIX_HEADER_T parts_header() {
  test::FIX_HEADER_T h;
  // The last stored byte is 23, the end of NOTE, which leaves one byte of the record unused.
  h.record_length = 24;
  h.reread = 0;
  // NOTE's length of 1 is a unit of 16 bytes, so it covers 8 to 23. WHOLE adds no bytes of its
  // own: it lies over NAME and QTY.
  h.fields = {{1, 4, 0, 0, 1}, {5, 3, 1, 0, 2}, {8, 1, 5}, {1, 7, 3}};
  h.indexes = {{{1}, {}}, {{2, 0}, {}}, {{1}, {1}}};
  // The counters must match the three records that put_parts writes.
  h.highest = h.in_use = 3;
  h.logical = "PARTS";
  return h;
}

// Keys hold collating weights, not characters. For a descending segment each weight is
// complemented, so a plain byte comparison puts the larger text first: a weight of 0x41 would
// become 0xBE.
std::string name_key(const std::string& text, bool descending = false) {
  std::string k;
  for (char c : text) {
    uint8_t w = collate_weight(uint8_t(c));
    k += char(descending ? uint8_t(~w) : w);
  }
  return k;
}

// Builds the 6-byte key of index 2: three bytes of packed number, then the record number in three
// bytes, highest first, so that equal quantities sort by record. qty_key(5, 1) gives 10 00 05 00
// 00 01. The length 2 is passed because the literal contains a zero byte.
std::string qty_key(uint8_t low, uint32_t recno) {
  return std::string("\x10\x00", 2) + char(low) + char(recno >> 16) + char(recno >> 8) + char(recno);
}

// Runs each test on fake files with one small data set. Entries 5, 7 and 200 of the list lead to
// the same files, and entry 9 has no root name.
class OpenTest : public ::testing::Test {
 protected:
  // The fake files go in before anything touches a file, and the open-file table and the list are
  // reset so that no state of an earlier test is used.
  void SetUp() override {
    fake.install();
    clear_error();
    file_table_clear();
    filelist_close();
    fake.put("filelist.cfg", test::fixture_filelist({{5, "data/parts", "Parts", "PARTS"},
                                                    {7, "data/parts", "Again", "AGAIN"},
                                                    {9, "", "", ""},
                                                    {200, "data/parts", "Far", "FAR"}}));
    put_parts(parts_header());
  }
  // Files are closed while the fake file system, a member of this fixture, still exists.
  void TearDown() override {
    db_close_all();
    filelist_close();
    clear_error();
  }
  // Writes the data file and its indexes as a matching set; tests that spoil one of them call it
  // again to start afresh.
  void put_parts(const test::FIX_HEADER_T& h, bool with_index3 = true) {
    // Records 1 to 3 are BETA, ALFA and CHAR. The explicit length 7 is needed because the zero
    // byte inside the number would otherwise end the string.
    fake.put("data/parts.DAT", test::fixture_data_file(h, {std::string("BETA\x10\x00\x05", 7), std::string("ALFA\x10\x00\x09", 7), std::string("CHAR\x10\x00\x01", 7)}));
    // Entries are given in key order with their record numbers, so ALFA comes first and points to
    // record 2.
    fake.put("data/parts.K1", test::fixture_index_file(4, 2, {{name_key("ALFA"), 2}, {name_key("BETA"), 1}, {name_key("CHAR"), 3}}));
    fake.put("data/parts.K2", test::fixture_index_file(6, 2, {{qty_key(1, 3), 3}, {qty_key(5, 1), 1}, {qty_key(9, 2), 2}}));
    // SetUp has already written this file, so leaving it out means deleting it.
    if (!with_index3) plat::file_ops().unlink("data/parts.K3");
    if (with_index3)
      fake.put("data/parts.K3", test::fixture_index_file(4, 2, {{name_key("CHAR", true), 3}, {name_key("BETA", true), 1}, {name_key("ALFA", true), 2}}));
  }
  // Returns the error number and not the result of db_open, because an open can report an error
  // and still leave the file open, as with a missing index.
  int open5() {
    clear_error();
    db_open(5, 1, 8, 4);
    int e = error_number();
    return e;
  }
  plat::FakeFiles fake;
};

TEST_F(OpenTest, OpenedFileIsReadyToUse) {
  ASSERT_EQ(open5(), 0);
  FCB_T* f = open_file_block(5);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(cfile, f);
  EXPECT_EQ(cfile_number, 5);
  // The buffer is cleared: blanks, a positive zero in the number, zeros in the text field.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record), 4), "    ");
  // QTY starts at byte 4; its high half byte 1 is the positive sign and the digits are zero.
  EXPECT_EQ(f->record[4], 0x10);
  EXPECT_EQ(f->record[5], 0x00);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record + 7), 16), std::string(16, '\0'));
  EXPECT_EQ(fcb_current_record(f), 0);
  EXPECT_EQ(f->image[H_ACTIVE], 0);
  EXPECT_EQ(f->image[H_KEYS_DUE], 1);
  EXPECT_EQ(fcb_mode(f), MODE_NO_REREAD);  // re-read option 0
  for (int i = 0; i < 3; ++i) ASSERT_NE(f->isfiles[i], nullptr) << i;
  // Three indexes are defined, so the fourth slot must stay empty.
  EXPECT_EQ(f->isfiles[3], nullptr);
  EXPECT_EQ(f->isfiles[0]->kept_levels, 2);
  // Three bytes of QTY and three of the record number make 6.
  EXPECT_EQ(f->isfiles[1]->key_length, 6);
  EXPECT_EQ(test::verify_file_indexes(5), "");
  int32_t r = 0;
  const std::string k = name_key("BETA");
  // The search for a greater key passes BETA itself and stops at CHAR, which is record 3.
  ASSERT_EQ(btree_access(f->isfiles[0], reinterpret_cast<const uint8_t*>(k.data()), &r, BT_SEARCH, REL_GT), 0);
  EXPECT_EQ(r, 3);
}

TEST_F(OpenTest, FieldIndexMapFollowsOverlaps) {
  ASSERT_EQ(open5(), 0);
  // Bit 0 stands for index 1, bit 1 for index 2 and so on: NAME in indexes 1 and 3 gives 1 + 4 =
  // 5. WHOLE is in no index itself but shares bytes with all three.
  const uint16_t* map = open_file_block(5)->field_index_map;
  EXPECT_EQ(map[0], 0x0002);  // RECNUM in index 2
  EXPECT_EQ(map[1], 0x0005);  // NAME: indexes 1 and 3
  EXPECT_EQ(map[2], 0x0002);
  EXPECT_EQ(map[3], 0x0000);
  EXPECT_EQ(map[4], 0x0007);  // the overlap covers NAME and QTY
}

TEST_F(OpenTest, OpeningAnOpenFileChangesNothing) {
  ASSERT_EQ(open5(), 0);
  FCB_T* f = open_file_block(5);
  // The mark would be lost if the second open cleared the buffer as a first open does.
  f->record[0] = 'Z';
  ASSERT_EQ(open5(), 0);
  EXPECT_EQ(open_file_block(5), f);
  EXPECT_EQ(f->record[0], 'Z');
}

TEST_F(OpenTest, EntryWithoutRootNameTouchesNoFile) {
  const int handles = fake.open_handles();
  clear_error();
  EXPECT_EQ(db_open(9, 1, 8, 4), 1);
  EXPECT_EQ(error_number(), 75);
  // If nothing was open before, reading the list adds one handle; otherwise the count must not
  // change.
  EXPECT_EQ(fake.open_handles(), handles + (handles ? 0 : 1));  // only filelist.cfg
  clear_error();
  EXPECT_EQ(db_open(12, 1, 8, 4), 1);  // beyond the list's entries
  EXPECT_EQ(error_number(), 75);
}

TEST_F(OpenTest, MissingIndexFileMarksItBatchInMemoryOnly) {
  put_parts(parts_header(), false);
  // The error is reported, yet the file is open and usable through its other indexes.
  EXPECT_EQ(open5(), 43);
  EXPECT_EQ(std::string(err_state.detail), "PARTS");
  FCB_T* f = open_file_block(5);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(index_is_batch(f, 3));
  EXPECT_EQ(f->isfiles[2], nullptr);
  ASSERT_NE(f->isfiles[0], nullptr);
  clear_error();
  // The verifier leaves batch indexes out; the others still agree with the data.
  EXPECT_EQ(test::verify_file_indexes(5), "");
  // A header write does not make index 3 batch on disk.
  ASSERT_EQ(write_header(f), 0);
  std::string dat;
  fake.get("data/parts.DAT", &dat);
  // This is the first byte of the third index definition: 1 means one segment, and a batch index
  // would have 0x80 added.
  EXPECT_EQ(uint8_t(dat[176 + 2 * 34]), 1);
  db_close(5);
  // With the index file back, the next open must find no trace of the earlier batch mark.
  put_parts(parts_header());
  ASSERT_EQ(open5(), 0);
  EXPECT_FALSE(index_is_batch(open_file_block(5), 3));
}

TEST_F(OpenTest, CloseAllClosesOnlyOpenEntriesAndForgetsTheSelection) {
  ASSERT_EQ(open5(), 0);
  clear_error();
  ASSERT_EQ(db_open(200, 0, 8, 8), 0);
  ASSERT_EQ(db_open(7, 0, 8, 8), 0);  // the same files under another number
  EXPECT_EQ(cfile_number, 7);
  // Closing the selected file leaves nothing selected, although 5 and 200 are still open.
  db_close(7);
  EXPECT_EQ(cfile_number, 0);
  EXPECT_EQ(cfile, nullptr);
  // Number 7 is already closed, and passing over it must not raise an error.
  db_close_all();
  for (int n : {5, 7, 200}) EXPECT_EQ(open_file_block(n), nullptr) << n;
  EXPECT_EQ(fake.open_handles(), 1);  // filelist.cfg stays open
  EXPECT_FALSE(error_pending());
}

TEST_F(OpenTest, WriteProtectedFileGetsTheReadOnlyModes) {
  fake.set_read_only("data/parts.DAT", true);
  ASSERT_EQ(open5(), 0);
  // The two modes are combined: the missing write access is added to the mode that the header's
  // re-read option of 0 already gives.
  EXPECT_EQ(fcb_mode(open_file_block(5)), MODE_NO_WRITE_ACCESS | MODE_NO_REREAD);
}

TEST_F(OpenTest, OneRecordFileIsPositionedOnItsRecord) {
  test::FIX_HEADER_T h = parts_header();
  // With a maximum of one record, opening loads that record at once, whereas the three-record file
  // starts with none active.
  h.max_records = 1;
  h.highest = h.in_use = 1;
  // Without index definitions, the index files left by SetUp play no part in this open.
  h.indexes.clear();
  fake.put("data/parts.DAT", test::fixture_data_file(h, {std::string("SOLE\x10\x00\x02", 7)}));
  ASSERT_EQ(open5(), 0);
  FCB_T* f = open_file_block(5);
  EXPECT_EQ(fcb_current_record(f), 1);
  EXPECT_EQ(f->image[H_ACTIVE], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record), 4), "SOLE");
}

TEST_F(OpenTest, OpenUnderAnExplicitRootName) {
  clear_error();
  // Number 30 has no entry in the list, so the root name comes from the call. Its capitals still
  // lead to the files stored in small letters, and the block keeps the name as given.
  ASSERT_EQ(db_open_as(30, "DATA/PARTS", 0, 12, 0), 0);
  FCB_T* f = open_file_block(30);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(f->root), "DATA/PARTS");
  ASSERT_NE(f->isfiles[0], nullptr);
  EXPECT_EQ(f->isfiles[1]->kept_levels, 0);
}

TEST_F(OpenTest, DamagedHeaderOrIndexFailsWithTheLogicalName) {
  std::string dat;
  fake.get("data/parts.DAT", &dat);
  // One flipped bit inside the first index definition, which covers bytes 176 to 209, must be
  // enough to make the open fail.
  dat[200] = char(dat[200] ^ 1);
  fake.put("data/parts.DAT", dat);
  EXPECT_EQ(open5(), 4124);
  EXPECT_EQ(std::string(err_state.detail), "PARTS");
  EXPECT_EQ(open_file_block(5), nullptr);
  EXPECT_EQ(fake.open_handles(), 1);
  // An index whose key length is not the definition's does not open.
  put_parts(parts_header());
  // Index 2 has keys of 6 bytes by its definition, so a file made for 5 is left unopened, with the
  // same error as a missing one and the data file still open.
  fake.put("data/parts.K2", test::fixture_index_file(5, 2, {}));
  EXPECT_EQ(open5(), 43);
  EXPECT_EQ(open_file_block(5)->isfiles[1], nullptr);
}

TEST_F(OpenTest, VerifierFindsIndexesThatDisagreeWithTheData) {
  // Each case spoils index 1 only. Without BETA, record 1 has no key; BETA pointing to 3 is wrong
  // at the second entry; DUMB points to record 4, which is not live.
  struct { const char* what; ENTRIES entries; const char* fault; } cases[] = {
      {"a key missing", {{name_key("ALFA"), 2}, {name_key("CHAR"), 3}}, "record 1 has no key"},
      {"a wrong pointer", {{name_key("ALFA"), 2}, {name_key("BETA"), 3}, {name_key("CHAR"), 3}}, "entry 2 is for record 3"},
      {"a deleted record", {{name_key("ALFA"), 2}, {name_key("BETA"), 1}, {name_key("CHAR"), 3}, {name_key("DUMB"), 4}}, "not live"},
  };
  for (const auto& c : cases) {
    // The files are closed before their contents are replaced, since opening an open file would
    // change nothing.
    db_close_all();
    fake.put("data/parts.K1", test::fixture_index_file(4, 2, c.entries));
    test::FIX_HEADER_T h = parts_header();
    // The highest number becomes 4 while 3 stay in use: the fourth slot, all zeros, is a deleted
    // record.
    h.highest = 4;
    std::string file = test::fixture_data_file(h, {std::string("BETA\x10\x00\x05", 7), std::string("ALFA\x10\x00\x09", 7), std::string("CHAR\x10\x00\x01", 7), std::string(24, '\0')});
    fake.put("data/parts.DAT", file);
    fake.put("data/parts.K2", test::fixture_index_file(6, 2, {{qty_key(1, 3), 3}, {qty_key(5, 1), 1}, {qty_key(9, 2), 2}}));
    ASSERT_EQ(open5(), 0);
    std::string fault = test::verify_file_indexes(5);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    // Searching back from position 0 tests that the message starts with this text, so the fault is
    // put down to index 1.
    EXPECT_EQ(fault.rfind("index 1: ", 0), 0u) << c.what;
  }
}

// On the Linux file tree: files copied from DOS in capitals open under the names the engine
// builds (".DAT", ".k1").
TEST(OpenOnDisk, CapitalisedFilesOpenUnderTheEngineNames) {
  test::TempDir dir;
  file_table_clear();
  clear_error();
  test::FIX_HEADER_T h = parts_header();
  dir.write("PARTS.DAT", test::fixture_data_file(h, {std::string("BETA\x10\x00\x05", 7), std::string("ALFA\x10\x00\x09", 7), std::string("CHAR\x10\x00\x01", 7)}));
  dir.write("PARTS.K1", test::fixture_index_file(4, 2, {{name_key("ALFA"), 2}, {name_key("BETA"), 1}, {name_key("CHAR"), 3}}));
  dir.write("PARTS.K2", test::fixture_index_file(6, 2, {{qty_key(1, 3), 3}, {qty_key(5, 1), 1}, {qty_key(9, 2), 2}}));
  // The root name built below adds the 6 characters of "/parts" and must stay within 80.
  ASSERT_LE(dir.path().size() + 6, 80u);
  // The third index is created empty, with the 4-byte key length of NAME that its definition asks
  // for.
  index_create((dir.path() + "/PARTS.K3").c_str(), 4, 1000);
  EXPECT_EQ(db_open_as(4, (dir.path() + "/parts").c_str(), 1, 8, 8), 0) << error_number();
  FCB_T* f = open_file_block(4);
  ASSERT_NE(f, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NE(f->isfiles[i], nullptr) << i;
  // A match at position 0 means that the first fault reported concerns index 3, after the copied
  // indexes passed.
  EXPECT_EQ(test::verify_file_indexes(4).find("index 3: record"), 0u);  // K3 is empty
  db_close_all();
  // The open must have used the files in capitals and not created new ones under the small names.
  EXPECT_FALSE(dir.exists("parts.k1"));
  EXPECT_FALSE(dir.exists("parts.dat"));
  clear_error();
}

}  // namespace
}  // namespace qx
