// The KTF phone-book record library on the in-memory file table: the new file's bytes, adding
// and refusing records, rewriting grown and shrunk records, linking members, and the checks
// that keep a damaged file from being overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialconv/pbfile.h"
#include "lib/bytes.h"
#include "platform/files.h"

using namespace qx::dc;
using qx::get_le16;
using qx::get_le32;

namespace {

// Gives each test a new, empty phone book held in `fake` and calls the record functions on it.
// SetUp installs the fake table before the first library call, because creating and opening the
// book must reach it instead of the disk. `header` is the caller's copy of the file's header,
// which the changing calls update; a test can check that copy, look at the stored image through
// bytes(), or load the header again with reopen(). Records take slots in the order they are added,
// and the tests rely on that numbering from 0.
class PbFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.install();
    ASSERT_EQ(pb_create_file("book.pb"), 0);
    handle = pb_open_file("book.pb", &header);
    ASSERT_GE(handle, 0);
  }
  void TearDown() override { pb_close_file(handle); }

  std::string bytes() {
    std::string b;
    fake.get("book.pb", &b);
    return b;
  }
  // The pointer reaches into b, so it is good only while that string lives unchanged.
  const uint8_t* at(const std::string& b, size_t offset) {
    return reinterpret_cast<const uint8_t*>(b.data()) + offset;
  }
  // Zeroing the entry leaves link_count at 0 and the user values empty. strcpy has no bound, so
  // name and fax must fit their fields together with the NUL.
  PB_ENTRY_T person(const char* name, const char* fax = "555", uint8_t hdw = 0) {
    PB_ENTRY_T e;
    std::memset(&e, 0, sizeof e);
    e.kind = KIND_INDIVIDUAL;
    e.hdw = hdw;
    std::strcpy(e.name, name);
    std::strcpy(e.fax, fax);
    return e;
  }
  PB_ENTRY_T group(const char* name) {
    PB_ENTRY_T e = person(name, "");
    e.kind = KIND_GROUP;
    return e;
  }
  // Takes a copy, so temporaries can be passed and nothing the library writes into the entry
  // reaches the caller.
  int add(PB_ENTRY_T e) { return pb_add_record(handle, &header, &e); }
  // Reopens the file so that the header comes from the bytes on "disk".
  void reopen() {
    pb_close_file(handle);
    handle = pb_open_file("book.pb", &header);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_GE(handle, 0);
  }

  qx::plat::FakeFiles fake;
  PB_HEADER_T header;
  int handle = -1;
};

TEST_F(PbFile, NewFileHoldsOnlyTheHeader) {
  std::string b = bytes();
  // The slot table starts at 160 and has 1000 entries of 4 bytes: 160 + 4000 = 4160.
  ASSERT_EQ(b.size(), 4160u);
  EXPECT_EQ(get_le16(at(b, 0)), 0xBB1A);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 11);
  EXPECT_EQ(get_le16(at(b, 4)), 0);
  EXPECT_EQ(get_le16(at(b, 8)), 2);
  EXPECT_STREQ(b.c_str() + 10, "Voice Phone");
  EXPECT_STREQ(b.c_str() + 25, "Comment");
  // Comment fills bytes 25 to 31; from its NUL on, the slot table included, the file must be zero.
  EXPECT_EQ(b.find_first_not_of('\0', 32), std::string::npos);
  EXPECT_EQ(pb_create_file("book.pb"), 1);  // never over an existing file
}

TEST_F(PbFile, AddingChecksNamesAndFaxNumbers) {
  struct {
    const char* name;
    const char* fax;
    int code;
  } cases[] = {
      {"Alice", "555-1", PB_OK}, {"ALICE", "555-2", PB_NAME_EXISTS},
      {"", "1", PB_BAD_NAME},    {"   ", "1", PB_BAD_NAME},
      {"Bob", "", PB_OK},
  };
  // ALICE is refused because names are compared without regard to case, while Bob may have an
  // empty fax number.
  for (auto& c : cases) EXPECT_EQ(add(person(c.name, c.fax)), c.code) << c.name;
  PB_ENTRY_T long_fax = person("Carol");
  std::memset(long_fax.fax, '1', sizeof long_fax.fax);  // no room for its NUL
  EXPECT_EQ(add(long_fax), PB_BAD_FAX);
  PB_ENTRY_T long_name = person("x");
  std::memset(long_name.name, 'n', sizeof long_name.name);
  EXPECT_EQ(add(long_name), PB_BAD_NAME);
  reopen();
  // Alice and Bob; the refused entries must not have raised the stored count.
  EXPECT_EQ(header.records, 2);
  EXPECT_STREQ(pb_error_text(PB_NAME_EXISTS), "Name already exists in phonebook");
  EXPECT_STREQ(pb_error_text(42), "Unknown error number");
}

TEST_F(PbFile, RecordsKeepTheirValuesCutTo59Characters) {
  PB_ENTRY_T e = person("Alice", "555-1", 7);
  std::memset(e.user[0], 'v', 59);  // 70 characters, no NUL within the field
  std::memset(e.user[0] + 59, 'w', 1);
  std::strcpy(e.user[1], "note");
  ASSERT_EQ(add(e), PB_OK);
  reopen();
  PB_ENTRY_T r;
  ASSERT_EQ(pb_read_record(handle, header, &r, 0), PB_OK);
  EXPECT_EQ(std::string(r.user[0]), std::string(59, 'v'));
  EXPECT_STREQ(r.user[1], "note");
  EXPECT_EQ(r.hdw, 7);
  // Behind the 87-byte fixed part come 59 characters and a NUL, then `note` and its NUL: 152
  // bytes.
  EXPECT_EQ(r.length, 87 + 60 + 5);
  std::string b = bytes();
  EXPECT_EQ(get_le32(at(b, 160)), 4160u);
  EXPECT_EQ(get_le16(at(b, 4160 + 4)), 87 + 60 + 5);
}

TEST_F(PbFile, GrownRecordsMoveAndShrunkRecordsStay) {
  ASSERT_EQ(add(person("Alice")), PB_OK);  // 87 + two empty values = 89 bytes
  ASSERT_EQ(add(person("Bob")), PB_OK);
  PB_ENTRY_T e;
  ASSERT_EQ(pb_read_record(handle, header, &e, 0), PB_OK);
  std::strcpy(e.user[0], "longer");
  ASSERT_EQ(pb_write_record(handle, &header, &e, 0), PB_OK);
  // With `longer` the record needs 87 + 7 + 1 = 95 bytes, more than its old 89, so it goes to the
  // end of the file and the old place counts as unused.
  EXPECT_EQ(header.slots[0], 4160u + 2 * 89);  // moved behind Bob
  EXPECT_EQ(header.unused, 89);
  std::strcpy(e.user[0], "s");
  ASSERT_EQ(pb_write_record(handle, &header, &e, 0), PB_OK);
  EXPECT_EQ(header.slots[0], 4160u + 2 * 89);  // stays
  // With `s` it needs 87 + 2 + 1 = 90 bytes, which fit in the 95; the 5 left over join the unused
  // count.
  EXPECT_EQ(header.unused, 89 + 5);
  reopen();
  EXPECT_EQ(header.unused, 94);
  EXPECT_EQ(header.slots[0], 4160u + 2 * 89);
}

TEST_F(PbFile, MembersLinkBothWaysOnce) {
  ASSERT_EQ(add(person("Alice", "1", 3)), PB_OK);
  ASSERT_EQ(add(person("Bob", "2", 3)), PB_OK);
  ASSERT_EQ(add(person("Carol", "3", 4)), PB_OK);
  ASSERT_EQ(add(group("Team")), PB_OK);
  ASSERT_EQ(add(person("Dave", "4", 5)), PB_OK);
  int team = 3;
  PB_ENTRY_T g, m;
  // A member of another code makes the group take its members' common code (or 0), counted
  // before the new member joins: the first finds none present, Carol's 4 counts from Dave on.
  const struct {
    int member;
    int hdw_after;
  } steps[] = {{0, 0}, {1, 3}, {1, 3}, {2, 3}, {4, 0}};
  // The group starts with code 0. Bob's 3 differs from it, and Alice alone gives 3. Adding Bob
  // again changes nothing. Carol's 4 differs, but Alice and Bob still give 3. Dave's 5 differs,
  // and 3, 3, 4 have no common code, so the result is 0.
  for (auto& s : steps) {
    ASSERT_EQ(pb_add_member(handle, &header, team, s.member), PB_OK);
    ASSERT_EQ(pb_read_record(handle, header, &g, team), PB_OK);
    EXPECT_EQ(g.hdw, s.hdw_after) << s.member;
  }
  ASSERT_EQ(g.link_count, 4);
  EXPECT_EQ(g.links[0], 0);
  EXPECT_EQ(g.links[1], 1);
  EXPECT_EQ(g.links[2], 2);
  EXPECT_EQ(g.links[3], 4);
  ASSERT_EQ(pb_read_record(handle, header, &m, 1), PB_OK);
  ASSERT_EQ(m.link_count, 1);
  EXPECT_EQ(m.links[0], team);
  // The first slot must hold a group and the second an individual; slot 999 holds no record.
  EXPECT_EQ(pb_add_member(handle, &header, 0, 1), PB_BAD_UPDATE);
  EXPECT_EQ(pb_add_member(handle, &header, team, team), PB_BAD_UPDATE);
  EXPECT_EQ(pb_add_member(handle, &header, team, 999), PB_BAD_SLOT);
}

TEST_F(PbFile, AFullLinkListRefusesWithoutWriting) {
  ASSERT_EQ(add(person("Alice")), PB_OK);
  PB_ENTRY_T g = group("Team");
  g.link_count = MAX_LINKS;
  // The links run from 500 to 899 and leave out Alice's slot 0, so the refusal comes from the full
  // list and not from an existing link.
  for (int i = 0; i < MAX_LINKS; ++i) g.links[i] = uint16_t(500 + i % 400);
  ASSERT_EQ(pb_add_record(handle, &header, &g), PB_OK);
  std::string before = bytes();
  EXPECT_EQ(pb_add_member(handle, &header, 1, 0), PB_LINKS_FULL);
  // Linking touches two records; comparing the whole image shows that Alice's was not changed
  // either.
  EXPECT_EQ(bytes(), before);
}

TEST_F(PbFile, AThousandRecordsFillTheBook) {
  for (int i = 0; i < PB_SLOTS; ++i)
    ASSERT_EQ(add(group(("G" + std::to_string(i)).c_str())), PB_OK);
  EXPECT_EQ(add(person("One more")), PB_FULL);
  EXPECT_EQ(header.records, PB_SLOTS);
}

// Each case damages Alice's record (slot 0, at 4160) or her slot entry.
TEST_F(PbFile, DamagedRecordsAreRefusedNotOverrun) {
  ASSERT_EQ(add(person("Alice")), PB_OK);
  std::string good = bytes();
  struct {
    const char* what;
    size_t offset;
    std::string patch;
    bool fixed_part;
  } cases[] = {
      {"length below 87", 4160 + 4, std::string("\x50\x00", 2), true},
      {"length beyond the values", 4160 + 4, std::string("\xff\x0f", 2), true},
      {"links beyond the length", 4160 + 2, std::string("\x02\x00", 2), true},
      {"link count above 1000", 4160 + 2, std::string("\xe9\x03", 2), true},
      {"name without NUL", 4160 + 8, std::string(32, 'n'), true},
      {"fax number without NUL", 4160 + 40, std::string(47, '9'), true},
      {"value without NUL", 4160 + 87, std::string("\x01\x02\x03\x04\x05", 5), false},
      {"slot inside the header", 160, std::string("\x10\x00\x00\x00", 4), true},
  };
  // Alice's record has 89 bytes and ends at 4249. A length of 80 is below the fixed part, 4095
  // runs past the file, and 2 links need 87 + 4 = 91 bytes. The value patch leaves the length at
  // 89, so the record's last two bytes are 1 and 2, without a NUL.
  for (auto& c : cases) {
    std::string b = good;
    b.replace(c.offset, c.patch.size(), c.patch);
    fake.put("book.pb", b);
    reopen();
    PB_ENTRY_T e;
    EXPECT_EQ(pb_read_record(handle, header, &e, 0), PB_DAMAGED) << c.what;
    if (c.fixed_part) {
      EXPECT_EQ(pb_check_name(handle, header, "Bob"), PB_DAMAGED) << c.what;
    }
  }
  // A record that runs past the end of the file, in its fixed part or after it, is damaged
  // (the file holds less than its slot and length say), not a failed read.
  for (size_t keep : {size_t(4160 + 50), size_t(4160 + 88)}) {
    // 50 cuts inside the 87-byte fixed part; 88 keeps that part but loses the last of the 89
    // bytes.
    std::string b = good;
    b.resize(keep);
    fake.put("book.pb", b);
    reopen();
    PB_ENTRY_T e;
    EXPECT_EQ(pb_read_record(handle, header, &e, 0), PB_DAMAGED) << keep;
  }
}

TEST_F(PbFile, OnlyAPhoneBookOpens) {
  std::string good = bytes();
  struct {
    const char* what;
    size_t offset;
    std::string patch;
  } cases[] = {
      {"signature", 0, std::string("\x1a\xbc", 2)},
      {"user field count", 8, std::string("\x0b\x00", 2)},
      {"record count", 4, std::string("\xe9\x03", 2)},
      {"field name without NUL", 10, std::string(15, 'f')},
  };
  pb_close_file(handle);
  // Keeps TearDown from closing the old handle a second time. With the book closed, the count at
  // the end shows handles left behind by refused opens.
  handle = -1;
  PB_HEADER_T h;
  // The names from 10 to 160 have room for ten fields of 15 bytes, so 11 is too many, as are 1001
  // records for 1000 slots.
  for (auto& c : cases) {
    std::string b = good;
    b.replace(c.offset, c.patch.size(), c.patch);
    fake.put("bad.pb", b);
    EXPECT_EQ(pb_open_file("bad.pb", &h), -2) << c.what;
    std::string after;
    fake.get("bad.pb", &after);
    EXPECT_EQ(after, b) << c.what;
  }
  fake.put("short.pb", good.substr(0, 100));
  EXPECT_EQ(pb_open_file("short.pb", &h), -2);
  // -1 stands for a file that cannot be opened, -2 for one that opens but is no phone book.
  EXPECT_EQ(pb_open_file("missing.pb", &h), -1);
  EXPECT_EQ(fake.open_handles(), 0);
}

}  // namespace
