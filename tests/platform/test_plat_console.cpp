// The console: the renderer's bytes for changed cells, colours, glyphs, the smaller and the
// resized terminal, the text path, and giving the terminal back.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qx::plat {
namespace {

void put(int row, int col, const char* text, uint8_t attr) {
  uint8_t* v = console_video();
  int cols = console_video_cols();
  for (int i = 0; text[i]; ++i) {
    v[(row * cols + col + i) * 2] = uint8_t(text[i]);
    v[(row * cols + col + i) * 2 + 1] = attr;
  }
}

TEST(PlatConsole, FirstFlushEntersAlternateScreenAndPaintsAll) {
  FakeConsole con(3, 4);
  con.install();
  console_set_video_size(3, 4);
  console_take();
  put(0, 0, "ab", 0x1F);
  console_show_cursor(0);
  console_flush();
  std::string out = con.take_output();
  EXPECT_EQ(out.rfind("\x1b[?1049h\x1b[0m\x1b[H\x1b[2J", 0), 0u) << out;
  // White on blue, then the blanks in light grey on black: two sent, whole rows erased.
  EXPECT_NE(out.find("\x1b[97;44mab\x1b[37;40m  \r\n\x1b[K\n\x1b[K"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  console_flush();
  EXPECT_EQ(con.take_output(), "");  // nothing changed: nothing sent
}

TEST(PlatConsole, OneCellChangeSendsOneMoveAndOneCell) {
  FakeConsole con;
  con.install();
  console_take();
  console_show_cursor(0);
  console_video();
  console_flush();
  con.take_output();
  put(12, 40, "X", 0x07);
  console_flush();
  EXPECT_EQ(con.take_output(), "\x1b[13;41HX");
  put(12, 43, "Y", 0x07);  // a short gap in the same colours is sent again, not jumped
  console_flush();
  EXPECT_EQ(con.take_output(), "  Y");
  put(12, 44, "Z", 0x4E);
  console_flush();
  EXPECT_EQ(con.take_output(), "\x1b[93;41mZ");
}

TEST(PlatConsole, ControlBytesAndHighCharactersAsGlyphs) {
  std::string out;
  append_cp850_utf8(&out, 0x01);
  append_cp850_utf8(&out, 0x1B);
  append_cp850_utf8(&out, 0xC9);
  append_cp850_utf8(&out, 0x82);
  append_cp850_utf8(&out, 0x00);
  append_cp850_utf8(&out, 0x7F);
  EXPECT_EQ(out, "\u263A\u2190\u2554\u00E9 \u2302");
  EXPECT_EQ(unicode_to_cp850(0x2554), 0xC9);
  EXPECT_EQ(unicode_to_cp850(0x00E9), 0x82);
  EXPECT_EQ(unicode_to_cp850(0x20AC), -1);
  for (int c = 0x80; c < 256; ++c) EXPECT_EQ(unicode_to_cp850(cp850_to_unicode(uint8_t(c))), c);
}

TEST(PlatConsole, TextPathKeepsCodesApart) {
  FakeConsole con;
  con.install();
  console_take();
  const uint8_t text[] = {'A', 0x1B, '[', 0x07, 0xC4};
  console_write_codes("\x1b[2J", 4);
  console_write_text(text, sizeof text);
  console_flush();
  EXPECT_EQ(con.take_output(), "\x1b[2JA\u2190[\u2022\u2500");
}

TEST(PlatConsole, SmallerTerminalShowsTopLeftAndResizeRepaints) {
  FakeConsole con(2, 3);
  con.install();
  console_set_video_size(3, 5);
  console_take();
  console_show_cursor(0);
  put(0, 0, "abcde", 7);
  put(2, 0, "zzzzz", 7);
  console_flush();
  std::string out = con.take_output();
  EXPECT_NE(out.find("abc"), std::string::npos);
  EXPECT_EQ(out.find("d"), std::string::npos);
  EXPECT_EQ(out.find("z"), std::string::npos);
  con.resize(3, 5);
  console_flush();
  out = con.take_output();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << out;
  EXPECT_NE(out.find("abcde"), std::string::npos);
  EXPECT_NE(out.find("zzzzz"), std::string::npos);
}

TEST(PlatConsole, GiveBackRestoresEverything) {
  FakeConsole con;
  con.install();
  console_take();
  console_video();
  console_mouse_reporting(1);
  console_show_cursor(0);
  console_flush();
  con.take_output();
  console_give_back();
  EXPECT_EQ(con.restored, 1);
  EXPECT_EQ(con.take_output(), "\x1b[0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?25h\x1b[?1049l");
  console_give_back();  // once given back, nothing more
  EXPECT_EQ(con.restored, 1);
  EXPECT_EQ(console_take(), 0);
  EXPECT_EQ(con.prepared, 2);
}

// The message of a fatal end is written again after the alternate screen is left, only when
// asked for, and only where the screen it was written on is gone.
TEST(PlatConsole, TheLastMessageIsRepeatedOnTheNormalScreen) {
  struct Case {
    bool alternate;  // drawn on the cell buffer (alternate screen)
    bool repeat;     // a fatal end asked for the message again
    bool forget;     // its line was cleared before
    std::string tail;
  } cases[] = {
      {true, true, false, "\x1b[?1049l--CAN'T FIND \xc3\x87\r\n"},
      {true, false, false, "\x1b[?1049l"},
      {true, true, true, "\x1b[?1049l"},
      {false, true, false, "\x1b[?25h"},  // the text is still where it was written
  };
  for (const Case& c : cases) {
    FakeConsole con;
    con.install();
    console_take();
    if (c.alternate) {
      console_video()[0] = 'x';
    } else {
      const uint8_t text[] = "--CAN'T FIND";
      console_write_text(text, sizeof text - 1);
    }
    console_flush();
    const uint8_t message[] = "--CAN'T FIND \x80  \a";
    console_remember_message(message, sizeof message - 1);
    if (c.forget) console_forget_message();
    if (c.repeat) console_repeat_message_at_end();
    con.take_output();
    console_give_back();
    std::string out = con.take_output();
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.tail.size())), c.tail) << out;
  }
}

}  // namespace
}  // namespace qx::plat
