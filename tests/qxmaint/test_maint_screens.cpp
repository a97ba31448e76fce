// The pieces of QXMAINT's screens that stand on their own: logical names, the creation probe,
// and the property lists with their misuse box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/heap.h"
#include "qxfutil/mtext.h"
#include "qxutil/flnames.h"
#include "qxutil/proplist.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/qxmaint/maint_texts.h"
#include "ui/property.h"

namespace qx::test {
namespace {

// Checks small helpers of the maintenance tool by calling them directly, many through tables of
// inputs and expected answers. The cases on this fixture run over the fake files, with the text
// source set anew before each one. The plain TEST cases further down use no fixture, so whatever
// they touch, such as the please-wait depth, is state shared by the whole program.
class MaintScreens : public EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    set_maint_text_source(maint_source_text);
  }
};

// Answer 0 accepts a name and 1 refuses it. Trailing underscores are cut before the length is
// judged: 15 letters and "___" pass as 15, while 16 letters fail. A refused text is left
// unchanged.
TEST_F(MaintScreens, LogicalNames) {
  const struct { const char* text; int answer; const char* stored; } rows[] = {
      {"CUSTOMER", 0, "CUSTOMER"}, {"ab__", 0, "ab"}, {"a_b_", 0, "a_b"}, {"", 1, ""},
      {"1ABC", 1, "1ABC"}, {"_ABC", 1, "_ABC"}, {"../x", 1, "../x"}, {"A.B", 1, "A.B"},
      {"A B", 1, "A B"}, {"A:B", 1, "A:B"}, {"A\\B", 1, "A\\B"}, {"A\tB", 1, "A\tB"},
      {"ABCDEFGHIJKLMNO", 0, "ABCDEFGHIJKLMNO"}, {"ABCDEFGHIJKLMNOP", 1, "ABCDEFGHIJKLMNOP"},
      {"ABCDEFGHIJKLMNO___", 0, "ABCDEFGHIJKLMNO"}, {"A-B", 1, "A-B"}};
  for (const auto& row : rows) {
    std::string text = row.text;
    EXPECT_EQ(valid_logical_name(&text), row.answer) << row.text;
    EXPECT_EQ(text, row.stored) << row.text;
  }
}

TEST_F(MaintScreens, CreationProbeDeletesOnlyWhatItMade) {
  std::string full;
  // The answers tell the cases apart: 4 for an empty name, 2 for a file that already exists, 1 for
  // a name that can be created.
  EXPECT_EQ(can_create("", ".FD", &full), 4);
  fake.put("THERE.FD", "kept");
  EXPECT_EQ(can_create("THERE", ".FD", &full), 2);
  EXPECT_EQ(full, "THERE.FD");
  EXPECT_EQ(file("THERE.FD"), "kept");
  EXPECT_EQ(can_create("NEW", ".FD", &full), 1);
  EXPECT_FALSE(fake.exists("NEW.FD"));
}

std::vector<std::string> misuse_texts;
// The hook gets only the text, so the messages collect in a variable outside the test, which must
// be cleared first.
void keep_misuse(const char* text) { misuse_texts.push_back(text); }

TEST_F(MaintScreens, PropertyLists) {
  OBJECT_T o{};
  misuse_texts.clear();
  property_misuse_hook = keep_misuse;
  property_remove(&o, 16);  // no list: nothing
  EXPECT_EQ(property_get(&o, 16), 0);
  property_add(&o, 16);
  // Adding an id twice keeps one entry.
  property_add(&o, 16);
  ASSERT_NE(o.property, nullptr);
  EXPECT_EQ(o.property->count, 1);
  // A single entry is removed only when it is the one asked for.
  property_remove(&o, 7);
  ASSERT_NE(o.property, nullptr);
  EXPECT_EQ(o.property->count, 1);
  property_set(&o, 16, 0x12345678);
  EXPECT_EQ(property_get(&o, 16), 0x12345678);
  property_add(&o, 29);
  property_add(&o, 30);
  property_set(&o, 30, 5);
  // The entries are 16, 29, 30; removing 16 puts 30 at position 0, so the order of adding is not
  // kept.
  property_remove(&o, 16);  // the last entry moves into its place
  EXPECT_EQ(o.property->count, 2);
  EXPECT_EQ(o.property->data_ptr[0].id, 30);
  EXPECT_EQ(property_get(&o, 30), 5);
  EXPECT_EQ(property_get(&o, 29), 0);
  // Setting an id that is not in the list does not add it: once 29 and 30 are removed, the list
  // pointer is null again.
  property_set(&o, 16, 1);
  property_remove(&o, 29);
  property_remove(&o, 30);
  EXPECT_EQ(o.property, nullptr);
  // The count covers the whole case, so another bad access above would change it.
  EXPECT_EQ(misuse_texts, std::vector<std::string>(3, "Invalid property accessed!!!\n"));
  property_misuse_hook = nullptr;
}

}  // namespace
}  // namespace qx::test

#include "qxutil/msgbox.h"
#include "qxutil/shellwin.h"

namespace qx::test {
namespace {

// The first character picks the child as a hexadecimal digit would, "A" giving 10; an empty text
// gives 0.
TEST(MaintBoxes, QuestionTextsChooseTheButtonGroup) {
  const struct { const char* text; int child; } rows[] = {
      {"0Go on?", 0}, {"9x", 9}, {"A..", 10}, {"B..", 11}, {"", 0}};
  for (const auto& row : rows) EXPECT_EQ(question_child(row.text), row.child) << row.text;
}

TEST(MaintBoxes, PleaseWaitNests) {
  EXPECT_EQ(please_wait_depth(), 0);
  please_wait_show(16423);
  please_wait_show(16423);
  EXPECT_EQ(please_wait_depth(), 2);
  please_wait_hide();
  EXPECT_EQ(please_wait_depth(), 1);  // still shown
  please_wait_hide();
  please_wait_hide();                 // one hide too many changes nothing
  EXPECT_EQ(please_wait_depth(), 0);
}

// Places are relative to the base, while the limits 79 and 24 are the last screen column and row.
// With base 10 and width 20, column 55 would end past the edge, so it becomes 50 (10 + 50 + 20 =
// 80); column -12 becomes -10, which is screen column 0.
TEST(MaintPlacing, ObjectsStayOnTheScreen) {
  const struct { int base_col, base_row, width, height, column, row, want_col, want_row; } rows[] = {
      {0, 0, 20, 5, 70, 22, 60, 20}, {0, 0, 20, 5, -3, -1, 0, 0}, {10, 2, 20, 5, 55, 0, 50, 0},
      {10, 2, 20, 5, -12, -4, -10, -2}, {0, 0, 80, 25, 5, 5, 0, 0}, {0, 0, 10, 3, 30, 10, 30, 10}};
  for (const auto& r : rows) {
    int column = r.column, row = r.row;
    clamp_place(r.base_col, r.base_row, r.width, r.height, 79, 24, &column, &row);
    EXPECT_EQ(column, r.want_col) << r.column;
    EXPECT_EQ(row, r.want_row) << r.row;
  }
}

TEST(MaintHandlers, TheTableNamesEveryHandler) {
  int names = 0;
  // An entry with a null name ends the table.
  for (const UI_HANDLER_NAME_T* e = maint_handler_table; e->name; ++e) ++names;
  EXPECT_EQ(names, 10 + 45);  // the tools' shared names and QXMAINT's
  EXPECT_EQ(find_maint_handler("MAIN"), MAIN);
  EXPECT_EQ(find_maint_handler("DOUBLECLICKLIST"), DOUBLECLICKLIST);
  EXPECT_EQ(find_maint_handler("NOSUCH"), NULL_HANDLER);
}

}  // namespace
}  // namespace qx::test
