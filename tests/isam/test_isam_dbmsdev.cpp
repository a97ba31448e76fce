// DBMS channels on the fields of a record buffer: reading and writing T, B and A fields,
// the full field (error 29), appending, the open errors and the protection of mode 0x08,
// index keys kept right for a field that an index covers through an overlap field, a damaged
// length word, and a channel whose file is closed under it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/dbmsdev.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/support/isamverify.h"

namespace qx {
namespace {

// 1 CODE A10 (index 1), 2 NOTE T of 16 units (254 bytes of text), 3 BLOB B of 2 units,
// 4 PART A4, 5 KEYO O4 over PART (index 2).
const char* const LISTING =
    "                       TESSARIN FILE MAINTENANCE\r\n\r\nFILE DEFINITION FOR FILE # 1\r\n----\r\n"
    "Root name       : NOTES\r\nDisplay name    : Notes\r\nLogical name    : NOTES\r\n----\r\n"
    "Record length   : 302\r\nMaximum records : 100\r\nCompression     : NONE\r\n"
    "Re-use deleted  : YES\r\nRe-read option  : YES\r\nHeader checks   : YES\r\n\r\n"
    "No. Name Type Length Offset\r\n"
    " 1 CODE A 10 1 1\r\n 2 NOTE T 256 11\r\n 3 BLOB B 32 267\r\n 4 PART A 4 299\r\n"
    " 5 KEYO O 4 299 2\r\n\r\n"
    "Index Field Desc Case Segs\r\n 1 CODE NO NO - - 1\r\n ----\r\n 2 KEYO NO NO - - 1\r\n ----\r\n";

// Each test starts with file 1 created from LISTING and open, and with one saved record whose CODE
// is ABCDEFGHIJ and PART is AAAA. The channel under test works directly on that record's buffer.
class DbmsTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    register_dbms_device();
    // Two empty 128-byte entries; the creation below must then return file number 1.
    fake.put("filelist.cfg", std::string(2 * 128, '\0'));
    fake.put("NOTES.DEF", LISTING);
    ASSERT_EQ(create_file_from_def(0, "NOTES", "", false), 1) << error_number();
    ASSERT_EQ(db_open(1, 1, 8, 4), 0) << error_number();
    db_clear(1);
    put_field_string(1, 1, "ABCDEFGHIJ");
    put_field_string(1, 4, "AAAA");
    ASSERT_TRUE(db_save(1)) << error_number();
    channel_reset(ch.get());
  }
  void TearDown() override {
    // The channel is closed first, while the file whose record buffer it uses can still be open.
    close_channel(ch.get());
    EngineOnFakeFiles::TearDown();
  }
  // Field positions count from 1, hence the minus one: NOTE at position 11 starts at record + 10.
  // The pointer holds only while file 1 is open.
  uint8_t* field(int m) { return open_file_block(1)->record + field_position(open_file_block(1), m) - 1; }
  std::string read_all(const char* name) {
    open_channel(ch.get(), name, CHANNEL_INPUT);
    std::string out;
    char buf[64];
    for (;;) {
      size_t n = channel_read_block(ch.get(), buf, sizeof buf);
      out.append(buf, n);
      // The bytes are appended before the status is tested, because the read that meets the end
      // can still deliver some. A text of 254 bytes needs at least four reads of 64.
      if (ch->status || n == 0) break;
    }
    close_channel(ch.get());
    return out;
  }
  std::unique_ptr<CHANNEL_T> ch = std::make_unique<CHANNEL_T>();
};

TEST_F(DbmsTest, ATextFieldReadsExactlyItsLength) {
  // Only 5 of the 11 characters are stored, so reading must stop at the length word and not at the
  // end of the field.
  ASSERT_TRUE(put_field_text(1, 2, "Hello there", 5));
  EXPECT_EQ(read_all("DBMS:FS1,2"), "Hello");
  EXPECT_EQ(channel_last_status, 1);
  // Through keywords in front, and by line.
  put_field_string(1, 2, "one\r\ntwo");
  // The FS before the file number may be left out.
  open_channel(ch.get(), "WIDTH:40:DBMS:1,2", CHANNEL_INPUT);
  ASSERT_EQ(ch->status, 0);
  char line[64];
  EXPECT_EQ(channel_read_line(ch.get(), line, sizeof line), 3u);
  EXPECT_STREQ(line, "one");
  // The second line has no CR LF; the end of the text closes it.
  EXPECT_EQ(channel_read_line(ch.get(), line, sizeof line), 3u);
  EXPECT_STREQ(line, "two");
  close_channel(ch.get());
}

TEST_F(DbmsTest, WritingPastATextFieldIsError29) {
  open_channel(ch.get(), "DBMS:FS1,2", CHANNEL_OUTPUT);
  ASSERT_EQ(ch->status, 0);
  std::string text(300, 'x');
  // The field takes 256 bytes, of which 2 are the length word, so 254 of the 300 characters fit.
  // The write reports the part it stored and raises the error as well.
  EXPECT_EQ(channel_write_block(ch.get(), text.data(), text.size()), 254u);
  EXPECT_EQ(error_number(), 29);
  clear_error();
  close_channel(ch.get());
  EXPECT_EQ(get_le16(field(2)), 254);
  EXPECT_EQ(record_changed(1), 1);
  char buf[300];
  EXPECT_EQ(get_field_text(1, 2, buf, sizeof buf), 254);
}

TEST_F(DbmsTest, WritingAnAFieldReplacesFromTheStart) {
  open_channel(ch.get(), "DBMS:FS1,1", CHANNEL_OUTPUT);
  channel_write_string(ch.get(), "XY");
  close_channel(ch.get());
  // An A field has no length word, so closing after two characters neither blanks nor shortens the
  // rest.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field(1)), 10), "XYCDEFGHIJ");
  EXPECT_EQ(record_changed(1), 1);
  EXPECT_FALSE(error_pending());
}

TEST_F(DbmsTest, AppendingToATextField) {
  put_field_string(1, 2, "Hello");
  // Writing must begin after the 5 characters already there, as given by the length word.
  open_channel(ch.get(), "DBMS:FS1,2", CHANNEL_APPEND);
  ASSERT_EQ(ch->status, 0);
  channel_write_string(ch.get(), ", world");
  close_channel(ch.get());
  char buf[64];
  get_field_text(1, 2, buf, sizeof buf);
  EXPECT_STREQ(buf, "Hello, world");
}

TEST_F(DbmsTest, OpenErrorsLeaveTheChannelAtItsEnd) {
  struct Case {
    const char* name;
    int mode;
    int error;
  } cases[] = {
      {"DBMS:FS1,0", CHANNEL_INPUT, 4146},
      {"DBMS:FS9,1", CHANNEL_INPUT, 72},
      {"DBMS:FS1,6", CHANNEL_INPUT, 77},
      {"DBMS:", CHANNEL_INPUT, 72},
  };
  for (const Case& c : cases) {
    clear_error();
    open_channel(ch.get(), c.name, c.mode);
    EXPECT_EQ(error_number(), c.error) << c.name;
    // The non-zero status matters to callers that read until the channel ends: after a failed open
    // they stop at once.
    EXPECT_NE(ch->status, 0) << c.name;
    close_channel(ch.get());
  }
  clear_error();
}

TEST_F(DbmsTest, AProtectedActiveRecordRefusesOutputAndAppend) {
  db_clear(1);
  // The cleared key sorts before the only record, so FIND_GT makes that record active. Protection
  // is set afterwards, as it is an active record that must refuse output.
  ASSERT_TRUE(db_find(1, 1, FIND_GT));
  set_file_mode(1, MODE_FIXED);
  for (int mode : {CHANNEL_OUTPUT, CHANNEL_APPEND}) {
    clear_error();
    open_channel(ch.get(), "DBMS:FS1,2", mode);
    EXPECT_EQ(error_number(), 66) << mode;
    EXPECT_NE(ch->status, 0);
    close_channel(ch.get());
  }
  clear_error();
  // A refused open must not mark the record as changed.
  EXPECT_EQ(record_changed(1), 0);
  open_channel(ch.get(), "DBMS:FS1,1", CHANNEL_INPUT);
  EXPECT_FALSE(error_pending());
  close_channel(ch.get());
  // The mode is reset so that the protection does not outlast the test.
  set_file_mode(1, 0);
}

TEST_F(DbmsTest, OutputKeepsTheKeysOfAnOverlappingIndex) {
  db_clear(1);
  // The record must be active, so that saving updates an existing record and has to replace its
  // old key AAAA in index 2.
  ASSERT_TRUE(db_find(1, 1, FIND_GT));
  open_channel(ch.get(), "DBMS:FS1,4", CHANNEL_OUTPUT);
  // PART shares its four bytes with KEYO, the field of index 2. If the channel changed the buffer
  // without the engine noticing that index, AAAA would stay behind and the search for BBBB would
  // fail.
  channel_write_string(ch.get(), "BBBB");
  close_channel(ch.get());
  ASSERT_TRUE(db_save(1)) << error_number();
  EXPECT_EQ(test::verify_file_indexes(1), "");
  db_clear(1);
  put_field_string(1, 5, "BBBB");
  EXPECT_TRUE(db_find(1, 2, FIND_EQ)) << error_number();
}

TEST_F(DbmsTest, ADamagedLengthWordStopsAtTheFieldsEnd) {
  // The length is put straight into the buffer, since the field functions would not store 9999 in
  // a field with room for 254.
  put_le16(field(2), 9999);
  std::memset(field(2) + 2, 'q', 254);
  EXPECT_EQ(read_all("DBMS:FS1,2"), std::string(254, 'q'));
}

TEST_F(DbmsTest, ABinaryFieldHasNoLineOrFileEnd) {
  // Ctrl-Z, CR, LF and a zero byte could each end a line or a text. All six bytes must come back,
  // and none of the unused room after them.
  const char bytes[] = {'a', 26, 13, 10, 0, 'z'};
  put_field_text(1, 3, bytes, sizeof bytes);
  EXPECT_EQ(read_all("DBMS:FS1,3"), std::string(bytes, sizeof bytes));
}

TEST_F(DbmsTest, ClosingTheFileDetachesItsChannels) {
  open_channel(ch.get(), "DBMS:FS1,2", CHANNEL_OUTPUT);
  channel_write_string(ch.get(), "kept");
  db_close(1);
  clear_error();
  // The record buffer is gone: writing reaches nothing, reading ends.
  EXPECT_EQ(channel_write_block(ch.get(), "more", 4), 0u);
  // Error 29 is the one a full field gives, so a detached channel looks to the writer like one
  // with no room left.
  EXPECT_EQ(error_number(), 29);
  clear_error();
  int c = 0;
  channel_get_char(ch.get(), &c);
  EXPECT_NE(ch->status, 0);
  close_channel(ch.get());
  // Opening the file again shows that the detached channel does not stand in its way.
  ASSERT_EQ(db_open(1, 1, 8, 4), 0);
}

}  // namespace
}  // namespace qx
