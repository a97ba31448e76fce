// Files created from definition listings: header images of both listing layouts against the
// fixture encoder, .TAG and .FD bytes, file number 255, the filelist growing to an entry,
// taking over an existing file's records (and rebuilding index files whose definition
// changed), and the refusals of files that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "lib/dmdsteps.h"
#include "lib/filepool.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"

namespace qx {
namespace {

// Every line ends in CR LF, the last one too.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Fields: 1 CODE A10 (index 1, case-insensitive), 2 QTY N 6.2 (index 2 descending, then
// RECNUM), 3 WHOLE O over 1..14, 4 NOTE T of 2 units, 5 MADE D (index 3, then RECNUM;
// related to 5,1).
std::vector<std::string> parts_listing(const std::string& compression = "NONE") {
  // Tests change this listing by position, counting from 0: 8 record length, 9 maximum, 10
  // compression, 16 to 20 the fields, 21 the blank line after them, 25 the first line of index 2.
  // A line added or removed here shifts those positions. The closing " ----" lets tests append
  // further indexes at the end.
  return {
      "                       TESSARIN FILE MAINTENANCE",
      "",
      "FILE DEFINITION FOR FILE # 4",
      "--------------------------------------------",
      "Root name       : PARTS",
      "Display name    : Parts list",
      "Logical name    : PARTS",
      "--------------------------------------------",
      "Record length   : 64",
      "Maximum records : 1000",
      "Compression     : " + compression,
      "Re-use deleted  : YES",
      "Re-read option  : NO",
      "Header checks   : YES",
      "",
      "No. Name   Type Length Offset Index Relation",
      " 1  CODE   A    10     1      1",
      " 2  QTY    N    6.2    11     2",
      " 3  WHOLE  O    14     1",
      " 4  NOTE   T    32     15",
      " 5  MADE   D    3      47     3     SUPPLIER.CODE (5,1)",
      "",
      "Index Field Desc Case Segs",
      " 1  CODE   NO   YES  -  -  1",
      " ----",
      " 2  QTY    YES  NO   -  -  2",
      "    RECNUM NO   NO",
      " ----",
      " 3  MADE   NO   NO   -  -  2",
      "    RECNUM NO   NO",
      " ----",
  };
}

test::FIX_HEADER_T parts_fixture() {
  test::FIX_HEADER_T h;
  h.record_length = 64;
  h.max_records = 1000;
  h.reuse = 1;
  h.reread = 0;
  h.logical = "PARTS";
  // Each field gives offset, length, type, decimals, index and related file and field. QTY 6.2 has
  // 8 digits packed in 4 bytes, and its two decimals are stored as 1. WHOLE covers bytes 1 to 14,
  // the same bytes as CODE and QTY. NOTE is stored as length 2, two units of 16 bytes, which is
  // why MADE starts at 15 + 32 = 47.
  h.fields = {{1, 10, 0, 0, 1}, {11, 4, 1, 1, 2}, {1, 14, 3}, {15, 2, 5}, {47, 3, 2, 0, 3, 5, 1}};
  // Field 0 is RECNUM, and the flags are 1 for descending and 2 for case-insensitive.
  h.indexes = {{{1}, {2}}, {{2, 0}, {1, 0}}, {{5, 0}, {}}};
  return h;
}

// Dots fill the label up to 29 characters, so the value starts in column 30. A label longer than
// 29 would be cut.
std::string field30(const char* label, const char* value) {
  std::string s = label;
  s.resize(29, '.');
  return s + value;
}

class CreateTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    // The base class goes first, since the files below are put into the fake file system it sets
    // up.
    EngineOnFakeFiles::SetUp();
    fake.put("filelist.cfg", test::fixture_filelist({{1, "OTHER", "Other", "OTHER"}}, 2));
    fake.put("PARTS.DEF", join(parts_listing()));
  }
  // Saves records (CODE, QTY as text digits) into open file n.
  void add(int n, const char* code, int qty) {
    // Clearing the buffer makes the save below create a new record instead of changing the one
    // saved before.
    db_clear(n);
    ASSERT_TRUE(put_field_string(n, 1, code));
    uint8_t num[12] = {};
    // One byte takes two decimal digits, 47 becoming 0x47, so qty must lie in 0 to 99; higher
    // digits are dropped.
    num[6] = uint8_t(((qty / 10) % 10) << 4 | (qty % 10));
    ASSERT_TRUE(put_field_number(n, 2, num));
    // A failed assertion ends only this helper, and the calling test goes on.
    ASSERT_TRUE(db_save(n)) << error_number();
  }
};

TEST_F(CreateTest, NewerListingMakesTheExactFiles) {
  // Number 0 takes the file number from the listing ("FILE # 4"), and the call returns the number
  // used.
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
  std::string header = test::fixture_header(parts_fixture());
  std::string dat = file("PARTS.DAT");
  // The header takes 3072 bytes and is followed by one slot of the record length, 64.
  ASSERT_EQ(dat.size(), 3072u + 64u);
  EXPECT_EQ(dat.substr(0, 3072), header);
  EXPECT_EQ(dat.substr(3072), std::string(64, '\0'));  // record slot 0
  // The copy carries the same image; its bytes 16-19 hold nothing on disk.
  std::string copy = file("PARTS.HDR");
  // The copy ends after the field table: 736 bytes and 8 for each of the five fields, 776 in all.
  ASSERT_EQ(copy.size(), 736u + 5 * 8);
  EXPECT_EQ(copy.substr(0, 16), header.substr(0, 16));
  EXPECT_EQ(copy.substr(20), header.substr(20, 736 + 5 * 8 - 20));
  // The key length is the sum of the segments: CODE 10, QTY 4 plus RECNUM 3, MADE 3 plus RECNUM 3.
  // An empty entry list gives the index file as it stands before the first insert.
  EXPECT_EQ(file("PARTS.K1"), test::fixture_index_file(10, 2, {}));
  EXPECT_EQ(file("PARTS.K2"), test::fixture_index_file(7, 2, {}));
  EXPECT_EQ(file("PARTS.K3"), test::fixture_index_file(6, 2, {}));
  EXPECT_FALSE(fake.exists("PARTS.K4"));
  EXPECT_FALSE(fake.exists("PARTS.VLD"));
  EXPECT_EQ(file("PARTS.TAG"), "CODE\r\nQTY\r\nWHOLE\r\nNOTE\r\nMADE\r\n");
  // The letter after the bar follows the field type: N for numbers, D for dates, S for the text,
  // overlap and T fields. RECNUM is written as field 0 of the file.
  EXPECT_EQ(file("PARTS.FD"),
            "#REPLACE FILE4 PARTS\r\n#REPLACE PARTS.RECNUM |FN4,0\r\n#REPLACE PARTS.CODE |FS4,1\r\n"
            "#REPLACE PARTS.QTY |FN4,2\r\n#REPLACE PARTS.WHOLE |FS4,3\r\n"
            "#REPLACE PARTS.NOTE |FS4,4\r\n#REPLACE PARTS.MADE |FD4,5\r\n");
  // The filelist grew to entry 4, entry 3 zero, entry 4 the listing's names.
  std::string list = file("filelist.cfg");
  // Entries are 128 bytes and count from 0, so reaching entry 4 takes five of them.
  ASSERT_EQ(list.size(), 5u * 128u);
  EXPECT_EQ(list.substr(3 * 128, 128), std::string(128, '\0'));
  // The root name stands at 0, the display name at 41 and the logical name at 74; every other byte
  // must be zero.
  std::string entry(128, '\0');
  std::memcpy(&entry[0], "PARTS", 5);
  std::memcpy(&entry[41], "Parts list", 10);
  std::memcpy(&entry[74], "PARTS", 5);
  EXPECT_EQ(list.substr(4 * 128), entry);
  // The new file opens and takes records.
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  add(4, "B1", 5);
  add(4, "A2", 7);
  EXPECT_EQ(test::verify_file_indexes(4), "");
}

TEST_F(CreateTest, OlderListingMakesACurrentLayoutFile) {
  // In this layout a field line gives number, offset, length, type, index, related file and field,
  // and name. An N line has one more number, the decimals, before the index: "N  2 0 0 0" is two
  // decimals, no index and no relation.
  fake.put("ORDERS.DEF", join({"FILE DEFINITION LISTING  # 2", "-----",
                               field30("Root name", "ORDERS"), field30("Display name", "Orders"),
                               field30("Logical name", "ORDERS"), "-----", "Record length = 64",
                               "Maximum records = 5000", "Deleted records are RE-USED",
                               "Re-read option ACTIVE", "", "  1   1  10 A  1 0 0 CODE",
                               "  2  11   4 N  2 0 0 0 QTY", "  3  15   3 D  0 1 0 DATE", "",
                               "INDEX 1 - - 1", "INDEX 2 - - 2 0"}));
  // The number asked for, 7, wins over the listing's own 2. The listing name may also carry its
  // extension.
  ASSERT_EQ(create_file_from_def(7, "ORDERS.DEF", "", false), 7) << error_number();
  test::FIX_HEADER_T h;
  h.record_length = 64;
  h.max_records = 5000;
  // This listing has no line for header checks, and they come out off.
  h.checksums = false;
  h.logical = "ORDERS";
  h.fields = {{1, 10, 0, 0, 1}, {11, 4, 1, 1, 0}, {15, 3, 2, 0, 0, 1, 0}};
  h.indexes = {{{1}, {}}, {{2, 0}, {}}};
  EXPECT_EQ(file("ORDERS.DAT").substr(0, 3072), test::fixture_header(h));
  EXPECT_FALSE(fake.exists("ORDERS.HDR"));  // header checks off
  EXPECT_EQ(file("ORDERS.TAG"), "CODE\r\nQTY\r\nDATE\r\n");
}

TEST_F(CreateTest, CustomCompressionMakesAStandardFileWithAStore) {
  fake.put("PARTS.DEF", join(parts_listing("CUSTOM")));
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
  test::FIX_HEADER_T h = parts_fixture();
  h.compression = 2;
  std::string dat = file("PARTS.DAT");
  EXPECT_EQ(dat.substr(0, 3072), test::fixture_header(h));
  // A record slot in the .DAT is now 4 bytes instead of the record length of 64; the records
  // themselves go to the .VLD.
  EXPECT_EQ(dat.substr(3072), std::string(4, '\0'));  // pointer slot 0
  std::string vld = file("PARTS.VLD");
  ASSERT_EQ(vld.size(), 512u);
  EXPECT_EQ(get_le32(reinterpret_cast<const uint8_t*>(vld.data())), 1024u);
  EXPECT_EQ(vld.substr(4), std::string(508, '\0'));
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  add(4, "C1", 3);
  db_clear(4);
  // Lower case finds the record saved as "C1" because index 1 ignores case. The buffer was cleared
  // first, so the find starts from this value alone.
  put_field_string(4, 1, "c1");
  ASSERT_TRUE(db_find(4, 1, FIND_EQ)) << error_number();
}

TEST_F(CreateTest, FileNumber255WritesNoEntryNoSideFiles) {
  // The whole list is kept for comparison, so that neither a new entry nor a change of length can
  // pass.
  std::string list = file("filelist.cfg");
  ASSERT_EQ(create_file_from_def(255, "PARTS", "", false), 255) << error_number();
  EXPECT_TRUE(fake.exists("PARTS.DAT"));
  EXPECT_TRUE(fake.exists("PARTS.K3"));
  EXPECT_FALSE(fake.exists("PARTS.TAG"));
  EXPECT_FALSE(fake.exists("PARTS.FD"));
  EXPECT_EQ(file("filelist.cfg"), list);
}

TEST_F(CreateTest, PrefixAndListingErrors) {
  ASSERT_EQ(create_file_from_def(6, "PARTS", "data/", false), 6) << error_number();
  EXPECT_TRUE(fake.exists("data/PARTS.DAT"));
  // The prefix becomes part of the root name in the list. Eleven bytes are compared: the ten
  // characters and the zero that ends them.
  EXPECT_EQ(file("filelist.cfg").substr(6 * 128, 11), "data/PARTS" + std::string(1, '\0'));
  clear_error();
  EXPECT_EQ(create_file_from_def(0, "MISSING", "", false), 0);
  EXPECT_EQ(error_number(), 60);
  clear_error();
  std::vector<std::string> l = parts_listing();
  // 14 bytes from offset 60 would end at byte 73.
  l[18] = " 3  WHOLE  O    14     60";  // ends beyond the 64-byte record
  fake.put("BAD.DEF", join(l));
  EXPECT_EQ(create_file_from_def(0, "BAD", "", false), 0);
  EXPECT_EQ(error_number(), 61);
}

TEST_F(CreateTest, RecreatingKeepsRecordsAndRebuildsChangedIndexes) {
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0);
  add(4, "B1", 5);
  add(4, "A2", 7);
  add(4, "C3", 1);
  db_close(4);
  // The files are read after db_close, so these images hold all that the session wrote.
  std::string k1 = file("PARTS.K1"), k2 = file("PARTS.K2");
  std::string counters = file("PARTS.DAT").substr(0, 16);

  // The same listing: records, counters and index files stay.
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
  EXPECT_EQ(file("PARTS.DAT").substr(0, 16), counters);
  EXPECT_EQ(file("PARTS.K1"), k1);
  EXPECT_EQ(file("PARTS.K2"), k2);

  // Index 2 now ascending and a new index 4 on CODE and QTY: both are built from the records.
  std::vector<std::string> l = parts_listing();
  // Only the descending flag changes. Key length and fields stay the same, so the rebuild must be
  // set off by the flag alone.
  l[25] = " 2  QTY    NO   NO   -  -  2";
  l.insert(l.end(), {" 4  CODE   NO   NO   -  -  2", "    QTY    NO   NO", " ----"});
  l[9] = "Maximum records : 2000";  // the kept file keeps its counters, the maximum among them
  fake.put("PARTS.DEF", join(l));
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4) << error_number();
  EXPECT_EQ(file("PARTS.DAT").substr(0, 16), counters);
  EXPECT_EQ(file("PARTS.K1"), k1);
  // Inverted and plain QTY bytes differ, so an index file left as it was would show here.
  EXPECT_NE(file("PARTS.K2"), k2);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  FCB_T* f = open_file_block(4);
  EXPECT_EQ(fcb_u32(f, H_IN_USE), 3u);
  EXPECT_EQ(test::verify_file_indexes(4), "");
  // The key is CODE with 10 bytes and QTY with 4, hence 14.
  test::INDEX_WALK_T w = test::walk_index_file("PARTS.K4", 14);
  ASSERT_TRUE(w.ok) << w.problem;
  EXPECT_EQ(w.entries.size(), 3u);
  db_clear(4);
  // The search starts from the cleared buffer, and GT must stop at the smallest quantity: 1 (C3)
  // comes before 5 (B1) and 7 (A2).
  ASSERT_TRUE(db_find(4, 2, FIND_GT));  // lowest QTY first now
  // Ten characters and the terminator; the text comes back with its trailing blanks.
  char code[11];
  get_field_text(4, 1, code, sizeof code);
  EXPECT_STREQ(code, "C3        ");
}

TEST_F(CreateTest, AnIndexTheRecordsCannotFillBecomesBatch) {
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0);
  add(4, "B1", 5);
  add(4, "A2", 7);
  db_close(4);
  // A new index on NOTE alone: both records have the same empty note.
  std::vector<std::string> l = parts_listing();
  l.insert(l.end(), {" 4  NOTE   NO   NO   -  -  1", " ----"});
  fake.put("PARTS.DEF", join(l));
  // The second record's key repeats the first one's, which gives 28, the duplicate key error. The
  // call returns 0, yet the file stays usable with the new definition, as the steps below show.
  EXPECT_EQ(create_file_from_def(0, "PARTS", "", false), 0);
  EXPECT_EQ(error_number(), 28);
  clear_error();
  // Index entries are 34 bytes long from byte 176, so the fourth starts at 176 + 3 * 34 = 278. Its
  // first byte holds the count of one segment with the high bit set for batch.
  EXPECT_EQ(uint8_t(file("PARTS.DAT")[176 + 3 * 34]), 0x81);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0) << error_number();
  // The verifier skips batch indexes, so an empty result speaks for indexes 1 to 3.
  EXPECT_EQ(test::verify_file_indexes(4), "");
  // This record's note is empty too, so its save would fail with 28 if index 4 were still kept up
  // to date.
  add(4, "C3", 1);  // saves leave the batch index alone
}

TEST_F(CreateTest, ExistingFilesThatDoNotFitAreRefused) {
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0);
  add(4, "B1", 5);
  db_close(4);
  std::string dat = file("PARTS.DAT");

  // `lines` pairs a position in parts_listing with its new text, and `error` 0 means the listing
  // must be accepted. In the last case the listing agrees with itself, as MORE ends at byte 79 of
  // 128, but the kept record has only 64 bytes.
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, std::string>> lines;
    bool keep_layout;
    int error;
  } cases[] = {
      {"record length", {{8, "Record length   : 128"}}, false, 61},
      {"the same layout", {{17, " 2  QTY    N    6.2    11     2"}}, false, 0},
      {"compressed definition", {{10, "Compression     : FAST"}}, false, 61},
      {"field beyond the kept length",
       {{8, "Record length   : 128"}, {21, " 6  MORE   A    30     50"}}, true, 61},
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = parts_listing();
    for (const auto& [at, text] : c.lines) {
      // The blank line after the fields is pushed down rather than replaced, because it separates
      // them from the index table. Pairs must be in ascending order, since an insertion shifts all
      // later positions.
      if (l[at].empty()) l.insert(l.begin() + long(at), text);
      else l[at] = text;
    }
    fake.put("PARTS.DEF", join(l));
    clear_error();
    int r = create_file_from_def(0, "PARTS", "", c.keep_layout);
    EXPECT_EQ(error_number(), c.error) << c.what;
    EXPECT_EQ(r, c.error ? 0 : 4) << c.what;
    if (c.error) {
      // The image dates from before the loop. As the accepted case runs second, the later
      // comparisons also show that it left the data file byte for byte the same.
      EXPECT_EQ(file("PARTS.DAT"), dat) << c.what;
    }
  }
  // A field at another position: refused, unless the layout is kept.
  std::vector<std::string> l = parts_listing();
  // CODE is declared with 8 bytes instead of 10, still at offset 1.
  l[16] = " 1  CODE   A    8      1      1";
  fake.put("PARTS.DEF", join(l));
  clear_error();
  EXPECT_EQ(create_file_from_def(0, "PARTS", "", false), 0);
  EXPECT_EQ(error_number(), 61);
  clear_error();
  EXPECT_EQ(create_file_from_def(0, "PARTS", "", true), 4) << error_number();
  // Only the counters in the first 16 bytes are compared here, not the rest of the header.
  EXPECT_EQ(file("PARTS.DAT").substr(0, 16), dat.substr(0, 16));
}

TEST_F(CreateTest, AFreeEntryNeverEmptiesADataFileWithRecords) {
  ASSERT_EQ(create_file_from_def(0, "PARTS", "", false), 4);
  ASSERT_EQ(db_open(4, 1, 8, 4), 0);
  add(4, "B1", 5);
  db_close(4);
  std::string dat = file("PARTS.DAT");
  // Entry 9 is free, but PARTS.DAT holds a record.
  clear_error();
  // Entry 4 names PARTS, but the call asks for 9. A file is taken over through its own entry;
  // under a free entry it would be made new, which the record in it forbids.
  EXPECT_EQ(create_file_from_def(9, "PARTS", "", false), 0);
  EXPECT_EQ(error_number(), 61);
  EXPECT_EQ(file("PARTS.DAT"), dat);
  // Once the record is gone the file is made again.
  clear_error();
  ASSERT_EQ(db_open(4, 1, 8, 4), 0);
  db_clear(4);
  // Index 0 is record number order, so from a cleared buffer GE finds the one record there is.
  ASSERT_TRUE(db_find(4, 0, FIND_GE));
  ASSERT_TRUE(db_delete(4));
  db_close(4);
  EXPECT_EQ(create_file_from_def(9, "PARTS", "", false), 9) << error_number();
  // Just the header and slot 0 remain. A file that still had the deleted record's slot would be 64
  // bytes longer.
  EXPECT_EQ(file("PARTS.DAT").size(), 3072u + 64u);
}

TEST_F(CreateTest, ExtendFilelistAddsZeroEntries) {
  // Entry 5 is the sixth one, as entries count from 0, so the file must reach 6 * 128 bytes.
  ASSERT_EQ(extend_filelist(5), 1);
  std::string list = file("filelist.cfg");
  ASSERT_EQ(list.size(), 6u * 128u);
  EXPECT_EQ(list.substr(1 * 128, 5), "OTHER");
  EXPECT_EQ(list.substr(3 * 128), std::string(3 * 128, '\0'));
  // An entry that already exists counts as success, and the longer list is not cut back.
  ASSERT_EQ(extend_filelist(2), 1);
  EXPECT_EQ(file("filelist.cfg"), list);
}

}  // namespace
}  // namespace qx
