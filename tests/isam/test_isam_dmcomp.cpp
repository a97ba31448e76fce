// DMCOMP coding: golden stored forms, the choice of form, the STANDARD table as a complete
// prefix code, expansion limits and a random round trip.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"

using namespace qx;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string hex(const std::vector<uint8_t>& v) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

}  // namespace

TEST(IsamDmcomp, GoldenStoredForms) {
  struct Case {
    const char* name;
    std::vector<uint8_t> rec;
    const uint8_t* table;
    const char* stored;
  } cases[] = {
      // Eight runs of 127 and a run of 8: 18 bytes of data, a 20-byte stored form.
      {"1024 zeros", std::vector<uint8_t>(1024, 0), nullptr,
       "14007f007f007f007f007f007f007f007f000800"},
      {"1024 zeros, standard", std::vector<uint8_t>(1024, 0), standard_code_table(),
       "14007f007f007f007f007f007f007f007f000800"},
      // A literal of two bytes, then a run of three.
      {"ABxxx", bytes("ABxxx"), nullptr, "07008241420378"},
      {"ABxxx, standard", bytes("ABxxx"), standard_code_table(), "07008241420378"},
      // Bit-coded: literal header 8Ah (17 bits), five times 00h (2 bits) and 20h (3 bits),
      // filled with the first 6 bits of the code of 02h (100101111).
      {"00 20 alternating", {0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20}, standard_code_table(),
       "088078e714a52965"},
      {"00 20 alternating, fast", {0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20}, nullptr,
       "0d008a00200020002000200020"},
      {"text", bytes("HELLO     WORLD   "), standard_code_table(),
       "1180690d35d86254b35a43ce548c707959"},
      {"blanks then digits", bytes("          123"), standard_code_table(), "08000a2083313233"},
      {"empty record", {}, standard_code_table(), "0200"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(dmcomp_compress(c.table, c.rec.data(), c.rec.size(), &out)) << c.name;
    EXPECT_EQ(hex(out), c.stored) << c.name;
    uint32_t m = dmcomp_measure(c.table, c.rec.data(), c.rec.size());
    EXPECT_EQ((m & 0x7FFF) + 2, out.size()) << c.name;
    EXPECT_EQ(m & DMCOMP_BITCODED, out[1] & 0x80 ? DMCOMP_BITCODED : 0) << c.name;
    std::vector<uint8_t> back(c.rec.size() + 1, 0xEE);
    dmcomp_expand(c.table, out.data(), out.size(), back.data(), c.rec.size());
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end() - 1), c.rec) << c.name;
    EXPECT_EQ(back.back(), 0xEE) << c.name << ": wrote past L";
  }
}

TEST(IsamDmcomp, EqualSizesStayRunCoded) {
  // A table where every byte has an 8-bit code: the bit-coded size always equals the
  // run-coded size, and the run-coded form must be chosen.
  uint8_t lengths[256];
  uint32_t codes[256];
  for (int i = 0; i < 256; i++) lengths[i] = 8, codes[i] = uint32_t(i);
  std::vector<uint8_t> table(CODE_TABLE_SIZE);
  ASSERT_TRUE(build_code_table(lengths, codes, table.data()));
  std::vector<uint8_t> rec = bytes("some record text 12345");
  uint32_t m = dmcomp_measure(table.data(), rec.data(), rec.size());
  EXPECT_EQ(m & DMCOMP_BITCODED, 0u);
  EXPECT_EQ(m, dmcomp_measure(nullptr, rec.data(), rec.size()));
}

TEST(IsamDmcomp, StandardTableIsACompletePrefixCode) {
  const uint8_t* t = standard_code_table();
  // Kraft sum exactly 1 (complete), in units of 2^-32.
  uint64_t kraft = 0;
  int shortest = 99, longest = 0;
  for (int b = 0; b < 256; b++) {
    int l;
    uint32_t c;
    code_of(t, uint8_t(b), &l, &c);
    ASSERT_GE(l, 2);
    ASSERT_LE(l, 17);
    shortest = std::min(shortest, l);
    longest = std::max(longest, l);
    kraft += uint64_t(1) << (32 - l);
  }
  EXPECT_EQ(kraft, uint64_t(1) << 32);
  EXPECT_EQ(shortest, 2);
  EXPECT_EQ(longest, 17);
  // Samples from the table: 00h 2:0, 20h 3:5, 02h 9:12F, 0Ah 17:13A5D, FFh 17:13A08.
  struct { uint8_t b; int l; uint32_t c; } samples[] = {
      {0x00, 2, 0x0}, {0x20, 3, 0x5}, {0x02, 9, 0x12F}, {0x0A, 17, 0x13A5D}, {0xFF, 17, 0x13A08}};
  for (auto& s : samples) {
    int l;
    uint32_t c;
    code_of(t, s.b, &l, &c);
    EXPECT_EQ(l, s.l) << int(s.b);
    EXPECT_EQ(c, s.c) << int(s.b);
  }
  // Every code walks the decoding tree to its own byte, and no code is a prefix of another
  // (the walk ends exactly at the code's last bit).
  for (int b = 0; b < 256; b++) {
    int l;
    uint32_t c;
    code_of(t, uint8_t(b), &l, &c);
    unsigned node = 0;
    for (int i = 0; i < l; i++) {
      int bit = (c >> (l - 1 - i)) & 1;
      unsigned next = t[(bit ? CT_NEXT1 : CT_NEXT0) + node];
      if (i < l - 1) {
        ASSERT_NE(next, 0u) << "code of " << b << " ends early";
        node = next;
      } else {
        ASSERT_EQ(next, 0u) << "code of " << b << " runs on";
        EXPECT_EQ(t[(bit ? CT_LEAF1 : CT_LEAF0) + node], b);
      }
    }
  }
}

TEST(IsamDmcomp, BuildRefusesCodesThatAreNotPrefixFree) {
  uint8_t lengths[256] = {};
  uint32_t codes[256] = {};
  lengths[1] = 2, codes[1] = 0x1;  // 01
  lengths[2] = 3, codes[2] = 0x2;  // 010: has 01 as a prefix
  std::vector<uint8_t> table(CODE_TABLE_SIZE, 0xAA);
  EXPECT_FALSE(build_code_table(lengths, codes, table.data()));
  EXPECT_EQ(table[CT_LENGTH + 1], 0);
}

TEST(IsamDmcomp, ExpandLimitsAndMissingTable) {
  // A run of 100 bytes into a buffer of 10 never writes past it.
  std::vector<uint8_t> form = {4, 0, 100, 'z'};
  std::vector<uint8_t> buf(12, 0xEE);
  dmcomp_expand(nullptr, form.data(), form.size(), buf.data(), 10);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 10), std::string(10, 'z'));
  EXPECT_EQ(buf[10], 0xEE);
  // Short data: the rest is zero; a count byte of 0 stands for nothing.
  form = {7, 0, 0, 0x82, 'a', 'b', 0};
  std::fill(buf.begin(), buf.end(), 0xEE);
  dmcomp_expand(nullptr, form.data(), form.size(), buf.data(), 5);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 5), std::string("ab\0\0\0", 5));
  // A length word beyond the bytes given reads only what is there.
  form = {0x40, 0, 0x83, 'x', 'y'};
  dmcomp_expand(nullptr, form.data(), form.size(), buf.data(), 5);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 5), std::string("xy\0\0\0", 5));
  // A bit-coded form with no table: error 8 and a cleared buffer.
  clear_error();
  form = {0x04, 0x80, 0x12, 0x34};
  std::fill(buf.begin(), buf.end(), 'q');
  dmcomp_expand(nullptr, form.data(), form.size(), buf.data(), 8);
  EXPECT_EQ(error_number(), 8);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 8), std::string(8, '\0'));
  clear_error();
}

TEST(IsamDmcomp, StoredLengthFitsTheLengthWord) {
  // Random bytes barely compress: a 32700-byte record needs more than 32767 stored bytes.
  std::mt19937 rng(7);
  std::vector<uint8_t> rec(32700);
  for (auto& b : rec) b = uint8_t(rng());
  std::vector<uint8_t> out;
  clear_error();
  EXPECT_FALSE(dmcomp_compress(nullptr, rec.data(), rec.size(), &out));
  EXPECT_EQ(error_number(), 10);
  EXPECT_STREQ(err_state.detail, "DMCOMP");
  EXPECT_TRUE(out.empty());
  clear_error();
  // The same size of blanks compresses well and is accepted.
  std::vector<uint8_t> blanks(32700, ' ');
  EXPECT_TRUE(dmcomp_compress(standard_code_table(), blanks.data(), blanks.size(), &out));
  EXPECT_FALSE(error_pending());
}

TEST(IsamDmcomp, RandomRoundTrip) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> custom(CODE_TABLE_SIZE);
  {
    // A custom table: a different complete code (byte b gets the canonical code of length 8,
    // except that the first 64 values share shorter and longer codes).
    uint8_t lengths[256];
    uint32_t codes[256];
    for (int i = 0; i < 256; i++) lengths[i] = 8;
    lengths[32] = 7, lengths[33] = 9, lengths[34] = 9;  // still complete: 2^-7 = 2^-8 + 2^-9 + 2^-9
    // Canonical codes from the lengths.
    uint32_t code = 0;
    for (int l = 1; l <= 9; l++) {
      for (int i = 0; i < 256; i++)
        if (lengths[i] == l) codes[i] = code++;
      code <<= 1;
    }
    ASSERT_TRUE(build_code_table(lengths, codes, custom.data()));
  }
  const uint8_t* tables[] = {nullptr, standard_code_table(), custom.data()};
  std::vector<uint8_t> out, back;
  for (int n = 0; n < 100000; n++) {
    size_t L = rng() % 300;
    std::vector<uint8_t> rec(L);
    int style = int(rng() % 4);
    for (size_t i = 0; i < L; i++) {
      switch (style) {
        case 0: rec[i] = uint8_t(rng()); break;
        case 1: rec[i] = (rng() % 4) ? ' ' : uint8_t('A' + rng() % 26); break;
        case 2: rec[i] = uint8_t(rng() % 3); break;
        default: rec[i] = (i / (1 + rng() % 9)) & 1 ? 0xFF : 0x00; break;
      }
    }
    const uint8_t* t = tables[n % 3];
    ASSERT_TRUE(dmcomp_compress(t, rec.data(), L, &out));
    ASSERT_EQ((dmcomp_measure(t, rec.data(), L) & 0x7FFF) + 2, out.size());
    back.assign(L + 4, 0xEE);
    dmcomp_expand(t, out.data(), out.size(), back.data(), L);
    ASSERT_TRUE(std::equal(rec.begin(), rec.end(), back.begin())) << "record " << n;
    ASSERT_EQ(back[L], 0xEE);
  }
}

TEST(IsamDmcomp, DamagedFormsAndTablesStayInBounds) {
  // Stored forms and code tables come from files: random bytes for both must decode into
  // exactly L bytes, never past them, and end.
  std::mt19937 rng(99);
  std::vector<uint8_t> table(CODE_TABLE_SIZE);
  for (int n = 0; n < 20000; n++) {
    for (auto& b : table) b = uint8_t(rng());
    size_t avail = rng() % 600;
    std::vector<uint8_t> form(avail);
    for (auto& b : form) b = uint8_t(rng());
    size_t L = rng() % 400;
    std::vector<uint8_t> buf(L + 8, 0xEE);
    clear_error();
    dmcomp_expand(n % 2 ? table.data() : nullptr, form.data(), form.size(), buf.data(), L);
    for (size_t i = L; i < L + 8; i++) ASSERT_EQ(buf[i], 0xEE) << "form " << n;
    // A random table used for coding: either a sound form or the run-coded one.
    std::vector<uint8_t> rec(L);
    for (auto& b : rec) b = uint8_t(rng() % 4);
    std::vector<uint8_t> out;
    uint32_t m = dmcomp_measure(table.data(), rec.data(), L);
    if (!(m & DMCOMP_BITCODED)) {
      ASSERT_TRUE(dmcomp_compress(table.data(), rec.data(), L, &out));
      std::vector<uint8_t> back(L);
      dmcomp_expand(table.data(), out.data(), out.size(), back.data(), L);
      ASSERT_EQ(back, rec);
    }
  }
  clear_error();
}
