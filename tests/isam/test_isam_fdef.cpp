// Definition listings of both layouts read into header images, entries and names; the .TAG
// and .FD lines; and the bounds that refuse a damaged listing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/fdef.h"

using namespace qx;

namespace {

// Feeds definition listings, as plain lines of text, to parse_definition_lines and checks the file
// number it returns and the header image, list entry and field names it fills in. One good listing
// exists for each layout. The refusal tests change lines of the newer one by their position
// counted from 0, so adding or removing a line here shifts them all. A refused listing returns 0
// and leaves its reason in the engine's error state, which is shared and therefore cleared around
// the calls.
std::vector<std::string> newer_listing() {
  return {
      "                       TESSARIN FILE MAINTENANCE",
      "",
      "FILE DEFINITION FOR FILE # 3",
      "----------------------------------------",
      "Root name      : DATA/CUSTOMER",
      "Display name   : Customers",
      "Logical name   : CUSTOMER",
      "----------------------------------------",
      "Record length  : 128",
      "Maximum records: 100000",
      "Compression    : CUSTOM",
      "Re-use deleted : YES",
      "Re-read option : NO",
      "Header checks  : YES\r",
      "",
      "No. Name     Type Length Offset Index Relation",
      " 1 NAME     A  30   1   1",
      " 2 AMOUNT   N  10.2 31  2",
      " 3 CITY     A  20   37  0  ORDERS.CODE (2,1)",
      " 4 ALIAS    O  5    1",
      " 5 NOTE     T  64   57",
      "",
      "Index Field Desc Case",
      " 1 NAME YES NO - - 1",
      " ----",
      " 2 AMOUNT NO NO - - 2 BATCH",
      "   RECNUM NO YES",
      " ----",
  };
}

// Pads the label with dots to 29 characters so that the value starts in column 30: "Root name" has
// 9 characters and gets 20 dots. A longer label would be cut.
std::string field30(const char* label, const char* value) {
  std::string s = label;
  s.resize(29, '.');
  return s + value;
}

// Here the labelled names stand at a fixed column, the sizes follow an equals sign, and the
// options are whole phrases. A field line begins with number, position, length and type and ends
// with the name.
std::vector<std::string> older_listing() {
  return {
      "FILE DEFINITION LISTING  # 2",
      "----------------------------",
      field30("Root name", "ORDERS"),
      field30("Display name", "Orders"),
      field30("Logical name", "ORDERS"),
      "----------------------------",
      "Record length = 64",
      "Maximum records = 5000",
      "Deleted records are RE-USED",
      "Re-read option ACTIVE",
      "",
      "  1   1  10 A  1 0 0 CODE",
      "  2  11   4 N  2 0 0 0 QTY",
      "  3  15   3 D  0 1 0 DATE",
      "",
      "INDEX 1 - - 1",
      "INDEX 2 - - 3 1 BATCH",
  };
}

// Fields count from 1 and take 8 bytes each from 736, so field 2 is at 744.
const uint8_t* field(const FILE_DEFINITION_T& d, int i) { return d.header + 736 + 8 * (i - 1); }
// Indexes also count from 1, with 34 bytes each from 176: index 2 is at 210 and index 3 at 244.
const uint8_t* index_def(const FILE_DEFINITION_T& d, int k) {
  return d.header + 176 + 34 * (k - 1);
}

}  // namespace

TEST(Fdef, NewerLayout) {
  clear_error();
  FILE_DEFINITION_T d;
  ASSERT_EQ(parse_definition_lines(newer_listing(), &d), 3);
  EXPECT_FALSE(error_pending());
  // The entry holds zero-terminated names at fixed offsets. The root name has bytes 0 to 40, which
  // is why a name of 41 characters is refused further down.
  EXPECT_STREQ(reinterpret_cast<const char*>(d.entry), "DATA/CUSTOMER");
  EXPECT_STREQ(reinterpret_cast<const char*>(d.entry + 41), "Customers");
  EXPECT_STREQ(reinterpret_cast<const char*>(d.entry + 74), "CUSTOMER");
  EXPECT_EQ(get_le16(d.header + 154), 128);
  EXPECT_EQ(get_le32(d.header + 12), 100000u);
  EXPECT_EQ(d.header[31], 3);  // CUSTOM; a new file turns it into STANDARD
  EXPECT_EQ(d.header[164], 1);
  EXPECT_EQ(d.header[168], 0);
  EXPECT_EQ(d.header[64], 'i');
  EXPECT_EQ(d.header[165], 5);
  // Expected bytes of a field entry. Byte 2 has the main index in its high half and the decimal
  // bytes in its low half. AMOUNT is 10.2, so 12 digits in 6 bytes, one of them decimal, on index
  // 2: 0x21 and 6. The T field of 64 bytes is counted in units of 16, giving 4. CITY's relation
  // (2,1) becomes file 2, field 1.
  struct Field {
    int i, position, byte2, byte3, type, file, rfield;
  } fields[] = {
      {1, 1, 0x10, 30, 0, 0, 0},   {2, 31, 0x21, 6, 1, 0, 0}, {3, 37, 0x00, 20, 0, 2, 1},
      {4, 1, 0x00, 5, 3, 0, 0},    {5, 57, 0x00, 4, 5, 0, 0},
  };
  for (const Field& f : fields) {
    const uint8_t* b = field(d, f.i);
    EXPECT_EQ(get_le16(b), f.position) << f.i;
    EXPECT_EQ(b[2], f.byte2) << f.i;
    EXPECT_EQ(b[3], f.byte3) << f.i;
    EXPECT_EQ(b[4], f.type) << f.i;
    EXPECT_EQ(b[5], f.file) << f.i;
    EXPECT_EQ(b[6], f.rfield) << f.i;
  }
  EXPECT_EQ(d.names, (std::vector<std::string>{"NAME", "AMOUNT", "CITY", "ALIAS", "NOTE"}));
  const uint8_t* k1 = index_def(d, 1);
  EXPECT_EQ(k1[0], 1);
  EXPECT_EQ(k1[1], 1);
  // Each segment has a flag byte, starting at byte 17. The descending first segment of index 1
  // sets 1 there.
  EXPECT_EQ(k1[17], 0x01);
  const uint8_t* k2 = index_def(d, 2);
  // The low bits count the segments and 0x80 marks a batch index: two segments and BATCH give
  // 0x82.
  EXPECT_EQ(k2[0], 0x82);
  EXPECT_EQ(k2[1], 2);
  // RECNUM is stored as field 0.
  EXPECT_EQ(k2[2], 0);
  // RECNUM is the second segment, so its flags are in byte 18; YES under Case sets 2.
  EXPECT_EQ(k2[18], 0x02);
  // An index that the listing does not define keeps a segment count of 0.
  EXPECT_EQ(index_def(d, 3)[0], 0);
}

TEST(Fdef, OlderLayout) {
  clear_error();
  FILE_DEFINITION_T d;
  ASSERT_EQ(parse_definition_lines(older_listing(), &d), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(d.entry), "ORDERS");
  EXPECT_STREQ(reinterpret_cast<const char*>(d.entry + 41), "Orders");
  EXPECT_EQ(get_le16(d.header + 154), 64);
  EXPECT_EQ(get_le32(d.header + 12), 5000u);
  EXPECT_EQ(d.header[164], 1);
  EXPECT_EQ(d.header[168], 1);
  EXPECT_EQ(d.header[165], 3);
  EXPECT_EQ(get_le16(field(d, 2)), 11);
  EXPECT_EQ(field(d, 2)[2], 0x01);  // 2 decimal digits: one decimal byte
  EXPECT_EQ(field(d, 2)[4], 1);
  EXPECT_EQ(field(d, 1)[2], 0x10);
  // The relation of DATE to file 1 comes from the second number after its type.
  EXPECT_EQ(field(d, 3)[5], 1);
  EXPECT_EQ(d.names[2], "DATE");
  EXPECT_EQ(index_def(d, 1)[0], 1);
  // BATCH marks the index and counts as a segment of field 0.
  const uint8_t* k2 = index_def(d, 2);
  EXPECT_EQ(k2[0], 0x80 | 3);
  EXPECT_EQ(k2[1], 3);
  EXPECT_EQ(k2[2], 1);
  EXPECT_EQ(k2[3], 0);
}

TEST(Fdef, DamagedListingsAreRefused) {
  // Each case replaces one line and names the expected error. NOTE with 96 bytes from 57 would end
  // at 152 in a record of 128. Main index 16 does not fit the half byte kept for it, and 17
  // segments exceed the 16 segment bytes of an index definition. The long digit run is too large
  // even for 64 bits, so it must not wrap round to a length that looks valid.
  struct Case {
    const char* what;
    size_t line;
    std::string replace;
    int error;
  } cases[] = {
      {"no heading", 2, "SOMETHING ELSE", 60},
      {"file number 0", 2, "FILE DEFINITION FOR FILE # 0", 60},
      {"file number 256", 2, "FILE DEFINITION FOR FILE # 256", 60},
      {"record length 0", 8, "Record length  : 0", 60},
      {"record length 600", 8, "Record length  : 600", 60},
      {"field beyond the record", 20, " 5 NOTE     T  96   57", 61},
      {"O field at 0", 19, " 4 ALIAS    O  5    0", 61},
      {"root name too long", 4, "Root name      : " + std::string(41, 'R'), 60},
      {"logical name too long", 6, "Logical name   : " + std::string(16, 'L'), 60},
      {"main index 16", 16, " 1 NAME     A  30   1   16", 60},
      {"index number 17", 23, " 17 NAME YES NO - - 1", 60},
      {"17 segments", 23, " 1 NAME YES NO - - 17", 60},
      {"unknown segment field", 23, " 1 NOSUCH YES NO - - 1", 60},
      {"huge digit run", 8, "Record length  : 99999999999999999999", 60},
  };
  for (const Case& c : cases) {
    clear_error();
    // A fresh copy for each case keeps the damage of one from reaching the next.
    std::vector<std::string> l = newer_listing();
    l[c.line] = c.replace;
    FILE_DEFINITION_T d;
    EXPECT_EQ(parse_definition_lines(l, &d), 0) << c.what;
    EXPECT_EQ(error_number(), c.error) << c.what;
  }
  clear_error();
}

TEST(Fdef, KeyLongerThan255IsRefused) {
  std::vector<std::string> l = newer_listing();
  // The record grows to 512 so that the longer fields fit: NAME ends at 200, CITY at 306 and NOTE
  // at 370. A field outside the record would give the same error 61 and hide what is tested.
  l[8] = "Record length  : 512";
  l[16] = " 1 NAME     A  200  1   1";
  l[18] = " 3 CITY     A  100  207 0  ORDERS.CODE (2,1)";
  l[20] = " 5 NOTE     T  64   307";
  l[25] = "   CITY NO YES";
  // NAME with 200 bytes and CITY with 100 make a key of 300.
  l[23] = " 1 NAME YES NO - - 2";
  l.erase(l.begin() + 24);  // the separator moves below the added segment
  l.insert(l.begin() + 24, "   CITY NO NO");
  clear_error();
  FILE_DEFINITION_T d;
  EXPECT_EQ(parse_definition_lines(l, &d), 0);
  EXPECT_EQ(error_number(), 61);
  clear_error();
}

TEST(Fdef, TagAndFdLines) {
  clear_error();
  FILE_DEFINITION_T d;
  ASSERT_EQ(parse_definition_lines(newer_listing(), &d), 3);
  // The .TAG lines are just the field names in field order.
  EXPECT_EQ(tag_file_lines(d), d.names);
  std::vector<std::string> fd = fd_file_lines(d, 3);
  // Two lines for the file and its record number come before one line for each of the five fields.
  ASSERT_EQ(fd.size(), 7u);
  EXPECT_EQ(fd[0], "#REPLACE FILE3 CUSTOMER");
  EXPECT_EQ(fd[1], "#REPLACE CUSTOMER.RECNUM |FN3,0");
  // The record number is written as field 0. Numeric fields get |FN and text fields |FS, followed
  // by the file number passed in and the field number.
  EXPECT_EQ(fd[2], "#REPLACE CUSTOMER.NAME |FS3,1");
  EXPECT_EQ(fd[3], "#REPLACE CUSTOMER.AMOUNT |FN3,2");
  EXPECT_EQ(fd[6], "#REPLACE CUSTOMER.NOTE |FS3,5");
}

TEST(Fdef, TheDemoListingsParse) {
  struct Case {
    const char* name;
    int number, fields;
  } cases[] = {{"CUSTOMER.DEF", 1, 6}, {"ORDERS.DEF", 2, 5}, {"ORDLINE.DEF", 3, 5}};
  for (const Case& c : cases) {
    // QX_SOURCE must be set in the environment, since a string cannot be built from a null
    // pointer.
    std::string path = std::string(std::getenv("QX_SOURCE")) + "/demo/database/" + c.name;
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    std::vector<std::string> lines;
    // fgets leaves the line end in place, so the parser gets these lines with their newline,
    // unlike those built above.
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) lines.push_back(buf);
    std::fclose(f);
    clear_error();
    FILE_DEFINITION_T d;
    EXPECT_EQ(parse_definition_lines(lines, &d), c.number) << c.name << " " << error_number();
    EXPECT_EQ(d.header[165], c.fields) << c.name;
  }
  clear_error();
}
