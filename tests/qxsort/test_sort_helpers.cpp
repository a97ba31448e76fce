// QXSORT's shared helpers: the one-level sharing-mode swap, the main index of each field, the
// texts checked against their arguments, the error text buffer, and the start-up lines of its
// UI program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/isam/fcb.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/memalloc.h"
#include "platform/console.h"
#include "qxsort/iload.h"
#include "qxsort/qxsort.h"
#include "tests/isam/isam_fixture.h"
#include "tests/qxsort/support/sorttest.h"
#include "tools/vrx/vrxasm.h"
#include "ui/util.h"

namespace qx::test {
namespace {

TEST(SortHelpers, ShareModeSwapKeepsOneLevel) {
  file_share_mode = SHARE_DENY_NONE;
  swap_share_mode(SHARE_DENY_WRITE);
  EXPECT_EQ(get_share_mode(), SHARE_DENY_WRITE);
  swap_share_mode(0x10);
  restore_share_mode();
  EXPECT_EQ(get_share_mode(), SHARE_DENY_WRITE);  // the mode of the first swap, not the one before
  file_share_mode = SHARE_DENY_NONE;
}

using SortTexts = SortTest;

// Main indexes: rows of (field's main index before, the indexes that cover it) and after.
TEST_F(SortTexts, MainIndexesFollowTheIndexes) {
  FIX_HEADER_T h;
  h.fields = {FIX_FIELD_T{1, 4, FT_A, 0, 2}, FIX_FIELD_T{1, 4, FT_A, 0, 0},
              FIX_FIELD_T{1, 4, FT_A, 0, 3}, FIX_FIELD_T{1, 4, FT_A, 0, 5},
              FIX_FIELD_T{1, 4, FT_A, 0, 0}, FIX_FIELD_T{1, 4, FT_A, 0, 0}};
  // Index 1 on field 3, 2 on field 1, 3 on field 2, 16 on field 6; fields 4 and 5 uncovered.
  std::vector<FIX_INDEX_T> indexes(16);
  indexes[0] = {{3}, {}, false};
  indexes[1] = {{1}, {}, false};
  indexes[2] = {{2}, {}, false};
  indexes[15] = {{6}, {}, true};
  for (int i = 3; i < 15; ++i) indexes[size_t(i)] = {{}, {}, false};
  h.indexes = indexes;
  make_file(1, "MAIN", h);
  ASSERT_EQ(db_open_no_index(1), 0);
  FCB_T* f = open_file_block(1);
  EXPECT_TRUE(assign_main_indexes(f));
  const int want[] = {2, 3, 1, 0, 0, 0};  // kept, given, moved, dropped, left, only index 16
  for (int m = 1; m <= 6; ++m) EXPECT_EQ(field_main_index(f, m), want[m - 1]) << m;
  EXPECT_FALSE(assign_main_indexes(f));
  db_close(1);
}

TEST_F(SortTexts, ShippedTextsFitTheirArguments) {
  // Every log text begins with its lead word in a 12-character column.
  for (int n : {8, 9, 10, 11, 12, 13, 14, 15}) {
    ASSERT_NE(static_text(n), nullptr) << n;
    std::string t = static_text(n);
    EXPECT_EQ(t[11], ' ') << n;
    EXPECT_NE(t[0], ' ') << n;
  }
  EXPECT_EQ(std::string(static_text(13)).rfind("BADORDUP ", 0), 0u);
  EXPECT_EQ(std::string(static_text(14)).rfind("ENDSORTLOG ", 0), 0u);
  // Each text's conversions all belong to arguments.
  for (int n = 0; n < SORT_STATIC_TEXTS; ++n)
    for (const auto& p : sort_text_format(n).pieces) EXPECT_EQ(p.literal.find('%'), std::string::npos) << n;
  for (int n = 500; n < 550; ++n)
    for (const auto& p : sort_error_format(n).pieces) EXPECT_EQ(p.literal.find('%'), std::string::npos) << n;
  // The error buffer: the formatted text; a number without a text gives the number alone.
  clear_error();
  report_sort_error(522, {FORMAT_ARG_T::of(int64_t(15))});
  EXPECT_STREQ(sort_error_message(), "Index 15 is not defined");
  report_sort_error(503, {FORMAT_ARG_T::of(int64_t(4))});  // the first error wins
  EXPECT_EQ(error_number(), 522);
  clear_error();
  report_sort_error(510);
  EXPECT_STREQ(sort_error_message(), "510");
  clear_error();
}

// A UI program's start-up lines: texts, integer variables, page origins and colours; a line
// of another command is error 53.
TEST_F(SortTexts, StartUpLines) {
  const char program[] =
      "program QXSORT \"t\"\n"
      "tool qxsort\n"
      "page one\n|Text\nendpage\n"
      "page two origin 1 1 wcolour 5 colour 6\n|Text\nendpage\n"
      "  sort.text 3, \"three\"\n"
      "  sort.error 549, \"last %d\"\n"
      "  move 2, %12\n"
      "  page.origin 7, 9\n"
      "  page.colours 0, 4\n"
      "  move 77, %300\n";
  std::vector<uint8_t> vrx;
  std::string errors;
  ASSERT_TRUE(vrx::assemble(program, vrx, errors)) << errors;
  fake.put("QXSORT.VRX", std::string(vrx.begin(), vrx.end()));
  free_program_texts();
  ASSERT_EQ(load_program_texts("", "QXSORT"), 0) << error_number();
  EXPECT_STREQ(static_text(3), "three");
  EXPECT_EQ(static_text(6), nullptr);
  EXPECT_STREQ(error_text(549), "last %d");
  EXPECT_EQ(ui_intvar[300], 77);
  const uint8_t* two = ui_page_record(2);
  EXPECT_EQ(two[PG_ROW], 7);
  EXPECT_EQ(two[PG_COLUMN], 9);
  EXPECT_EQ(two[PG_WINDOW_COLOUR], 5);  // 0 leaves a colour as it is
  EXPECT_EQ(two[PG_COLOUR], 4);
  EXPECT_EQ(ui_page_record(1)[PG_ROW], 255);

  std::string bad = std::string(program) + "  cmd 70 1, 2\n";
  ASSERT_FALSE(vrx::assemble(bad, vrx, errors));  // the builder refuses it; written unchecked
  ASSERT_TRUE(vrx::assemble(bad, vrx, errors, true));
  fake.put("QXSORT.VRX", std::string(vrx.begin(), vrx.end()));
  free_program_texts();
  EXPECT_EQ(load_program_texts("", "QXSORT"), 1);
  EXPECT_EQ(error_number(), 53);
  clear_error();
  // The program's own path names its UI program when it lies there, else the default name.
  fake.put("TOOLS/QXSORT.VRX", std::string(vrx.begin(), vrx.end()));
  free_program_texts();
  EXPECT_EQ(load_program_texts("TOOLS/qxsort", "NOSUCH"), 1);
  EXPECT_EQ(error_number(), 53);  // TOOLS/QXSORT.VRX was loaded
  clear_error();
  free_program_texts();
  EXPECT_EQ(load_program_texts("ELSEWHERE/qxsort", "NOSUCH"), 1);
  EXPECT_EQ(error_number(), 31);
  clear_error();
}

}  // namespace
}  // namespace qx::test

namespace qx::test {
namespace {

std::string window_text(int w) {
  const uint8_t* r = ui_window_record(w);
  std::string t(reinterpret_cast<const char*>(ui_program.image + get_le16(r + WN_SLOT)), r[WN_LENGTH]);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// Page 1 keeps four rows of file, index and percentage; a fifth row moves the others up one.
TEST_F(SortTexts, ProgressRowsMoveUp) {
  show_progress_list();
  for (int w = 1; w <= 15; ++w) EXPECT_EQ(window_text(w), "") << w;  // blanked the first time
  for (int k = 1; k <= 5; ++k) {
    add_progress_row(("FILE" + std::to_string(k)).c_str(), k);
    set_progress_percent(k * 10);
  }
  const char* want[4][3] = {{"FILE2", "2", " 20%"}, {"FILE3", "3", " 30%"}, {"FILE4", "4", " 40%"},
                            {"FILE5", "5", " 50%"}};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(window_text(4 + 3 * row + col), want[row][col]) << row << col;
  plat::console_flush();
  EXPECT_NE(console.output.find("FILE5"), std::string::npos);
}

}  // namespace
}  // namespace qx::test
