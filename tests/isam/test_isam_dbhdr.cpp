// Data file headers: CRC-16, golden images of both layouts and byte orders that re-serialise
// byte for byte, corruptions and damaged definitions, run-time places, the .HDR copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/errstat.h"
#include "lib/isam/dbhdr.h"
#include "platform/files.h"
#include "tests/isam/support/isamfix.h"

namespace qx {
namespace {

using test::FIX_FIELD_T;
using test::FIX_HEADER_T;
using test::FIX_INDEX_T;

// Builds one of three shapes: no fields, 255 one-byte fields, or the first nf of three sample
// fields. Other values of nf must lie between 1 and 3, since a larger one would make resize append
// default fields.
FIX_HEADER_T header_with_fields(int nf) {
  FIX_HEADER_T h;
  h.highest = 7;
  h.deleted_head = 3;
  h.in_use = 5;
  h.max_records = 5000;
  h.logical = "CUSTOMERS";
  h.file_flags = 0x10;
  h.byte68 = 0x44;
  h.byte69 = 0x55;
  h.word70 = 0x1234;
  h.flags72 = 0x0011;
  h.long148 = 0xA1B2C3D4;
  h.rebuild_mask = 0x0003;
  h.code_table_offset = 0;
  if (nf == 255) {
    h.record_length = 255;
    for (int i = 0; i < 255; ++i) h.fields.push_back({i + 1, 1, 0});
    h.indexes = {{{1, 2}, {0, 2}}, {{255, 0}, {1, 0}}};
  } else if (nf > 0) {
    h.record_length = 40;
    // The third field is one 16-byte unit, so it covers positions 17 to 32 of the 40.
    h.fields = {{1, 10, 0, 0, 1}, {11, 6, 1, 2, 2}, {17, 1, 5}};
    h.fields.resize(size_t(nf));
    h.indexes = {{{1}, {2}}, {{2, 0}, {1, 0}}};
    // Index 2 has a segment on field 2, so with one field the indexes must go.
    if (nf < 2) h.indexes.clear();
  }
  return h;
}

class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    clear_error();
  }
  void TearDown() override {
    // f.dat is null until read() sets it, and again after a test resets f. The output file is
    // closed even in tests that never created it.
    if (f.dat) dbfile_close(f.dat);
    dbfile_close(&out);
    clear_error();
  }
  // Opens the bytes as t.DAT and reads its header; returns the pending error.
  int read(const std::string& bytes) {
    fake.put("t.DAT", bytes);
    EXPECT_EQ(dbfile_open(&dat, "t.DAT"), 0);
    f.dat = &dat;
    clear_error();
    // The dynamic part is read only after the fixed header passes, so the error returned belongs
    // to the first part that failed. It takes the file from f.dat, which must be set by then.
    if (read_file_header(&dat, f.image) == 0) read_dynamic_header(&f);
    int e = error_number();
    clear_error();
    return e;
  }
  std::string written(const char* name) {
    std::string s;
    fake.get(name, &s);
    return s;
  }
  plat::FakeFiles fake;
  DBFILE_T dat, out;
  FCB_T f;
};

TEST(HeaderCrc, CheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(header_crc16(reinterpret_cast<const uint8_t*>(text), 9), 0x29B1);
  // The fixture computes its CRC on its own, and the golden images carry its result, so both
  // routines must agree on the standard check value 0x29B1.
  EXPECT_EQ(test::fixture_crc16(reinterpret_cast<const uint8_t*>(text), 9), 0x29B1);
}

TEST_F(HeaderTest, GoldenImagesReserialiseByteForByte) {
  struct { const char* what; int nf; bool big; bool checksums; int layout; } cases[] = {
      {"nf 0", 0, false, true, 30},       {"nf 3", 3, false, true, 30},
      {"nf 255", 255, false, true, 31},   {"big-endian", 3, true, true, 30},
      {"no check words", 3, false, false, 30}, {"big-endian nf 255", 255, true, true, 30},
  };
  for (auto c : cases) {
    FIX_HEADER_T h = header_with_fields(c.nf);
    h.big_endian = c.big;
    h.checksums = c.checksums;
    h.layout = c.layout;
    const std::string golden = test::fixture_header(h);
    ASSERT_EQ(read(golden), 0) << c.what;
    EXPECT_EQ(fcb_nf(&f), c.nf) << c.what;
    EXPECT_EQ(fcb_record_length(&f), h.record_length) << c.what;
    EXPECT_EQ(fcb_u32(&f, H_HIGHEST), 7u) << c.what;
    EXPECT_EQ(fcb_u32(&f, H_MAX_RECORDS), 5000u) << c.what;
    EXPECT_EQ(fcb_u16(&f, H_WORD70), 0x1234) << c.what;
    EXPECT_EQ(fcb_u32(&f, H_LONG148), 0xA1B2C3D4u) << c.what;
    if (c.nf == 3) {
      EXPECT_EQ(field_position(&f, 2), 11) << c.what;
      // Nine is the 6 bytes of field 2 plus 3 for the segment on field 0.
      EXPECT_EQ(index_key_length(&f, 2), 9) << c.what;
    }
    // Run-time bytes in memory never reach the disk.
    fcb_set_current_record(&f, 4);
    // These bytes are made non-zero so that a writer copying the image as it stands would fail the
    // comparison with the golden bytes below.
    fcb_set_byte(&f, H_MODE, 0x5B);
    fcb_set_byte(&f, H_CHANGED, 1);
    fcb_set_u16(&f, H_CHANGED_INDEXES, 0xFFFF);
    fcb_set_byte(&f, H_ACTIVE, 1);
    dbfile_close(&out);
    ASSERT_EQ(dbfile_create(&out, "out.DAT"), 0);
    ASSERT_EQ(write_header_to(&f, &out), 0) << c.what;
    EXPECT_EQ(written("out.DAT"), golden) << c.what;
    EXPECT_EQ(fcb_mode(&f), 0x5B) << "the open file keeps its modes";
    dbfile_close(&dat);
    // A fresh block keeps definitions of one case, such as 255 fields, from showing through in the
    // next, and clears f.dat for TearDown.
    f = FCB_T{};
  }
}

TEST_F(HeaderTest, OlderLayoutConvertsAndWritesBackInItsLayout) {
  for (bool big : {false, true}) {
    FIX_HEADER_T h = header_with_fields(3);
    h.layout = 0;
    h.big_endian = big;
    h.header_blocks = 1;
    h.indexes = {{{1, 2, 3}, {}}, {{2}, {}, true}};
    const std::string golden = test::fixture_header(h);
    ASSERT_EQ(read(golden), 0);
    // In memory the header takes the converted form with its mark; only writing turns it back into
    // the older layout.
    EXPECT_EQ(fcb_byte(&f, H_LAYOUT), LAYOUT_CONVERTED);
    EXPECT_EQ(fcb_byte(&f, H_LAYOUT_MARK), LAYOUT_MARK);
    EXPECT_EQ(fcb_u16(&f, H_WORD70), 0x1234);
    EXPECT_EQ(fcb_u16(&f, H_FLAGS72), 0x0011);
    EXPECT_EQ(index_segment_count(&f, 1), 3);
    // Segments count from 0 here, so 2 asks for the third segment, which is on field 3.
    EXPECT_EQ(index_segment_field(&f, 1, 2), 3);
    EXPECT_TRUE(index_is_batch(&f, 2));
    EXPECT_EQ(field_position(&f, 3), 17);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.image + H_LOGICAL_NAME)), "CUSTOMERS");
    ASSERT_EQ(write_header(&f), 0);
    // The older layout has 196 fixed bytes, then 8 for each field: 196 + 24 for three fields. The
    // rest of the block is not compared.
    EXPECT_EQ(written("t.DAT").substr(0, 196 + 24), golden.substr(0, 196 + 24)) << big;
    dbfile_close(&dat);
    f = FCB_T{};
  }
}

TEST_F(HeaderTest, OneByteCorruptionsAreCaught) {
  const std::string golden = test::fixture_header(header_with_fields(3));
  struct { const char* what; size_t at; int error; } cases[] = {
      {"a counter", 9, 4123},           {"the dynamic check word", 16, 4123},
      {"the record length", 154, 4124}, {"a field definition", 740, 4124},
      {"the logical name", 721, 4124},  {"the header check word", 77, 4124},
      {"the layout byte", 29, 4134},
  };
  for (auto c : cases) {
    std::string s = golden;
    // XOR with a non-zero value guarantees a changed byte. Offset 9 lies in the 16 bytes under the
    // dynamic check word, hence 4123, while damage in the fixed part gives 4124.
    s[c.at] = char(s[c.at] ^ 0x21);
    EXPECT_EQ(read(s), c.error) << c.what;
    dbfile_close(&dat);
  }
  EXPECT_EQ(read(golden.substr(0, 100)), 75) << "short probe";
  dbfile_close(&dat);
  // 700 bytes pass the first probe but end before the field definitions at 736.
  EXPECT_EQ(read(golden.substr(0, 700)), 75) << "short header";
  dbfile_close(&dat);
}

TEST_F(HeaderTest, WithoutCheckWordsBytes16To19MeanNothing) {
  FIX_HEADER_T h = header_with_fields(3);
  h.checksums = false;
  std::string s = test::fixture_header(h);
  // With check words on, a change to byte 16 alone would give 4123.
  s[16] = '\x55';
  s[19] = '\x66';
  s[300] = '\x01';  // an unlisted byte: carried, no check word to disagree
  ASSERT_EQ(read(s), 0);
  EXPECT_EQ(fcb_u32(&f, H_IN_USE), 5u);
}

TEST_F(HeaderTest, DamagedDefinitionsGive75) {
  auto base = [] {
    FIX_HEADER_T h = header_with_fields(3);
    // Check words are off so that a bad value reaches the definition checks instead of stopping at
    // 4124.
    h.checksums = false;
    return h;
  };
  // An offset of 0 means that no byte is patched and the damage comes from h or from the special
  // case in the loop. As an example of a patch, moving the third field to position 30 makes its 16
  // bytes end at 45, past the record length of 40.
  struct { const char* what; FIX_HEADER_T h; size_t at; int value; } cases[] = {
      {"record length 0", base(), 154, 0},
      {"records per block 0", base(), 152, 0},
      {"records per block too many", base(), 152, 20},
      {"header smaller than its part", base(), 163, 1},
      {"field at position 0", base(), 736 + 8, 0},
      {"field past the record", base(), 736 + 8 * 2, 30},
      {"segment field above nf", base(), 176 + 1, 4},
      {"17 segments", base(), 176, 17},
      {"logical name without zero", base(), 0, 0},
      {"key longer than 255", base(), 0, 0},
  };
  // Cases 8 and 9 are reached by their place in the table, so a row inserted above them shifts
  // these numbers.
  cases[8].h.logical = "";
  cases[9].h.record_length = 400;
  cases[9].h.records_per_block = 1;
  // The field covers positions 17 to 336 and fits the record of 400, which leaves the 320-byte key
  // as the thing to refuse.
  cases[9].h.fields[2] = {17, 20, 5};  // a T field of 320 bytes
  cases[9].h.indexes = {{{3}, {}}};
  for (auto& c : cases) {
    std::string s = test::fixture_header(c.h);
    if (c.at) s[c.at] = char(c.value);
    // The name takes bytes 720 to 735, so sixteen X leave no zero before the field definitions.
    if (std::string(c.what) == "logical name without zero") std::memset(&s[720], 'X', 16);
    EXPECT_EQ(read(s), 75) << c.what;
    dbfile_close(&dat);
  }
  {
    std::string s = test::fixture_header(base());
    // The product is 4,294,836,225, more than a signed 32-bit integer holds, so the size check
    // must not multiply in plain int.
    for (size_t at : {152, 153, 154, 155}) s[at] = '\xFF';  // 65535 records of 65535 bytes
    EXPECT_EQ(read(s), 75);
    dbfile_close(&dat);
  }
  FIX_HEADER_T old = base();
  old.layout = 0;
  old.header_blocks = 1;
  std::string s = test::fixture_header(old);
  s[100] = 7;  // seven segments in the older layout
  EXPECT_EQ(read(s), 75);
}

TEST_F(HeaderTest, SmallValidHeaderOpens) {
  FIX_HEADER_T h = header_with_fields(3);
  h.header_blocks = 2;  // 1024 bytes hold 736 + 24
  h.highest = h.in_use = 1;
  // With one record in the file, the deleted chain can no longer start at record 3.
  h.deleted_head = 0;
  std::string file = test::fixture_data_file(h, {"ALPHA"});
  // The file must be shorter than the in-memory image, or the test would not show that a short
  // read of a complete header is accepted.
  ASSERT_LT(file.size(), FCB_IMAGE_SIZE);
  ASSERT_EQ(read(file), 0);
  EXPECT_EQ(fcb_header_bytes(&f), 1024u);
}

TEST_F(HeaderTest, BigEndianDynamicPartKeepsItsOrder) {
  FIX_HEADER_T h = header_with_fields(3);
  h.big_endian = true;
  ASSERT_EQ(read(test::fixture_header(h)), 0);
  fcb_set_u32(&f, H_HIGHEST, 0x01020304);
  ASSERT_EQ(write_dynamic_header(&f), 0);
  std::string s = written("t.DAT");
  EXPECT_EQ(s.substr(0, 4), std::string("\x01\x02\x03\x04", 4));
  // The check word covers the first 16 bytes as they lie in the file and is itself stored high
  // byte first.
  uint16_t crc = test::fixture_crc16(reinterpret_cast<const uint8_t*>(s.data()), 16);
  EXPECT_EQ(uint8_t(s[16]), crc >> 8);
  EXPECT_EQ(uint8_t(s[17]), crc & 0xFF);
  // Spoiling the value in memory proves that the next read really fetches it from the file.
  f.image[H_HIGHEST] = 0;
  ASSERT_EQ(read_dynamic_header(&f), 0);
  EXPECT_EQ(fcb_u32(&f, H_HIGHEST), 0x01020304u);
}

TEST_F(HeaderTest, HeaderCopyHoldsTheImage) {
  const std::string golden = test::fixture_header(header_with_fields(3));
  ASSERT_EQ(read(golden), 0);
  ASSERT_EQ(write_header(&f), 0);
  std::string copy = written("t.HDR");
  // The copy holds only the used part, 736 bytes and three definitions of 8, without padding to a
  // whole block.
  ASSERT_EQ(copy.size(), 736u + 24u);
  // Bytes 16 to 19, where the dynamic check word sits, are left out of both comparisons.
  EXPECT_EQ(copy.substr(20), golden.substr(20, 736 + 24 - 20));
  EXPECT_EQ(copy.substr(0, 16), golden.substr(0, 16));
  EXPECT_EQ(written("t.DAT"), golden);
}

}  // namespace
}  // namespace qx
