// The tools' UI program loader: a program assembled by the builder loads with its sections
// read whole and its windows placed as QXRUN's loader places them; a missing program, a bad
// format mark, damaged counts and a version other than the tool's are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/termlist.h"
#include "platform/files.h"
#include "tools/vrx/vrxasm.h"
#include "ui/util.h"

namespace qx::test {
namespace {

class UiUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_init();
    fake.install();
    file_pool_init();
    clear_error();
    terminal.fill_char = '.';
  }
  void TearDown() override {
    close_ui_program_file();
    clear_error();
    fake.uninstall();
  }
  // Assembles `source` into NAME.VRX of the fake files.
  void put_program(const std::string& name, const std::string& source, bool unchecked = false) {
    std::vector<uint8_t> out;
    std::string errors;
    ASSERT_TRUE(vrx::assemble(source, out, errors, unchecked)) << errors;
    fake.put(name + ".VRX", std::string(out.begin(), out.end()));
  }
  std::string slot_text(int w) {
    const uint8_t* r = ui_window_record(w);
    return std::string(reinterpret_cast<const char*>(ui_program.image + get_le16(r + WN_SLOT)), r[WN_LENGTH]);
  }
  plat::FakeFiles fake;
};

const char kProgram[] =
    "program SCREENS \"the screens\"\n"
    "tool qxsort\n"
    "pads \"*-      \"\n"
    "page first\n"
    "|Name: ______ Code: ___\n"
    "window A text\n"
    "window B text\n"
    "endpage\n"
    "page second disk origin 3 4\n"
    "|Total: ____\n"
    "window C text\n"
    "endpage\n"
    "  sort.text 1, \"hello\"\n"
    "  move 2, %12\n";

TEST_F(UiUtilTest, LoadsSectionsAndPlacesWindows) {
  put_program("SCREENS", kProgram);
  ASSERT_EQ(open_ui_program_file("SCREENS"), 1) << error_number();
  EXPECT_STREQ(ui_program.name, "SCREENS");
  EXPECT_STREQ(ui_program.second_name, "SYSTEM");
  EXPECT_EQ(std::memcmp(ui_program.pads, "*-      ", 8), 0);
  EXPECT_EQ(ui_program_revision(), 103);
  EXPECT_EQ(ui_program.page_count, 2);
  EXPECT_EQ(ui_program.window_count, 3);
  EXPECT_EQ(ui_program.last_instruction, 2);
  EXPECT_EQ(std::memcmp(ui_program.header_copy, ui_program.header + 80, 76), 0);
  // The resident page's windows lie inside its text, the other page's windows after it.
  const uint8_t* first = ui_page_record(1);
  std::string text(reinterpret_cast<const char*>(ui_program.image + get_le16(first + PG_TEXT)),
                   get_le16(first + PG_LENGTH));
  EXPECT_EQ(text, "Name: ...... Code: ...");
  EXPECT_EQ(slot_text(1), "......");
  EXPECT_EQ(slot_text(2), "...");
  EXPECT_EQ(slot_text(3), "....");
  EXPECT_EQ(get_le16(ui_window_record(3) + WN_SLOT), text.size());
  EXPECT_EQ(ui_program.image_size, 8 + text.size() + 4);
  EXPECT_EQ(get_le16(ui_program.code + 12), 1);    // instruction 1: command 1
  EXPECT_EQ(get_le16(ui_program.code + 24), 134);  // instruction 2: command 134
  EXPECT_EQ(ui_page_record(0), nullptr);
  EXPECT_EQ(ui_window_record(4), nullptr);
  check_ui_program_version(103);  // the tool's own version passes
  EXPECT_FALSE(error_pending());
}

TEST_F(UiUtilTest, RefusedPrograms) {
  EXPECT_EQ(open_ui_program_file(""), 0);  // an empty name is MENU
  EXPECT_EQ(error_number(), 31);
  EXPECT_STREQ(err_state.detail, "MENU");
  clear_error();

  put_program("MARK", std::string(kProgram) + "mark 2\n", true);
  EXPECT_EQ(open_ui_program_file("MARK"), 0);
  EXPECT_EQ(error_number(), 35);
  EXPECT_EQ(ui_program.page_table, nullptr);
  clear_error();

  // A page count the file cannot hold, and a header cut short.
  put_program("GOOD", kProgram);
  std::string bytes;
  ASSERT_TRUE(fake.get("GOOD.VRX", &bytes));
  std::string many = bytes;
  put_le32(reinterpret_cast<uint8_t*>(many.data()) + PH_PAGE_COUNT, 5000);
  fake.put("MANY.VRX", many);
  EXPECT_EQ(open_ui_program_file("MANY"), 0);
  EXPECT_EQ(error_number(), 30);
  clear_error();
  fake.put("SHORT.VRX", bytes.substr(0, 200));
  EXPECT_EQ(open_ui_program_file("SHORT"), 0);
  EXPECT_EQ(error_number(), 30);
  clear_error();
}

TEST_F(UiUtilTest, AnotherVersionIsTheFatalStop) {
  put_program("OLDER", std::string(kProgram) + "revision 102\n");
  ASSERT_EQ(open_ui_program_file("OLDER"), 1);
  EXPECT_EXIT(check_ui_program_version(103), ::testing::ExitedWithCode(223), "");
}

}  // namespace
}  // namespace qx::test
