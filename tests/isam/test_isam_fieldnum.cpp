// Packed digits of N and D fields against the 12-byte NUMBER: placement by decimals, the sign
// nibble, values that do not fit, and fields with more decimal bytes than a NUMBER has.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/errstat.h"
#include "lib/isam/fieldnum.h"

using namespace qx;

namespace {

// A NUMBER from its 12 bytes written as hex.
std::vector<uint8_t> num(const char* hex) {
  std::vector<uint8_t> v;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    if (*p == ' ') { p--; continue; }
    v.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  v.resize(12, 0);
  return v;
}

std::string hex(const uint8_t* p, int n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < n; i++) s += d[p[i] >> 4], s += d[p[i] & 15];
  return s;
}

}  // namespace

TEST(IsamFieldNum, PackAndUnpack) {
  struct Case {
    const char* number;  // 12 bytes
    int n, d;
    const char* field;   // expected bytes, or null for error 11
    const char* back;    // the NUMBER read back, when not the same
  } cases[] = {
      // 123.45 in a 4-byte field with 1 decimal byte (2 decimals): 00 01 23 45 -> 10 01 23 45.
      {"00000000000123 45000000 00", 4, 1, "10012345", nullptr},
      // The sign nibble carries one more digit for a positive value: 9123 in 2 bytes.
      {"00000000009123 00000000 00", 2, 0, "A123", nullptr},
      // Negative: the first nibble is 0.
      {"00000000000123 00000000 FF", 2, 0, "0123", nullptr},
      // A negative value whose first digit would fill the sign nibble does not fit.
      {"00000000001234 00000000 FF", 2, 0, nullptr, nullptr},
      // A non-zero byte before the field's digits does not fit.
      {"00000000012345 00000000 00", 2, 0, nullptr, nullptr},
      // Decimals beyond the field's are dropped: 1.2345 in 1 decimal byte.
      {"00000000000001 23450000 00", 2, 1, "1123", "00000000000001 23000000 00"},
      // Zero.
      {"00000000000000 00000000 00", 3, 0, "100000", nullptr},
      // Six decimal bytes: the two beyond the NUMBER's fourth are zero, and dropped on reading.
      {"00000000000007 12345678 00", 7, 6, "17123456780000", nullptr},
      {"00000000000007 12345678 FF", 8, 6, "0007123456780000", nullptr},
      // Shapes that cannot fit a NUMBER.
      {"00000000000000 00000000 00", 9, 1, nullptr, nullptr},
      {"00000000000000 00000000 00", 8, 7, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> v = num(c.number);
    uint8_t field[16];
    std::memset(field, 0xEE, sizeof field);
    clear_error();
    bool ok = pack_field_number(v.data(), field, c.n, c.d);
    if (!c.field) {
      EXPECT_FALSE(ok) << c.number << " " << c.n << "/" << c.d;
      EXPECT_EQ(error_number(), 11);
      EXPECT_EQ(field[0], 0xEE);
      continue;
    }
    ASSERT_TRUE(ok) << c.number;
    EXPECT_EQ(hex(field, c.n), c.field) << c.number;
    EXPECT_EQ(field[c.n], 0xEE);
    uint8_t back[12];
    ASSERT_TRUE(unpack_field_number(field, c.n, c.d, back));
    std::vector<uint8_t> want = num(c.back ? c.back : c.number);
    EXPECT_EQ(hex(back, 12), hex(want.data(), 12)) << c.number;
  }
  clear_error();
}
