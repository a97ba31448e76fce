// The text-window manager over the PC cell buffer: each case runs a few window operations
// and checks the screen cell by cell (covered writes, bringing to front, holds, wrap, scroll,
// moving and resizing at the edges, removal, hiding), then driver 5, the terminal driver's
// scroll and the fatal stop.
#include "lib/textwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lib/errstat.h"
#include "lib/screen.h"
#include "lib/termlist.h"
#include "platform/console.h"

namespace qx {
namespace {

// Drives overlapping text windows on a fake 6 by 12 screen and compares the characters in its
// video cells with expected pictures. Windows, screen driver and terminal record are global state,
// so the fixture resets them before a test and the table test does so again for its cases. Later
// tests go through the screen layer that writes into the current window, read the bytes sent to a
// terminal, run random operations and check the fatal exit in a child process.
constexpr int ROWS = 6, COLS = 12;

struct WindowTest : testing::Test {
  plat::FakeConsole con{ROWS, COLS};
  void SetUp() override {
    con.install();
    screen_reset();
    textwin_reset();
    terminal = TERMINAL_T{};
    // PC modes: the normal and highlight strings are ESC and the attribute byte.
    terminal.normal_codes[0] = 2, terminal.normal_codes[1] = 27, terminal.normal_codes[2] = 0x07;
    // The first element counts the bytes that follow it, here ESC and the attribute.
    terminal.highlight_codes[0] = 2, terminal.highlight_codes[1] = 27, terminal.highlight_codes[2] = 0x70;
    terminal.last_row = ROWS - 1;
    terminal.last_column = COLS - 1;
    // The size is given as the last row and column, not as counts.
    set_screen_size(ROWS - 1, COLS - 1);
    select_screen_driver(DRV_VIDEO);
    uint8_t* v = plat::console_video();
    // A cell is two bytes, character then attribute. The dots mark places that no window has
    // painted.
    for (int i = 0; i < ROWS * COLS; ++i) v[i * 2] = '.', v[i * 2 + 1] = 0;
  }
  void TearDown() override { textwin_reset(); }
};

std::vector<std::string> screen_rows() {
  const uint8_t* v = plat::console_video_peek();
  std::vector<std::string> rows;
  for (int r = 0; r < ROWS; ++r) {
    std::string s;
    // Takes the character byte alone, so the pictures say nothing about attributes.
    for (int c = 0; c < COLS; ++c) s.push_back(char(v[(r * COLS + c) * 2]));
    rows.push_back(s);
  }
  return rows;
}

TEXT_WINDOW_T* win(int row, int col, int h, int w, char fill, int flags = 0) {
  return textwin_create(row, col, h, w, 2, fill, flags);
}
// Row and column are relative to the window. Either may lie outside it, which some cases use to
// check that such text is dropped.
void put(TEXT_WINDOW_T* w, int row, int col, const char* text) {
  textwin_set_cursor(w, row, col);
  textwin_write(w, reinterpret_cast<const uint8_t*>(text), int(std::strlen(text)));
}

// The picture is compared after run returns; states in between are checked inside run itself.
struct Case {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> want;
};

TEST_F(WindowTest, PaintingCellByCell) {
  const Case cases[] = {
      {"overlap",
       [] {
         win(0, 0, 4, 6, 'a');
         win(2, 3, 3, 6, 'b');
       },
       {"aaaaaa......", "aaaaaa......", "aaabbbbbb...", "aaabbbbbb...", "...bbbbbb...",
        "............"}},
      {"covered write changes the buffer only; to front paints the covered cells",
       [] {
         TEXT_WINDOW_T* a = win(0, 0, 4, 6, 'a');
         win(2, 3, 3, 6, 'b');
         // The text starts in column 2 and the upper window in column 3, so X alone reaches the
         // screen while Y, Z and W stay in the buffer.
         put(a, 3, 2, "XYZW");
         // The buffer is indexed by row times the window's own width, 6, plus column.
         EXPECT_EQ(a->chars[3 * 6 + 4], 'Z');
         EXPECT_EQ(screen_rows()[3], "aaXbbbbbb...");
         textwin_to_front(a);
       },
       {"aaaaaa......", "aaaaaa......", "aaaaaabbb...", "aaXYZWbbb...", "...bbbbbb...",
        "............"}},
      {"a held screen creates pending windows that appear when the last hold goes",
       [] {
         win(0, 0, 2, 4, 'a');
         hold_screen_updates(1);
         // Holds are counted: after two of them the first release still paints nothing.
         hold_screen_updates(1);
         TEXT_WINDOW_T* c = win(1, 1, 2, 3, 'c');
         EXPECT_TRUE(c->flags & TW_PENDING);
         hold_screen_updates(0);
         EXPECT_EQ(screen_rows()[1], "aaaa........");
         hold_screen_updates(0);
         EXPECT_FALSE(c->flags & TW_PENDING);
       },
       {"aaaa........", "accc........", ".ccc........", "............", "............",
        "............"}},
      {"wrap only with the wrap flag",
       [] {
         TEXT_WINDOW_T* w1 = win(0, 0, 2, 4, ' ', TW_WRAP);
         // Two characters fit behind column 2 of a width of 4; the other three go to the next row.
         put(w1, 0, 2, "abcde");
         TEXT_WINDOW_T* w2 = win(3, 0, 2, 4, ' ');
         put(w2, 0, 2, "abcde");
         // Without wrap the cursor still counts the dropped characters: 2 + 5 = 7, beyond the
         // width of 4.
         EXPECT_EQ(w2->cursor_col, 7);
         put(w2, 0, 9, "q");  // past the width: nothing is written
       },
       {"  ab........", "cde ........", "............", "  ab........", "    ........",
        "............"}},
      {"a new line on the last row scrolls the window",
       [] {
         TEXT_WINDOW_T* w = win(1, 1, 2, 3, ' ');
         put(w, 0, 0, "one");
         textwin_new_line(w);
         put(w, 1, 0, "two");
         // The cursor is on the last row, so "one" scrolls out, "two" moves up and the freed row
         // takes the "3".
         textwin_new_line(w);
         put(w, 1, 0, "3");
       },
       {"............", ".two........", ".3  ........", "............", "............",
        "............"}},
      {"moved partly off the screen it is pulled back; resized past the edge it is cut",
       [] {
         win(0, 0, ROWS, COLS, '.');  // the old place shows what lies below
         TEXT_WINDOW_T* w = win(0, 0, 2, 3, 'm');
         // A 2 by 3 window fits no lower than row 6 - 2 = 4 and no further right than column 12 -
         // 3 = 9.
         textwin_move(w, 5, 11);
         EXPECT_EQ(w->row, 4);
         EXPECT_EQ(w->col, 9);
         // From row 4 and column 9 just two rows and three columns remain to the edge, so the size
         // ends up as it was.
         textwin_resize(w, 9, 9);
         EXPECT_EQ(w->height, 2);
         EXPECT_EQ(w->width, 3);
       },
       {"............", "............", "............", "............", ".........mmm",
        ".........mmm"}},
      {"removing the top window makes the one below the top and repaints",
       [] {
         win(0, 0, ROWS, COLS, '.');
         TEXT_WINDOW_T* a = win(0, 0, 3, 5, 'a');
         TEXT_WINDOW_T* b = win(1, 2, 3, 5, 'b');
         textwin_remove(b);
         EXPECT_EQ(textwin.top, a);
         EXPECT_EQ(a->on_top, 1);
         put(a, 2, 0, "Z");
       },
       {"aaaaa.......", "aaaaa.......", "Zaaaa.......", "............", "............",
        "............"}},
      {"hiding and showing repaint the window's rectangle from it downwards",
       [] {
         win(0, 0, 3, 6, 'a');
         TEXT_WINDOW_T* b = win(1, 1, 1, 3, 'b');
         textwin_set_flags(b, TW_HIDDEN);
         EXPECT_EQ(screen_rows()[1], "aaaaaa......");
         // The text still goes into the buffer, which is why the X appears once the flag is
         // cleared.
         put(b, 0, 0, "X");  // hidden: not painted
         EXPECT_EQ(screen_rows()[1], "aaaaaa......");
         textwin_set_flags(b, 0);
       },
       {"aaaaaa......", "aXbbaa......", "aaaaaa......", "............", "............",
        "............"}},
      {"a window larger than the screen keeps its size and is painted clipped",
       [] {
         // Creation does not cut the size as a resize does. The part on the screen is rows 3 to 5
         // and columns 8 to 11.
         TEXT_WINDOW_T* w = win(3, 8, 10, 40, 'w');
         EXPECT_EQ(w->height, 10);
         EXPECT_EQ(w->width, 40);
         put(w, 9, 35, "tail");  // inside the window, outside the screen
         textwin_set_cursor(w, -1, 0);
         put(w, -1, 0, "neg");
         textwin_set_cursor(w, 0, -2);
         textwin_write(w, reinterpret_cast<const uint8_t*>("neg"), 3);
         // The rectangle reaches past the window on all four sides and must be clipped to both
         // window and screen.
         textwin_paint_rect(w, -5, -5, 100, 100);
       },
       {"............", "............", "............", "........wwww", "........wwww",
        "........wwww"}},
      {"a deferred window is painted only when its flags are set",
       [] {
         TEXT_WINDOW_T* d = win(0, 0, 1, 3, 'd', TW_DEFERRED);
         EXPECT_EQ(screen_rows()[0], "............");
         // The new flags replace the old ones, so passing TW_WRAP alone also drops TW_DEFERRED.
         textwin_set_flags(d, TW_WRAP);
       },
       {"ddd.........", "............", "............", "............", "............",
        "............"}},
  };
  for (const Case& c : cases) {
    // The cases share one fixture object, so the dots, drivers and window list must be set up anew
    // or a case would start on the picture of the one before.
    SetUp();
    c.run();
    EXPECT_EQ(screen_rows(), c.want) << c.name;
    textwin_reset();
  }
}

TEST_F(WindowTest, ToFrontPaintsOnlyTheFormerlyCoveredCells) {
  TEXT_WINDOW_T* a = win(0, 0, 4, 6, 'a');
  win(2, 3, 3, 6, 'b');
  // Change a's buffer behind the manager's back outside the covered part: bringing a to the
  // front must not paint it there.
  a->chars[0] = 'Q';
  // Row 2, column 4 of a lies under the second window, which starts at row 2, column 3; cell 0
  // does not.
  a->chars[2 * 6 + 4] = 'C';  // covered
  textwin_to_front(a);
  EXPECT_EQ(screen_rows()[0], "aaaaaa......");
  EXPECT_EQ(screen_rows()[2], "aaaaCabbb...");
  // A repaint draws the whole window, so the Q that was held back now shows.
  textwin_repaint(a);
  EXPECT_EQ(screen_rows()[0], "Qaaaaa......");
}

TEST_F(WindowTest, CurrentWindowLayerAndDriverFive) {
  open_base_window();
  EXPECT_EQ(textwin.base->height, ROWS);
  EXPECT_EQ(screen.current, DRV_VIDEO);
  // Opening a window makes the window driver current and keeps the video driver as the base
  // beneath it, so the screen calls below land in this window.
  TEXT_WINDOW_T* w = open_text_window(1, 2, 3, 6, 2, TW_WRAP);
  EXPECT_EQ(screen.current, DRV_WINDOW);
  EXPECT_EQ(screen.base, DRV_VIDEO);
  EXPECT_EQ(current_text_window(), w);
  screen_goto(0, 0);
  // ESC and the 1 take no cell. The carriage return goes back to column 0, where y replaces h, and
  // the line feed leads to the start of the next row, where z lands.
  const uint8_t text[] = {'h', 'i', 27, 1, 'X', 13, 'y', 10, 'z'};
  screen_write(text, sizeof text);
  EXPECT_EQ(w->attrs[2], 1);  // ESC 1: highlighted from there on
  auto rows = screen_rows();
  EXPECT_EQ(rows[1].substr(2, 6), "yiX   ");
  EXPECT_EQ(rows[2].substr(2, 6), "z     ");
  const uint8_t* v = plat::console_video_peek();
  // The window starts at screen column 2, so its X in column 2 is screen column 4. Attribute
  // number 1 in the buffer becomes the byte from highlight_codes on the screen.
  EXPECT_EQ(v[(1 * COLS + 4) * 2 + 1], 0x70);  // painted in the highlight byte
  EXPECT_EQ(v[(1 * COLS + 3) * 2 + 1], 0x07);
  // A clear blanks in the clear attribute and keeps the current one for what follows.
  screen_set_attribute(1);
  screen_clear();
  EXPECT_EQ(w->attrs[0], 2);
  EXPECT_EQ(screen.attribute, 1);
  screen_write_string("h");
  EXPECT_EQ(w->attrs[0], 1);
  // Closing the last window above the base makes the base current again, brings back the video
  // driver and uncovers the base's blanks.
  close_text_window(w);
  EXPECT_EQ(current_text_window(), textwin.base);
  EXPECT_EQ(screen.current, DRV_VIDEO);
  EXPECT_EQ(screen_rows()[1], std::string(COLS, ' '));
}

// Resetting the base window gives it the full screen, blank, and its flags back, and paints
// nothing but the hardware cursor at its corner: the refresh after it shows the blank window.
TEST_F(WindowTest, ResetBaseWindowPaintsOnlyWhenRefreshed) {
  open_base_window();
  TEXT_WINDOW_T* base = textwin.base;
  textwin_resize(base, 3, 5);
  textwin_move(base, 2, 3);
  // With the window at row 2, column 3, this text lands on screen row 3 from column 4.
  put(base, 1, 1, "abc");
  const std::vector<std::string> before = screen_rows();
  EXPECT_EQ(before[3], "    abc     ");
  const uint16_t flags = base->flags;
  // Moves the cursor away from the corner, so the check for 0 shows that the reset brought it
  // back.
  screen_goto(4, 7);
  reset_base_window();
  EXPECT_EQ(screen_rows(), before);
  EXPECT_EQ(screen.cursor, 0);  // the hardware cursor at the window's corner
  EXPECT_EQ(textwin.base, base);
  EXPECT_EQ(base->row, 0);
  EXPECT_EQ(base->col, 0);
  EXPECT_EQ(base->height, ROWS);
  EXPECT_EQ(base->width, COLS);
  EXPECT_EQ(base->flags, flags);
  // The buffer is already blank while the screen still shows the old text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base->chars), size_t(ROWS * COLS)),
            std::string(size_t(ROWS * COLS), ' '));
  refresh_screen();
  EXPECT_EQ(screen_rows(), std::vector<std::string>(ROWS, std::string(COLS, ' ')));
}

TEST_F(WindowTest, ScrollRepaintsUnderTheTerminalDriver) {
  terminal = TERMINAL_T{};
  terminal.last_row = ROWS - 1;
  terminal.last_column = COLS - 1;
  // These strings too begin with their length. With the row, the column and the bias of 1 put
  // between them, row 0, column 0 is sent as ESC [1;1H.
  terminal.line_codes[0] = 2, terminal.line_codes[1] = 27, terminal.line_codes[2] = '[';
  terminal.column_codes[0] = 1, terminal.column_codes[1] = ';';
  terminal.cursor_end_codes[0] = 1, terminal.cursor_end_codes[1] = 'H';
  terminal.line_bias = terminal.column_bias = 1;
  terminal.cursor_flags = 0x03;
  select_screen_driver(DRV_TERMINAL);
  TEXT_WINDOW_T* w = win(0, 0, 2, 5, ' ');
  put(w, 0, 0, "one");
  put(w, 1, 0, "two");
  plat::console_flush();
  // Discards what the setup has sent, so the search below sees the output of the scroll alone. The
  // flush before it keeps late bytes out of the second capture.
  con.take_output();
  textwin_set_cursor(w, 1, 0);
  textwin_new_line(w);
  plat::console_flush();
  std::string out = con.take_output();
  // The terminal is told the new contents: "two" on the first row, blanks on the second.
  EXPECT_NE(out.find("\x1b[1;1Htwo  "), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[2;1H     "), std::string::npos) << out;
}

TEST_F(WindowTest, RandomOperationsStayInsideTheirBuffers) {
  // Windows of any size and place, written, moved, resized, restacked, hidden and removed at
  // random: the sanitizers see every access, and the screen keeps its size.
  uint32_t seed = 99;
  // A small generator with a fixed seed, so a failing run can be repeated with the same build.
  // Unsigned arithmetic wraps, and the result lies between 0 and n - 1.
  auto rnd = [&seed](int n) { return int(((seed = seed * 1103515245u + 12345u) >> 16) % unsigned(n)); };
  std::vector<TEXT_WINDOW_T*> wins;
  const uint8_t text[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int step = 0; step < 4000; ++step) {
    int op = rnd(10);
    // Operation 0 creates a window, as does any step while none exist, so the choice below always
    // has one to pick.
    if (wins.empty() || op == 0) {
      if (wins.size() < 12) {
        TEXT_WINDOW_T* w = textwin_create(rnd(20) - 5, rnd(30) - 8, rnd(12), rnd(20), rnd(256), 'w', rnd(128));
        // Creation can return null, and such a result must not enter the list.
        if (w) wins.push_back(w);
      }
      continue;
    }
    TEXT_WINDOW_T* w = wins[size_t(rnd(int(wins.size())))];
    switch (op) {
      case 1: textwin_set_cursor(w, rnd(16) - 3, rnd(30) - 5); textwin_write(w, text, rnd(36)); break;
      case 2: textwin_move(w, rnd(20) - 5, rnd(30) - 5); break;
      case 3: textwin_resize(w, rnd(14) - 1, rnd(24) - 1); break;
      case 4: textwin_to_front(w); break;
      case 5: textwin_set_flags(w, rnd(128)); break;
      case 6: textwin_new_line(w); break;
      case 7: textwin_clear_to_end(w, rnd(12) - 2, rnd(20) - 2); break;
      case 8: textwin_fill_attribute(w, rnd(256), rnd(12) - 2, rnd(20) - 2, rnd(10), rnd(10)); break;
      case 9:
        if (rnd(3) == 0) {
          textwin_remove(w);
          // The pointer leaves the list together with the window, or a later step would use it
          // after removal.
          wins.erase(std::find(wins.begin(), wins.end(), w));
        } else {
          // Holds and releases come unbalanced, so the operations also run while painting is held
          // back.
          hold_screen_updates(rnd(2));
        }
        break;
    }
  }
  repaint_all_text_windows();
  EXPECT_EQ(plat::console_video_rows(), ROWS);
}

TEST_F(WindowTest, TooLargeIsRefusedAndNullIsFatal) {
  // A window of 40000 cells is refused with a null result and error 10 instead of a fatal stop.
  EXPECT_EQ(textwin_create(0, 0, 200, 200, 2, ' ', 0), nullptr);
  EXPECT_EQ(error_number(), 10);
  clear_error();
  // The statement runs in a child process, and the empty pattern accepts any error output.
  EXPECT_EXIT(textwin_clear(nullptr), testing::ExitedWithCode(33), "");
}

// Stands in for an error display that fails by itself: it clears a null window, which is fatal
// again.
void fail_again() { textwin_clear(nullptr); }
const ERROR_DISPLAY_T failing_display = {fail_again, nullptr, nullptr, nullptr,
                                         nullptr,    nullptr, nullptr};

TEST_F(WindowTest, WindowFatalDoesNotRecurseThroughShowError) {
  EXPECT_EXIT(
      {
        set_error_display(&failing_display);
        window_fatal();
      },
      testing::ExitedWithCode(33), "");
}

}  // namespace
}  // namespace qx
