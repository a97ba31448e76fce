// Packed-decimal numbers against an exact oracle, the edge cases, damaged bytes and the
// conversions to and from longs, doubles and text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "lib/bcdnum.h"
#include "lib/errstat.h"
#include "lib/natset.h"
#include "tests/support/bcdoracle.h"

namespace qx {
namespace {

using namespace test;

// A random operand: a random count of significant digits at a random place, random sign.
i128 random_operand(std::mt19937_64& rng) {
  // Up to 22 digits, the 14 integer and 8 decimal digits a number holds, so operands run from zero
  // to full width and overflow gets exercised.
  int digits = int(rng() % 23);
  u128 v = 0;
  for (int i = 0; i < digits; ++i) v = v * 10 + rng() % 10;
  if (rng() % 8 == 0) v = MOD - 1 - v % 1000;  // near the top
  return (rng() & 1) ? -i128(v) : i128(v);
}

using OP = void (*)(const uint8_t*, const uint8_t*, uint8_t*);
using ORACLE = i128 (*)(i128, i128);

// Runs one operation on 100000 operand pairs from a fixed seed, so a failure repeats on the next
// run, and gives up once ten failures are noted. Each pair is tried twice: into a separate result,
// then over the first operand.
void check_against_oracle(OP op, ORACLE oracle, uint64_t seed) {
  std::mt19937_64 rng(seed);
  int failures = 0;
  for (int i = 0; i < 100000 && failures < 10; ++i) {
    i128 a = random_operand(rng), b = random_operand(rng);
    NUM pa = pack(a), pb = pack(b), r{};
    op(pa.data(), pb.data(), r.data());
    i128 want = oracle(a, b);
    // Packed bytes are compared rather than values, so a zero that still carries a negative sign
    // byte fails too.
    if (r != pack(want)) {
      ++failures;
      ADD_FAILURE() << show(a) << " op " << show(b) << " gave " << show(unpack(r)) << " want "
                    << show(want);
    }
    // The result may be one of the operands.
    op(pa.data(), pb.data(), pa.data());
    // pa now holds the result, so the message takes the operand from a. A wrong result here alone
    // means the operation wrote into an operand before it had finished reading it, or changed one
    // in the first call.
    if (pa != pack(want)) {
      ++failures;
      ADD_FAILURE() << "in place: " << show(a) << " op " << show(b);
    }
  }
}

TEST(Bcdnum, AddAgainstOracle) { check_against_oracle(number_add, oracle_add, 1); }
TEST(Bcdnum, SubAgainstOracle) { check_against_oracle(number_sub, oracle_sub, 2); }
TEST(Bcdnum, MulAgainstOracle) { check_against_oracle(number_mul, oracle_mul, 3); }
TEST(Bcdnum, DivAgainstOracle) { check_against_oracle(number_div, oracle_div, 4); }

i128 V(const char* text) { return scaled(text); }

// Results are cut, not rounded: 2 / 3 ends in 66. Overflow keeps the sign and the low 14 integer
// digits: -99999999999999 + -2 is -100000000000001 and gives -1, while 10000000 * 10000000.5 is
// 100000005000000 and leaves 5000000. Division by zero gives 0. None of these raises an error.
TEST(Bcdnum, EdgeCases) {
  struct Case { OP op; const char* a; const char* b; const char* want; } cases[] = {
      {number_div, "1", "3", "0.33333333"},
      {number_div, "2", "3", "0.66666666"},
      {number_div, "-2", "3", "-0.66666666"},
      {number_mul, "0.00000001", "0.5", "0"},
      {number_mul, "-0.00000001", "0.5", "0"},
      {number_div, "123.45", "0", "0"},
      {number_div, "0", "7", "0"},
      {number_sub, "5", "7", "-2"},
      {number_sub, "-5", "-7", "2"},
      {number_add, "-3", "3", "0"},
      {number_add, "3", "-3", "0"},
      {number_add, "99999999999999.99999999", "0.00000001", "0"},
      {number_add, "-99999999999999", "-2", "-1"},
      {number_sub, "99999999999999", "-1", "0"},
      {number_mul, "10000000", "10000000", "0"},
      {number_mul, "10000000", "10000000.5", "5000000"},
      {number_mul, "-1.5", "-1.5", "2.25"},
      {number_div, "1", "0.00000001", "100000000"},
      {number_div, "10000000", "0.00000001", "0"},
      {number_div, "99999999999999.99999999", "99999999999999.99999999", "1"},
      {number_div, "7", "-0.5", "-14"}};
  for (const auto& k : cases) {
    clear_error();
    NUM a = pack(V(k.a)), b = pack(V(k.b)), r{};
    // Filled with junk so that a byte the operation fails to write shows up in the result.
    r.fill(0x55);
    k.op(a.data(), b.data(), r.data());
    EXPECT_EQ(show(unpack(r)), show(V(k.want))) << k.a << " " << k.b;
    // The text check gives a readable message; the byte check also catches a zero left negative,
    // as -0.00000001 * 0.5 would if the sign were set without looking at the digits.
    EXPECT_EQ(r, pack(V(k.want))) << "sign byte of " << k.a << " " << k.b;
    EXPECT_FALSE(error_pending());
  }
}

// The result is 0 for less, 2 for equal and 4 for greater. The last two pairs lie 100000000000000
// apart, which a wrapping subtraction turns into 0, so comparing through number_sub would call
// them equal.
TEST(Bcdnum, Compare) {
  struct Case { const char* a; const char* b; int want; } cases[] = {
      {"1", "2", 0}, {"2", "1", 4}, {"2", "2", 2}, {"-1", "1", 0}, {"1", "-1", 4},
      {"-2", "-1", 0}, {"-1", "-2", 4}, {"0.00000001", "0", 4},
      {"50000000000000", "-50000000000000", 4}, {"-50000000000000", "50000000000000", 0}};
  for (const auto& k : cases)
    EXPECT_EQ(number_compare(pack(V(k.a)).data(), pack(V(k.b)).data()), k.want) << k.a << " " << k.b;
}

TEST(Bcdnum, DamagedBytesHaveDefinedValues) {
  // A byte above 0x99 or with a nibble above 9 reads as 00; a sign byte other than 0x00 as
  // negative. Results come out clean.
  NUM bad = pack(V("12.5"));
  bad[0] = 0xFF;
  bad[3] = 0x9A;
  bad[6] = 0xA2;  // the units pair: reads as 00, so the value is 0.5
  // This makes the operand -0.5: plus 1 it is 0.5, times 1 it is -0.5, and 1 divided by it is -2.
  bad[11] = 0x01;
  NUM one = pack(V("1")), r{};
  number_add(bad.data(), one.data(), r.data());
  EXPECT_EQ(r, pack(V("0.5")));
  number_mul(bad.data(), one.data(), r.data());
  EXPECT_EQ(r, pack(V("-0.5")));
  number_div(one.data(), bad.data(), r.data());
  EXPECT_EQ(r, pack(V("-2")));
  EXPECT_EQ(number_compare(bad.data(), one.data()), 0);
  // All pairs read as 00, so this is a zero in spite of its negative sign byte, and dividing by it
  // must act like any division by zero.
  NUM allbad;
  allbad.fill(0xFF);
  EXPECT_EQ(number_is_zero(allbad.data()), 1);
  number_div(one.data(), allbad.data(), r.data());
  EXPECT_EQ(r, NUM{});
  clear_error();
  EXPECT_EQ(number_to_long(allbad.data()), 0);
  EXPECT_FALSE(error_pending());
  // Every byte value in every place gives a result with valid pairs.
  for (int place = 0; place < 12; ++place)
    for (int byte = 0; byte < 256; ++byte) {
      // Rebuilt for each byte value so that just one place is damaged at a time; place 11 is the
      // sign byte.
      NUM x = pack(V("1234.5678")), y = pack(V("-3.25"));
      x[place] = uint8_t(byte);
      for (OP op : {number_add, number_sub, number_mul, number_div}) {
        op(x.data(), y.data(), r.data());
        for (int i = 0; i < 11; ++i) ASSERT_TRUE((r[i] >> 4) <= 9 && (r[i] & 15) <= 9);
        // Whatever sign byte came in, a result carries 0 or 0xFF and nothing else.
        ASSERT_TRUE(r[11] == 0 || r[11] == 0xFF);
      }
    }
}

TEST(Bcdnum, SignHelpers) {
  NUM z{};
  z[11] = 0xFF;
  // A negative zero loses its sign here. The return value is the index of the last non-zero digit
  // byte, or 0 when there is none.
  EXPECT_EQ(number_normalise(z.data()), 0);
  EXPECT_EQ(z[11], 0);
  NUM n = pack(V("-12.3"));
  EXPECT_EQ(number_normalise(n.data()), 7);  // 12.30000000: the last non-zero byte is 7
  number_negate(n.data());
  EXPECT_EQ(n, pack(V("12.3")));
  NUM zero{};
  number_negate(zero.data());
  EXPECT_EQ(zero, NUM{});
  NUM c = pack(V("5"));
  number_clear(c.data());
  EXPECT_EQ(c, NUM{});
  int carry = -1;
  uint8_t work[24];
  memset(work, 0xEE, sizeof work);
  // Works in base 100 from the right and stores plain binary pairs, not packed ones: 2 * 99 = 198
  // leaves 98 and carries 1, then 198 + 1 = 199 leaves 99, up to a final carry of 1. Just 11 bytes
  // are written, so work[11] keeps its filler.
  number_scale(pack(V("99999999999999.99999999")).data(), work, 2, &carry);
  EXPECT_EQ(carry, 1);
  EXPECT_EQ(work[0], 99);
  EXPECT_EQ(work[10], 98);
  EXPECT_EQ(work[11], 0xEE);
  uint8_t comp[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // Gives 100^11 minus the value: the trailing 0 stays 0, the 1 becomes 100 - 1 = 99, and the
  // borrow turns the pairs to its left into 99.
  number_complement(comp);
  EXPECT_EQ(comp[0], 99);
  EXPECT_EQ(comp[9], 99);
  EXPECT_EQ(comp[10], 0);
}

// Decimals are dropped before the range check, so -2147483648.99999999 still fits. A whole part
// outside 32 bits gives 0 with error 4135.
TEST(Bcdnum, Longs) {
  struct Case { const char* n; int32_t want; bool error; } cases[] = {
      {"2147483647.99", 2147483647, false}, {"-2147483648", INT32_MIN, false},
      {"-2147483648.99999999", INT32_MIN, false}, {"2147483648", 0, true},
      {"-2147483649", 0, true}, {"-0.5", 0, false}, {"99999999999999", 0, true}};
  for (const auto& k : cases) {
    clear_error();
    EXPECT_EQ(number_to_long(pack(V(k.n)).data()), k.want) << k.n;
    EXPECT_EQ(error_pending(), k.error) << k.n;
    if (k.error) {
      EXPECT_EQ(error_number(), 4135);
    }
  }
  clear_error();
  // INT32_MIN has no positive 32-bit counterpart, so the conversion cannot simply negate its
  // argument in that width.
  for (int32_t v : {0, 1, -1, 99, 100, 123456789, INT32_MAX, INT32_MIN}) {
    NUM n{};
    n.fill(0x77);
    number_from_long(v, n.data());
    EXPECT_EQ(n, pack(i128(v) * 100000000)) << v;
  }
}

TEST(Bcdnum, Texts) {
  // A width of -1 gives eight decimals and no padding. Otherwise the text is right-aligned and cut
  // at the width: -12.50 in 3 columns is -12. Decimals are cut too, so 0.99999999 with one decimal
  // is 0.9, and a negative count acts as 0.
  struct Case { const char* n; int width, decimals; const char* want; } cases[] = {
      {"-12.5", 8, 2, "  -12.50"}, {"-12.5", 3, 2, "-12"}, {"-12.5", -1, 0, "-12.50000000"},
      {"0", -1, 0, "0.00000000"}, {"0.25", 6, 0, "     0"}, {"0.99999999", 4, 1, " 0.9"},
      {"123", 5, 9, "123.0"}, {"5", 0, 2, ""}, {"99999999999999.99999999", -1, 0,
      "99999999999999.99999999"}, {"7", 4, -3, "   7"}};
  for (const auto& k : cases) {
    char b[64];
    EXPECT_STREQ(number_to_text(pack(V(k.n)).data(), b, k.width, k.decimals), k.want) << k.n;
  }
  // Characters with no meaning in a number are skipped, so 1.2x3 reads as 1.23, and a minus may
  // trail. The ninth decimal is dropped silently, but a fifteenth integer digit pushes out the
  // first one and raises error 17.
  struct From { const char* text; const char* want; bool error; } froms[] = {
      {"1,234.5", "1234.5", false}, {"12-", "-12", false}, {"  -0.5 ", "-0.5", false},
      {"abc", "0", false}, {"-", "0", false}, {"1.123456789", "1.12345678", false},
      {"1.2x3", "1.23", false}, {".5", "0.5", false}, {"12345678901234", "12345678901234", false},
      {"123456789012345", "23456789012345", true}, {"$ 1 000.00", "1000", false}};
  for (const auto& k : froms) {
    clear_error();
    NUM n;
    n.fill(0x33);
    number_from_text(k.text, n.data());
    EXPECT_EQ(show(unpack(n)), show(V(k.want))) << k.text;
    EXPECT_EQ(error_pending(), k.error) << k.text;
    if (k.error) {
      EXPECT_EQ(error_number(), 17);
    }
  }
  clear_error();
}

TEST(Bcdnum, NationalSeparatorAndDoubles) {
  // The setting is shared by the whole program, so natset_defaults must run before the test ends.
  // With a comma as decimal separator, the point in 1.234,5 is skipped like any other character.
  natset().decimal_separator = ',';
  char b[32];
  EXPECT_STREQ(number_to_text(pack(V("3.25")).data(), b, 6, 2), "  3,25");
  NUM n{};
  number_from_text("1.234,5", n.data());
  EXPECT_EQ(n, pack(V("1234.5")));
  number_from_double(-3.25, n.data());
  EXPECT_EQ(n, pack(V("-3.25")));
  natset_defaults();

  EXPECT_EQ(number_to_double(pack(V("-1234.5")).data()), -1234.5);
  // Compared without tolerance: the conversion has to land on the same double as the literal.
  EXPECT_EQ(number_to_double(pack(V("0.1")).data()), 0.1);
  EXPECT_EQ(number_to_double(pack(V("99999999999999.99999999")).data()), 99999999999999.99999999);
  // Unlike text, a double is rounded to eight decimals: 0.123456789 gives 0.12345679. Values
  // beyond 14 integer digits, NaN and infinities give 0 with an error.
  struct D { double x; const char* want; bool error; } ds[] = {
      {0.1, "0.1", false}, {-2.5, "-2.5", false}, {1e-9, "0", false}, {0.123456789, "0.12345679", false},
      {99999999999999.0, "99999999999999", false}, {1e15, "0", true}, {NAN, "0", true},
      {INFINITY, "0", true}, {-INFINITY, "0", true}};
  for (const auto& k : ds) {
    clear_error();
    NUM r;
    r.fill(0x44);
    number_from_double(k.x, r.data());
    EXPECT_EQ(show(unpack(r)), show(V(k.want))) << k.x;
    EXPECT_EQ(error_pending(), k.error) << k.x;
  }
  clear_error();
}

}  // namespace
}  // namespace qx
