// The file list's lines on a real LIST object of the object system: layout 3 (number, display
// name from character 5, shaded when the definition is loaded), layout 5 (display names of
// files not loaded), and a line replaced, inserted in number order, appended and removed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxfutil/ddwork.h"
#include "qxfutil/mtext.h"
#include "qxutil/filelist.h"
#include "qxutil/modal.h"
#include "tests/qxmaint/maint_texts.h"
#include "tests/ui/fakeinterp.h"
#include "ui/ui_send.h"

namespace qx::test {
namespace {

struct MaintList : UiTest {
  void SetUp() override {
    UiTest::SetUp();
    set_maint_text_source(maint_source_text);
    for (int n : {2, 5, 9}) {
      DD_WORK_T* w = new_work_record(n);
      w->lpszDisplayName = "File " + std::to_string(n);
    }
    dd_status[5] = 1u << ST_LOADED;
    list = make("L", 6);
  }
  void TearDown() override {
    free_tables();
    UiTest::TearDown();
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < ask(list, 21); ++i) {
      MsgValue v = send_message(list, 17, mv_int(i), mv_int(0));
      out.push_back(std::to_string(ask(list, 62, i)) + "|" + (v.text ? v.text : ""));
    }
    return out;
  }
  OBJECT_T* list = nullptr;
};

TEST_F(MaintList, LayoutsAndLineUpdates) {
  EXPECT_EQ(fill_list(list, 3, 0), 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{"2|  2  File 2", "5|  5  File 5", "9|  9  File 9"}));
  EXPECT_EQ(ask(list, 36, 1), 1);  // loaded: shaded
  EXPECT_EQ(ask(list, 36, 0), 0);
  EXPECT_EQ(ask(list, 13), 0);
  EXPECT_EQ(fill_list(list, 5, 0), 2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"2|File 2", "9|File 9"}));
  fill_list(list, 3, 0);
  update_line(list, 7, "Seven");
  update_line(list, 12, "Twelve");
  update_line(list, 5, "Five");
  update_line(list, 2, nullptr);
  EXPECT_EQ(lines(), (std::vector<std::string>{"5|  5  Five", "7|  7  Seven", "9|  9  File 9",
                                               "12| 12  Twelve"}));
  EXPECT_EQ(ask(list, 13), 0);  // the touched position is current
}

}  // namespace
}  // namespace qx::test

#include "qxutil/menuwin.h"
#include "qxutil/proplist.h"
#include "ui/item.h"
#include "ui/ui_class.h"

namespace qx::test {
namespace {

// A button bar keeps the mask of shaded items in property 20 and a common state in property
// 15: while the common state is set every item takes it; cleared, the mask comes back.
TEST_F(MaintList, ButtonBarStates) {
  int cls = create_class(BUTTONHANDLER, 3, 0, 0, 0);
  ASSERT_GT(cls, 0);
  OBJECT_T* bar = make("BAR", cls);
  MENU_OBJECT_T* menu = menu_of(bar);
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < 4; ++i) insert_item(menu, i, 1000 + i, "button");
  auto states = [&] {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char('0' + ask(bar, 36, i));
    return s;
  };
  ask(bar, 1426, 1, 1);
  ask(bar, 1426, 3, 1);
  EXPECT_EQ(states(), "0101");
  EXPECT_EQ(property_get(bar, 20), 0xA);
  ask(bar, 1425, 1);  // everything shaded while the common state is on
  EXPECT_EQ(states(), "1111");
  ask(bar, 1426, 3, 0);  // the mask changes, the items keep the common state
  EXPECT_EQ(states(), "1111");
  ask(bar, 1425, 0);
  EXPECT_EQ(states(), "0100");
}

}  // namespace
}  // namespace qx::test
