// The screen commands over the fake console: the attribute word of 328 as a table with
// variable 34, the clear of 324 that leaves no page current, 331's window move, and 332's
// class-colour hook.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/screen.h"
#include "lib/textwin.h"
#include "platform/console.h"
#include "platform/envtab.h"
#include "runtime/interp.h"
#include "runtime/nestrun.h"
#include "runtime/rthooks.h"
#include "runtime/scrgrp.h"
#include "tests/runtime/support/rtfix.h"

namespace qx {
namespace {

using test::operand;

class ScreenGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_interpreter();
    con.install();
    screen_reset();
    textwin_reset();
    set_screen_size(24, 79);
    select_screen_driver(DRV_VIDEO);
  }
  void TearDown() override {
    textwin_reset();
    nested_run_window = nullptr;
  }
  void command(uint16_t c, int32_t value) {
    intvar[300] = value;
    cmdregs.command = c;
    std::memcpy(cmdregs.op1, operand(SC_VARIABLE, VT_INTEGER, 300).b, 3);
    std::memset(cmdregs.op2, 0, 3);
    exec_screen_command();
  }
  plat::FakeConsole con{25, 80};
};

// 328: bit 17 sets the forced colour to bit 18; without bit 16 the low word becomes the
// default window colour and the screen's attribute. Variable 34: the colour low, and high
// bit 1 always, bit 2 forced, bit 0 when the attribute was kept.
TEST_F(ScreenGroup, Attributes) {
  const struct {
    int32_t word;
    bool forced_before;
    int16_t colour;
    bool forced;
    int attribute;
    int32_t v34;
  } cases[] = {
      {0x00000007, false, 7, false, 7, 0x00020007},
      {0x00010007, false, 1, false, 2, 0x00030001},    // kept: colour and attribute stay
      {0x00060005, false, 5, true, 5, 0x00060005},     // forced on
      {0x00020005, true, 5, false, 5, 0x00020005},     // forced off
      {0x00040009, true, 9, true, 9, 0x00060009},      // bit 18 alone changes nothing
      {0x00070000, false, 1, true, 2, 0x00070001},     // forced on, attribute kept
      {int32_t(0xFFF8FFFF), false, -1, false, 0xFFFF, 0x0002FFFF},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.word);
    display.window_colour = 1;
    display.forced_colour = k.forced_before;
    screen.attribute = ATTR_NORMAL;
    command(328, k.word);
    EXPECT_EQ(display.window_colour, k.colour);
    EXPECT_EQ(display.forced_colour != 0, k.forced);
    EXPECT_EQ(screen.attribute, k.attribute);
    EXPECT_EQ(intvar[IV_WINDOW_COLOURS], k.v34);
  }
}

TEST_F(ScreenGroup, ClearLeavesNoPageCurrent) {
  display.current_page = 4;
  intvar[9] = 4;
  command(324, 3);
  EXPECT_EQ(screen.clear_attribute, 3);
  EXPECT_EQ(display.current_page, 0);
  EXPECT_EQ(intvar[9], 0);
}

// 331 in a nested run: the current text window goes back to just above the window the run
// began with; outside a nested run, or without such a window, nothing moves.
TEST_F(ScreenGroup, NestedWindowBack) {
  open_base_window();
  TEXT_WINDOW_T* parent = open_text_window(2, 2, 5, 10, 2, 0);
  TEXT_WINDOW_T* other = open_text_window(4, 4, 5, 10, 2, 0);
  TEXT_WINDOW_T* child = open_text_window(6, 6, 5, 10, 2, 0);
  TEXT_WINDOW_T* top = open_text_window(8, 8, 3, 10, 2, 0);
  select_text_window(child);
  nested_run_window = parent;
  command(331, 0);
  EXPECT_EQ(child->below, other);  // outside a nested run
  intvar[IV_NESTING_DEPTH] = 1;
  command(331, 0);
  EXPECT_EQ(child->below, parent);
  EXPECT_EQ(other->below, child);
  EXPECT_EQ(textwin.top, top);
  nested_run_window = nullptr;
  select_text_window(top);
  command(331, 0);
  EXPECT_EQ(textwin.top, top);
}

int colours_applied = 0;
void count_colours() { ++colours_applied; }

TEST_F(ScreenGroup, ReloadSettingsAppliesClassColours) {
  plat::FakeEnvironment env;  // no settings file to be found
  env.install();
  runtime_hooks.apply_class_colours = count_colours;
  colours_applied = 0;
  set_valstr_text("");
  cmdregs.command = 332;
  std::memset(cmdregs.op1, 0, 3);
  exec_screen_command();
  EXPECT_EQ(colours_applied, 1);
}

}  // namespace
}  // namespace qx
