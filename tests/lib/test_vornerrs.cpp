// The error-text files and the status line of show_error.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/dmdsetup.h"
#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "platform/clock.h"
#include "tests/support/tempdir.h"

using namespace qx;

namespace {

// An error-text file: `header` bytes (byte 29 the layout flag), then 64-byte records whose
// first 40 bytes are the text padded with blanks.
std::string text_file(bool current_layout, const std::vector<std::pair<int, std::string>>& texts) {
  // Record i starts at header + 64 * i: record 16 of the current layout at 3072 + 1024 = 4096,
  // record 35 of the older one at 512 + 2240 = 2752.
  size_t header = current_layout ? 3072 : 512;
  std::string f(header, '\0');
  if (current_layout) f[28] = f[29] = 30;
  for (const auto& [index, text] : texts) {
    size_t at = header + 64 * size_t(index);
    // The file ends with its highest record, and skipped ones stay zero bytes. With 43 as the
    // highest, record 17 exists without a text, while record 300 lies past the end at 5888.
    if (f.size() < at + 64) f.resize(at + 64, '\0');
    std::string padded = text;
    padded.resize(40, ' ');
    f.replace(at, 40, padded);
  }
  return f;
}

std::vector<std::string> written;
void capture(const char* t) { written.push_back(t); }
int width80() { return 80; }
const ERROR_DISPLAY_T capture_display = {nullptr, nullptr, nullptr, capture,
                                         nullptr, nullptr, width80};

struct ErrorTextTest : ::testing::Test {
  qx::test::TempDir dir;
  void SetUp() override {
    dir.write("VORNERRS.DAT", text_file(true, {{16, "Invalid date"}, {43, "Index file missing"}}));
    dir.write("QXERR001.DAT", text_file(false, {{35, "Record not found"}}));
    setenv("QXPATH", dir.path().c_str(), 1);
    startup_search_path();
    // Closes a text file that may still be open from an earlier test, so that texts are looked up
    // through the new path.
    close_error_text_file();
    clear_error();
    err_state.current_line = 0;
  }
  void TearDown() override {
    close_error_text_file();
    unsetenv("QXPATH");
    startup_search_path();
    clear_error();
    set_error_display(nullptr);
  }
};

}  // namespace

TEST_F(ErrorTextTest, TextsAndFallbacks) {
  // A number is group * 4096 + index: 4131 is group 1, index 35, and 8193 is group 2, index 1.
  // Index 0 of a later group, as in 4096, is refused. The row order matters, since the lookups
  // switch between group files.
  struct Case {
    int number;
    const char* text;
    int found;
  } cases[] = {
      {16, "Invalid date", 1},
      {4131, "Record not found", 1},  // group 1, index 35, older layout
      {300, "No error text available", 0},  // past the end of the file
      {17, "", 1},                        // a record with no text
      {0x7FFF, "Error number out of range", 0},
      {-4, "Error number out of range", 0},
      {4096, "Error number out of range", 0},
      {8193, "No error text: Can't open QXERR002.DAT", 0},
      {43, "Index file missing", 1},  // the previous group is opened again after a failure
  };
  for (const Case& c : cases) {
    char buffer[96];
    EXPECT_EQ(get_error_text(c.number, buffer, sizeof buffer), c.found) << c.number;
    EXPECT_STREQ(buffer, c.text) << c.number;
  }
  // A small buffer takes what fits, never more.
  char small[8];
  // The x filling shows how far the call writes: with size 5 it stores four characters and the
  // closing zero, and byte 5 stays x.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(get_error_text(8193, small, 5), 0);
  EXPECT_STREQ(small, "No e");
  EXPECT_EQ(small[5], 'x');
}

TEST_F(ErrorTextTest, StatusLineComposition) {
  // The detail follows the text, or replaces it when no text was found, as for 300 with
  // ORDERS.DAT. An empty text leaves no leading blank, and line number 0 leaves out the # part.
  struct Case {
    int number;
    const char* detail;
    int line;
    const char* expect;
  } cases[] = {
      {16, "", 0, "Invalid date << STATUS 16 >> "},
      {16, "", 12, "Invalid date << STATUS 16 >> #12"},
      {16, "C:\\DATA\\CUSTOMERS\\ACCOUNTS.DAT", 0,
       "Invalid date C:\\DATA\\CUSTOMERS\\ << STATUS 16 >> "},
      {300, "ORDERS.DAT", 3, "ORDERS.DAT << STATUS 300 >> #3"},
      {300, "", 0, "No error text available << STATUS 300 >> "},
      {17, "", 0, "<< STATUS 17 >> "},
      {0x7FFF, "", 0, "Error number out of range << STATUS 32767 >> "},
  };
  for (const Case& c : cases) {
    // The first error wins until it is cleared, so without this call the row for 300 would still
    // report 16.
    clear_error();
    err_state.current_line = int16_t(c.line);
    set_error(c.number);
    set_error_detail(c.detail);
    char line[300];
    compose_error_line(line, sizeof line);
    EXPECT_STREQ(line, c.expect) << c.number << " " << c.detail;
  }
}

TEST_F(ErrorTextTest, ShowErrorClearsTheStateAndNeverFillsTheLastCell) {
  set_error_display(&capture_display);
  written.clear();
  set_error(16);
  set_error_detail(std::string(100, 'D').c_str());
  set_error(17);  // the first error wins; the later detail replaces the first one's
  set_error_detail("SECOND");
  show_error();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], "\a");
  EXPECT_EQ(written[1], "Invalid date SECOND << STATUS 16 >> ");
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(err_state.line_marked, 1);

  written.clear();
  // No text is found for 300, so the 120 characters of detail lead the line. It is cut to 79 of
  // the 80 columns, as a character in the last cell can make a terminal move on to the next line.
  set_error(300);
  set_error_detail(std::string(120, 'x').c_str());
  show_error();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].size(), 79u);
}

// The group's file is missing: the error being shown keeps its number.
TEST_F(ErrorTextTest, AMissingTextFileKeepsTheErrorShown) {
  set_error_display(&capture_display);
  written.clear();
  set_error(8193);
  show_error();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], "No error text: Can't open QXERR002.DAT << STATUS 8193 >> ");
  EXPECT_FALSE(error_pending());
}

TEST(ErrorState, FatalListIsExact) {
  for (int n : {3, 10, 43, 80, 97, 4131, 4134}) EXPECT_EQ(error_is_fatal(n), 1) << n;
  // Takes neighbours of the fatal numbers, such as 44 after 43, and 4130 and 4135 on either side
  // of 4131 and 4134.
  for (int n : {0, 4, 44, 4130, 4135, 32767}) EXPECT_EQ(error_is_fatal(n), 0) << n;
}

TEST(ErrorTexts, TheShippedFilesHoldTheTable) {
  // QX_BUILD has to be set to the build directory, whose qxdemo folder holds the text files
  // checked here.
  std::string demo = std::string(std::getenv("QX_BUILD")) + "/qxdemo";
  setenv("QXPATH", demo.c_str(), 1);
  startup_search_path();
  close_error_text_file();
  struct Case {
    int number;
    const char* text;
  } cases[] = {{16, "Invalid date"},
               {4131, "Program needs another QXRUN version"},
               {8275, "File in use"},
               {43, "Index file missing"}};
  for (const Case& c : cases) {
    char buffer[96];
    EXPECT_EQ(get_error_text(c.number, buffer, sizeof buffer), 1) << c.number;
    EXPECT_STREQ(buffer, c.text);
  }
  close_error_text_file();
  unsetenv("QXPATH");
  startup_search_path();
}

TEST_F(ErrorTextTest, DisplayModeOffEndsWithANewLineAndAPause) {
  qx::plat::FakeClock clock;
  clock.install();
  set_error_display(&capture_display);
  written.clear();
  err_state.display_mode = 0;
  set_error(16);
  show_error();
  // Restored before the checks, because a failing ASSERT leaves the function and the fixture's
  // TearDown does not reset the mode.
  err_state.display_mode = 1;
  EXPECT_EQ(clock.slept_ms(), 2000);
  EXPECT_EQ(err_state.line_marked, 0);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], "Invalid date << STATUS 16 >> ");
}

TEST(InternalError, WritesTheCheckTextAndEndsWithCode1) {
  char check[80];
  internal_check_text(check, sizeof check, "dmdsetup", 171, "keyp");
  EXPECT_STREQ(check, "dmdsetup : 171 ( keyp != 0L )");
  // internal_error ends the process, so it runs in a child. The last argument is a regular
  // expression matched against stderr, hence the escaped brackets.
  EXPECT_EXIT(
      {
        set_error(10);
        internal_error(check);
      },
      ::testing::ExitedWithCode(1),
      "<< STATUS #10 >>\nInternal Error! ==> dmdsetup : 171 \\( keyp != 0L \\)\n");
}
