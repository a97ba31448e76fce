// QXSORT's option syntax: every option, its values and every error of the table, as rows of
// command lines and list-file lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/errstat.h"
#include "qxsort/qxsort.h"

namespace qx::test {
namespace {

struct ParseCase {
  const char* text;
  bool list_line;    // parsed as a line of a list file
  int error;         // expected pending error, 0 none
  int file;          // expected file number (when no error)
  std::vector<int> selection;
};

class SortOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SortOptions, Parses) {
  const ParseCase& c = GetParam();
  clear_error();
  sort_run = SORT_RUN_T{};
  sort_run.reading_list = c.list_line;
  parse_sort_options(c.text);
  EXPECT_EQ(error_number(), c.error) << c.text;
  if (!c.error) {
    EXPECT_EQ(sort_job.file_number, c.file) << c.text;
    std::vector<int> selected;
    for (int k = 1; k <= 16; ++k)
      if (sort_job.selection[k]) selected.push_back(k);
    EXPECT_EQ(selected, c.selection) << c.text;
  }
  clear_error();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SortOptions,
    ::testing::Values(
        ParseCase{"5", false, 0, 5, {}}, ParseCase{"5 -i 1 3", false, 0, 5, {1, 3}},
        ParseCase{"-I 1 3 5", false, 0, 0, {1, 3, 5}}, ParseCase{"  7  ", false, 0, 7, {}},
        ParseCase{"-c -q 9 -b i -d a", false, 0, 9, {}}, ParseCase{"-a", false, 0, 0, {}},
        // -A
        ParseCase{"-A 5", false, 521, 0, {}}, ParseCase{"-AX", false, 521, 0, {}},
        ParseCase{"5 -A", false, 508, 0, {}}, ParseCase{"-I 1 -A", false, 508, 0, {}},
        ParseCase{"-A -I 2", false, 508, 0, {}}, ParseCase{"-A -K 2", false, 508, 0, {}},
        ParseCase{"-A -M 2 1", false, 508, 0, {}},
        // -B, -D
        ParseCase{"1 -b", false, 519, 0, {}}, ParseCase{"1 -bx", false, 519, 0, {}},
        ParseCase{"1 -bb -bf", false, 508, 0, {}}, ParseCase{"1 -d c", false, 520, 0, {}},
        ParseCase{"1 -da -db", false, 508, 0, {}},
        // -F
        ParseCase{"-f list -q", false, 539, 0, {}}, ParseCase{"-f a -f b", false, 539, 0, {}},
        ParseCase{"3 -f list", false, 0, 3, {}}, ParseCase{"-f list", true, 539, 0, {}},
        // -I
        ParseCase{"1 -i", false, 526, 0, {}}, ParseCase{"1 -i 0", false, 503, 0, {}},
        ParseCase{"1 -i 16", false, 503, 0, {}}, ParseCase{"1 -i 2 2", false, 517, 0, {}},
        ParseCase{"1 -i 2 -i 3", false, 508, 0, {}},
        // -K
        ParseCase{"1 -k", false, 527, 0, {}}, ParseCase{"1 -k 16", false, 503, 0, {}},
        ParseCase{"1 -k 3 5", false, 533, 0, {}}, ParseCase{"1 -k 3", false, 0, 1, {}},
        // -L
        ParseCase{"1 -l", false, 544, 0, {}}, ParseCase{"1 -l a -l b", false, 543, 0, {}},
        // -M, -O
        ParseCase{"1 -m", false, 528, 0, {}}, ParseCase{"1 -m 16 1", false, 503, 0, {}},
        ParseCase{"1 -m 3", false, 525, 0, {}}, ParseCase{"1 -m 3 256", false, 501, 0, {}},
        ParseCase{"1 -m 3 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", false, 516, 0, {}},
        ParseCase{"1 -o", false, 523, 0, {}}, ParseCase{"1 -m 3 2 0 -o", false, 0, 1, {}},
        // -P
        ParseCase{"-p data/x", false, 0, 251, {}}, ParseCase{"5 -p x", false, 508, 0, {}},
        ParseCase{"-a -p x", false, 508, 0, {}}, ParseCase{"-p x 5", false, 514, 0, {}},
        // file numbers
        ParseCase{"0", false, 502, 0, {}}, ParseCase{"256", false, 502, 0, {}},
        ParseCase{"5 6", false, 514, 0, {}}, ParseCase{"-a 5", false, 521, 0, {}},
        ParseCase{"-i 1 -q 5", false, 533, 0, {}}, ParseCase{"-z", false, 502, 0, {}},
        ParseCase{"", true, 0, 0, {}}));

TEST(SortOptionsValues, ValuesAndRunWideState) {
  clear_error();
  sort_run = SORT_RUN_T{};
  ASSERT_EQ(parse_sort_options("-A O"), 0);
  EXPECT_TRUE(sort_job.all_files);
  EXPECT_EQ(sort_job.all_kind, ALL_ONLINE);
  ASSERT_EQ(parse_sort_options("-ab"), 0);
  EXPECT_EQ(sort_job.all_kind, ALL_BATCH);

  // -L- writes no log; -L followed by a blank and a dash names a log "-".
  sort_run = SORT_RUN_T{};
  ASSERT_EQ(parse_sort_options("1 -L-"), 0);
  EXPECT_FALSE(sort_run.logging);
  sort_run = SORT_RUN_T{};
  ASSERT_EQ(parse_sort_options("1 -l -"), 0);
  EXPECT_TRUE(sort_run.logging);
  EXPECT_EQ(sort_job.log_name, "-");

  // Names are upper-cased with the line; -E takes the rest of the line.
  sort_run = SORT_RUN_T{};
  ASSERT_EQ(parse_sort_options("-bA -dA -p dir/file -e menu  second "), 0);
  EXPECT_EQ(sort_job.bad_mode, BAD_ABORT);
  EXPECT_EQ(sort_job.dup_mode, DUP_ABORT);
  EXPECT_EQ(sort_job.path, "DIR/FILE");
  EXPECT_EQ(sort_job.file_number, 251);
  EXPECT_TRUE(sort_run.run_qxrun);
  EXPECT_EQ(sort_run.run_text, "MENU  SECOND");
  clear_error();
  EXPECT_EQ(error_number(), 0);

  // Defaults come back with every parse; -M and -O and -K keep their values.
  ASSERT_EQ(parse_sort_options("4 -m 3 2 0 -o"), 0);
  EXPECT_EQ(sort_job.bad_mode, BAD_FIX);
  EXPECT_EQ(sort_job.dup_mode, DUP_MARK);
  EXPECT_EQ(sort_job.define_index, 3);
  ASSERT_EQ(sort_job.define_count, 2);
  EXPECT_EQ(sort_job.define_fields[0], 2);
  EXPECT_EQ(sort_job.define_fields[1], 0);
  EXPECT_TRUE(sort_job.define_online);
  EXPECT_EQ(sort_job.log_name, "QXSORT.LOG");
  ASSERT_EQ(parse_sort_options("4 -k 12"), 0);
  EXPECT_EQ(sort_job.delete_index, 12);
  // A longer line than the buffer is cut to 127 characters.
  std::string long_line = "3 -l " + std::string(200, 'x');
  ASSERT_EQ(parse_sort_options(long_line.c_str()), 0);
  EXPECT_EQ(sort_job.log_name.size(), 127u - 5u);
}

}  // namespace
}  // namespace qx::test
