// Character tables of code page 850 and character sets.
#include <gtest/gtest.h>

#include "lib/chartab.h"

namespace qx {
namespace {

// The samples sit at the edges of each run of equal values, such as 8 and 9 or 13 and 14, so a run
// that starts or ends one place off is caught.
TEST(Chartab, ClassValuesOfEachGroup) {
  struct Case { int c; uint16_t cls; } cases[] = {
      {0, 0x0000},   {8, 0x0000},   {9, 0x0020},   {13, 0x0020},  {14, 0x0000},  {31, 0x0000},
      {32, 0x0021},  {33, 0x0311},  {34, 0x0011},  {35, 0x0311},  {36, 0x0311},  {37, 0x0011},
      {45, 0x0011},  {46, 0x0311},  {47, 0x0011},  {48, 0x0385},  {57, 0x0385},  {58, 0x0011},
      {62, 0x0011},  {63, 0x0311},  {64, 0x0311},  {'A', 0x07C3}, {'F', 0x07C3}, {'G', 0x0743},
      {'Z', 0x0743}, {91, 0x0011},  {94, 0x0011},  {95, 0x0311},  {96, 0x0011},  {'a', 0x078B},
      {'f', 0x078B}, {'g', 0x070B}, {'z', 0x070B}, {123, 0x0011}, {126, 0x0011}, {127, 0x0000},
      {128, 0x0743}, {129, 0x070B}, {141, 0x070B}, {142, 0x0743}, {152, 0x070B}, {156, 0x0001},
      {158, 0x0001}, {165, 0x0743}, {176, 0x0001}, {198, 0x070B}, {199, 0x0743}, {213, 0x070B},
      {225, 0x0001}, {228, 0x070B}, {229, 0x0743}, {237, 0x0743}, {238, 0x0001}, {255, 0x0001}};
  for (const auto& k : cases) EXPECT_EQ(builtin_char_class_table[k.c], k.cls) << k.c;
  // Every letter has a case bit and every capital or small one a letter bit.
  for (int c = 0; c < 256; ++c) {
    uint16_t v = builtin_char_class_table[c];
    if (v & (CC_UPPER | CC_LOWER)) {
      EXPECT_TRUE(v & CC_ALPHA) << c;
    }
  }
  // The table in use starts with the same contents as the built-in one; a test that changes it has
  // to put it back.
  EXPECT_EQ(char_class_table, builtin_char_class_table);
}

TEST(Chartab, CasePairsAndUnmappedOnes) {
  struct Pair { int small, capital; } pairs[] = {
      {'a', 'A'}, {'z', 'Z'}, {129, 154}, {130, 144}, {132, 142}, {134, 143}, {135, 128},
      {145, 146}, {148, 153}, {155, 157}, {164, 165}, {160, 181}, {208, 209}, {231, 232},
      {236, 237}};
  for (const auto& p : pairs) {
    EXPECT_EQ(builtin_upper_case_table[p.small], p.capital) << p.small;
    EXPECT_EQ(builtin_lower_case_table[p.capital], p.small) << p.capital;
  }
  // Having a case in the class table does not imply a partner: 198 is classed as small and 199 as
  // capital, yet neither maps to the other.
  for (int c : {198, 199, 228, 229, 152, 225, int('1'), int('@'), 255}) {
    EXPECT_EQ(builtin_upper_case_table[c], c) << c;
    EXPECT_EQ(builtin_lower_case_table[c], c) << c;
  }
  // Each mapping lands on a character of the other case, and maps back.
  for (int c = 0; c < 256; ++c) {
    int u = builtin_upper_case_table[c];
    if (u != c) {
      EXPECT_TRUE(builtin_char_class_table[u] & CC_UPPER) << c;
      // This also rules out two small letters sharing one capital, since the capital can map back
      // to just one of them.
      EXPECT_EQ(builtin_lower_case_table[u], c) << c;
    }
  }
}

TEST(Chartab, TablesAreWritable) {
  // A full copy, because the table is global and later tests rely on its normal contents. The
  // check on 'x' shows that to_upper_char reads this table and not the built-in one.
  auto saved = upper_case_table;
  upper_case_table['a'] = 'x';
  EXPECT_EQ(to_upper_char('a'), 'x');
  upper_case_table = saved;
  EXPECT_EQ(to_upper_char('a'), 'A');
}

// Lists the members in ascending code order, whatever order the set was built in. The counter is
// an int because a uint8_t would wrap at 255 and never end the loop.
std::string members(const CHARSET_T& s) {
  std::string r;
  for (int c = 0; c < 256; ++c)
    if (charset_has(s, uint8_t(c))) r += char(c);
  return r;
}

TEST(Chartab, CharacterSets) {
  // CHARSET_RANGE joins the codes on both sides of it, ends included; '-' is an ordinary member
  // and comes first because its code is below that of '0'.
  CHARSET_T digits = make_charset({'0', CHARSET_RANGE, '9', '-', CHARSET_END});
  EXPECT_EQ(members(digits), "-0123456789");
  // A range running backwards adds nothing, and codes outside 0 to 255 are skipped without ending
  // the list, so 'q' still gets in.
  EXPECT_EQ(members(make_charset({'z', CHARSET_RANGE, 'a', 300, -5, 'q', CHARSET_END})), "q");
  int list[] = {'a', 'b', CHARSET_END, 'c'};
  EXPECT_EQ(members(make_charset(list)), "ab");

  CHARSET_T ab = make_charset({'a', 'b', CHARSET_END});
  CHARSET_T bc = make_charset({'b', 'c', CHARSET_END});
  // Results are values: holding one while computing another keeps it.
  CHARSET_T u = charset_union(ab, bc);
  CHARSET_T d = charset_difference(ab, bc);
  CHARSET_T i = charset_intersection(ab, bc);
  EXPECT_EQ(members(u), "abc");
  EXPECT_EQ(members(d), "a");
  EXPECT_EQ(members(i), "b");
  // Unlike the three functions above, this changes its first argument. Codes 0 and 255 test both
  // ends of the set, and the expected string needs its length of 4 because it begins with a zero
  // byte.
  charset_add(ab, make_charset({255, 0, CHARSET_END}));
  EXPECT_EQ(members(ab), std::string("\0ab\xff", 4));
}

}  // namespace
}  // namespace qx
