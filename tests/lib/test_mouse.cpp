// The mouse layer: the switch with and without a mouse, the last event (movement with no
// button held is not stored), the event reader's results and the position in cells, and
// reports arriving through the terminal's input.
#include "lib/mouse.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/keydec.h"
#include "platform/mouse.h"

namespace qx {
namespace {

int hooks_on = -1;
void note_hooks(int on) { hooks_on = on; }

struct MouseTest : testing::Test {
  plat::FakeMouse fake{true};
  void SetUp() override {
    fake.install();
    mouse_reset();
    mouse_key_hooks = note_hooks;
    hooks_on = -1;
  }
  void TearDown() override {
    mouse_switch(0);
    mouse_key_hooks = nullptr;
  }
};

TEST_F(MouseTest, SwitchInstallsTheCallbackAndTheKeyHooks) {
  mouse_switch(1);
  EXPECT_EQ(fake.reporting, 1);
  EXPECT_NE(fake.callback, nullptr);
  EXPECT_EQ(hooks_on, 1);
  EXPECT_EQ(last_mouse_event.x, 320);  // the start position
  EXPECT_EQ(last_mouse_event.y, 96);
  mouse_switch(0);
  EXPECT_EQ(fake.reporting, 0);
  EXPECT_EQ(fake.callback, nullptr);
  EXPECT_EQ(hooks_on, 0);
  fake.present = false;
  mouse_switch(1);  // without a mouse only the hooks
  EXPECT_EQ(fake.reporting, 0);
  EXPECT_EQ(hooks_on, 1);
}

TEST_F(MouseTest, EventsAsTheReaderGivesThem) {
  mouse_switch(1);
  struct Case { uint16_t mask, buttons; int result, button; } cases[] = {
      {2, 1, 1, 1}, {4, 0, 0, 1}, {8, 2, 1, 2}, {16, 0, 0, 2}, {32, 4, 1, 3}, {64, 0, 0, 3},
      {1, 2, 3, 2},  // a drag with the right button
      {6, 0, 0, 0},  // a combination not listed
  };
  for (const Case& c : cases) {
    fake.inject(c.mask, c.buttons, 80, 24);
    int button = -1;
    EXPECT_EQ(mouse_get_event(&button), c.result) << c.mask;
    EXPECT_EQ(button, c.button) << c.mask;
    EXPECT_EQ(mouse_event_flags(), 0);  // taken and cleared
  }
  fake.inject(2, 1, 80, 24);
  fake.inject(1, 0, 400, 160);  // a movement with nothing held is not stored
  int col = 0, row = 0;
  mouse_cell(&col, &row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(mouse_event_flags(), 2);
  int b, x, y;
  mouse_status(&b, &x, &y);  // the pointer itself did move
  EXPECT_EQ(x, 400);
}

TEST_F(MouseTest, ReportsThroughTheTerminalInput) {
  plat::FakeConsole con;
  con.install();
  plat::input_reset();
  mouse_switch(1);
  con.input = "\x1b[<0;11;4M";
  plat::input_pump(0);
  int button = 0;
  EXPECT_EQ(mouse_get_event(&button), 1);
  EXPECT_EQ(button, 1);
  int col, row;
  mouse_cell(&col, &row);
  EXPECT_EQ(col, 10);
  EXPECT_EQ(row, 3);
  con.input = "\x1b[<0;11;4m";
  plat::input_pump(0);
  EXPECT_EQ(mouse_get_event(&button), 0);
  EXPECT_EQ(button, 1);
}

}  // namespace
}  // namespace qx
