// The query screens' rules as tables: print field widths by type, start columns of the print
// list's rows, the width limits, the criterion entry's kind and length, and the output
// window's horizontal scrolling.
#include <gtest/gtest.h>

#include "lib/isam/fcb.h"
#include "qxquery/qscreens.h"

namespace qx {
namespace {

TEST(QueryScreens, PrintFieldWidths) {
  struct Case { int type, length, capacity; size_t name; int width; };
  const Case cases[] = {
      {FT_N, 5, 5, 5, 12},     // 2 x 5 + 1, one more for the separator
      {FT_D, 8, 8, 13, 14},    // the name's 13 characters win over 10
      {FT_D, 8, 8, 4, 11},
      {FT_A, 20, 20, 4, 21},
      {FT_O, 6, 96, 2, 7},     // O by its length byte
      {FT_T, 2, 32, 5, 33},    // T and B by their capacity in bytes
      {FT_B, 1, 4096, 3, 4097},
  };
  for (const Case& c : cases)
    EXPECT_EQ(print_field_width(c.type, c.length, c.capacity, c.name), c.width)
        << "type " << c.type << " length " << c.length;
}

TEST(QueryScreens, StartColumnsRunOnAndRestartOnNewLine) {
  // Rows of widths 12, 14, 21 and 11; the third asks for a new line.
  const int widths[] = {12, 14, 21, 11};
  const bool new_line[] = {false, false, true, false};
  const int expected[] = {1, 13, 1, 22};
  int32_t start = 0, width = 0;
  for (int r = 0; r < 4; ++r) {
    start = print_row_start(r, new_line[r], start, width);
    width = widths[r];
    EXPECT_EQ(start, expected[r]) << "row " << r;
  }
}

TEST(QueryScreens, WidthLimits) {
  struct Case { int32_t w; bool print, line; };
  const Case cases[] = {{0, false, false}, {1, true, true},         {32766, true, true},
                        {32767, true, false}, {32768, false, false}, {70000, false, false},
                        {-5, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(print_width_valid(c.w), c.print) << c.w;
    EXPECT_EQ(line_width_valid(c.w), c.line) << c.w;
  }
}

TEST(QueryScreens, CriterionEntryByType) {
  struct Case { int type, length, capacity, kind, limit; };
  const Case cases[] = {{FT_A, 20, 20, 0, 20}, {FT_N, 5, 5, 1, 11},  {FT_D, 8, 8, 2, 10},
                        {FT_T, 2, 32, 0, 32},  {FT_O, 3, 48, 0, 48}, {FT_B, 1, 16, 0, 16}};
  for (const Case& c : cases) {
    const CRITERION_ENTRY_T e = criterion_entry(c.type, c.length, c.capacity);
    EXPECT_EQ(e.kind, c.kind) << c.type;
    EXPECT_EQ(e.limit, c.limit) << c.type;
  }
}

TEST(QueryScreens, ScrollingKeepsTheLeftColumnInRange) {
  struct Case { int32_t left, d, longest, column; };
  const Case cases[] = {
      {0, 37, 100, 25},    // stops where the longest line's end shows
      {25, 37, 100, 25},
      {25, -37, 100, 0},   // never left of column 0
      {10, -1, 100, 9},
      {0, 37, 60, 0},      // a line narrower than the window does not scroll
      {0, 1, 200, 1},
      {100, 37, 200, 125},
  };
  for (const Case& c : cases)
    EXPECT_EQ(output_scroll_column(c.left, c.d, c.longest), c.column)
        << c.left << " + " << c.d << " in " << c.longest;
}

}  // namespace
}  // namespace qx
