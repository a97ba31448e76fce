// The key decoder: byte sequences of xterm, VT220 and the Linux console into BIOS keys, whole
// and split across reads; the lone Esc; UTF-8; raw mode; mouse reports; the input pump.
#include "platform/keydec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/mouse.h"

namespace qx::plat {
namespace {

constexpr uint16_t K(int ch, int scan) { return uint16_t(scan << 8 | ch); }
constexpr int GREY = 0xE0;

struct Case {
  const char* bytes;
  std::vector<uint16_t> keys;
};

const Case cases[] = {
    {"a", {K('a', 0)}},
    {"\r", {K(13, 0)}},
    {"\n", {K(10, 0)}},                       // Ctrl+Enter on terminals that send LF
    {"\t", {K(9, 0)}},
    {"\x7f", {K(8, 14)}},                     // DEL is Backspace
    {"\x08", {K(8, 14)}},                     // so is Ctrl+H
    {"\x07", {K(7, 0)}},                      // Ctrl+G stays a character
    {"\x01", {K(1, 0)}},
    {"\x1b[A", {K(GREY, 72)}},
    {"\x1bOA", {K(GREY, 72)}},                // application cursor keys
    {"\x1b[1;2A", {K(GREY, 72)}},             // Shift+Up is Up on the PC
    {"\x1b[1;5A", {K(0, 141)}},               // Ctrl+Up
    {"\x1b[1;3A", {K(0, 152)}},               // Alt+Up
    {"\x1b[1;5B", {K(0, 145)}},               // Ctrl+Down
    {"\x1b[D", {K(GREY, 75)}},
    {"\x1b[1;5D", {K(0, 115)}},
    {"\x1b[1;5C", {K(0, 116)}},
    {"\x1b[H", {K(GREY, 71)}},
    {"\x1b[F", {K(GREY, 79)}},
    {"\x1bOH", {K(GREY, 71)}},
    {"\x1b[1~", {K(GREY, 71)}},               // VT220 / Linux console Home
    {"\x1b[4~", {K(GREY, 79)}},
    {"\x1b[7~", {K(GREY, 71)}},               // rxvt Home
    {"\x1b[1;5H", {K(0, 119)}},               // Ctrl+Home
    {"\x1b[1;5F", {K(0, 117)}},
    {"\x1b[2~", {K(GREY, 82)}},
    {"\x1b[3~", {K(GREY, 83)}},
    {"\x1b[2;5~", {K(0, 146)}},               // Ctrl+Ins
    {"\x1b[3;5~", {K(0, 147)}},
    {"\x1b[5~", {K(GREY, 73)}},
    {"\x1b[6~", {K(GREY, 81)}},
    {"\x1b[5;5~", {K(0, 132)}},               // Ctrl+PgUp
    {"\x1b[6;5~", {K(0, 118)}},
    {"\x1b[5^", {K(0, 132)}},                 // rxvt Ctrl+PgUp
    {"\x1bOP", {K(0, 59)}},                   // F1
    {"\x1bOS", {K(0, 62)}},
    {"\x1b[11~", {K(0, 59)}},
    {"\x1b[[A", {K(0, 59)}},                  // Linux console F1
    {"\x1b[[E", {K(0, 63)}},
    {"\x1b[15~", {K(0, 63)}},                 // F5
    {"\x1b[17~", {K(0, 64)}},
    {"\x1b[21~", {K(0, 68)}},                 // F10
    {"\x1b[23~", {K(0, 133)}},                // F11
    {"\x1b[24~", {K(0, 134)}},                // F12
    {"\x1b[1;2P", {K(0, 84)}},                // Shift+F1
    {"\x1bO2P", {K(0, 84)}},
    {"\x1b[1;5P", {K(0, 94)}},                // Ctrl+F1
    {"\x1b[1;3P", {K(0, 104)}},               // Alt+F1
    {"\x1b[15;2~", {K(0, 88)}},               // Shift+F5
    {"\x1b[20;5~", {K(0, 102)}},              // Ctrl+F9
    {"\x1b[21;3~", {K(0, 113)}},              // Alt+F10
    {"\x1b[23;2~", {K(0, 135)}},              // Shift+F11
    {"\x1b[24;2~", {K(0, 136)}},
    {"\x1b[23;5~", {K(0, 137)}},
    {"\x1b[24;3~", {K(0, 140)}},
    {"\x1b[25~", {K(0, 86)}},                 // Linux console Shift+F3
    {"\x1b[34~", {K(0, 93)}},                 // Linux console Shift+F10
    {"\x1b[Z", {K(0, 15)}},                   // Shift+Tab
    {"\x1b[13;5u", {K(10, 28)}},              // Ctrl+Enter (CSI u)
    {"\x1b[27;5;13~", {K(10, 28)}},           // Ctrl+Enter (modifyOtherKeys)
    {"\x1b[127;5u", {K(0x7f, 14)}},           // Ctrl+Backspace
    {"\x1bx", {K(0, 45)}},                    // Alt+X
    {"\x1bX", {K(0, 45)}},
    {"\x1b" "1", {K(0, 120)}},                // Alt+1
    {"\x1b" "0", {K(0, 129)}},
    {"\x1b-", {K(0, 130)}},
    {"\x1b+", {K(0, 131)}},
    {"\x1b\x7f", {K(0, 14)}},                 // Alt+Backspace
    {"\x1b\x08", {K(0, 14)}},
    {"\x1b/", {K(0, 53)}},
    {"\x1bOM", {K(13, GREY)}},                // keypad Enter (application keypad)
    {"\x1bOp", {K('0', 0)}},
    {"\x1bOk", {K('+', 0)}},
    {"\xc3\xa9", {K(0x82, 0)}},               // e acute is CP850 0x82
    {"\xc3\x93", {K(0xE0, 0)}},               // O acute is CP850 0xE0: a character
    {"\xc3\x9f", {K(0xE1, 0)}},               // sharp s is CP850 0xE1
    {"\xe2\x96\x91", {K(0xB0, 0)}},           // light shade
    {"\xe2\x82\xac", {}},                     // the euro sign is not in CP850
    {"\x1b[I\x1b[O", {}},                     // focus reports give no key
    {"\x1b[200~ab\x1b[201~", {K('a', 0), K('b', 0)}},  // pasted text arrives as typed
    {"\x1b[99~", {}},                         // unknown: dropped
    {"\x1b[Aq", {K(GREY, 72), K('q', 0)}},
    {"\x1b\x1b[B", {K(27, 1), K(GREY, 80)}},
};

std::vector<uint16_t> decode(const std::string& bytes, size_t chunk, int mode = KD_BIOS) {
  KEYDEC_T d;
  d.mode = mode;
  int64_t t = 0;
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    std::string part = bytes.substr(i, chunk);
    keydec_feed(&d, reinterpret_cast<const uint8_t*>(part.data()), part.size(), t);
    t += 5;  // split parts arrive within the Esc pause
    keydec_timeout(&d, t);
  }
  keydec_timeout(&d, t + ESC_WAIT_MS);
  return {d.keys.begin(), d.keys.end()};
}

TEST(PlatKeyDec, SequencesBecomeBiosKeys) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.bytes, 64), c.keys) << "whole: " << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decode(c.bytes, 1), c.keys) << "bytewise: " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(PlatKeyDec, LoneEscWaitsItsPause) {
  KEYDEC_T d;
  const uint8_t esc = 0x1B;
  keydec_feed(&d, &esc, 1, 100);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_EQ(keydec_deadline(d), 100 + ESC_WAIT_MS);
  keydec_timeout(&d, 100 + ESC_WAIT_MS - 1);
  EXPECT_TRUE(d.keys.empty());
  keydec_timeout(&d, 100 + ESC_WAIT_MS);
  ASSERT_EQ(d.keys.size(), 1u);
  EXPECT_EQ(d.keys[0], K(27, 1));
  EXPECT_EQ(keydec_deadline(d), -1);
  // Esc and "[" left alone is Alt+"["; a longer unfinished sequence is dropped.
  EXPECT_EQ(decode("\x1b[", 64), std::vector<uint16_t>{K(0, 26)});
  EXPECT_EQ(decode("\x1b[1;", 64), std::vector<uint16_t>{});
}

TEST(PlatKeyDec, RawModeKeepsBytesAndTakesOutMouseReports) {
  std::vector<uint16_t> want = {27, '[', 'A', 0, 0x82, 'z'};
  static const char bytes[] = "\x1b[A\0\xc3\xa9\x1b[<0;5;3Mz";
  EXPECT_EQ(decode(std::string(bytes, sizeof bytes - 1), 1, KD_RAW), want);
  EXPECT_EQ(decode("\x1b", 1, KD_RAW), std::vector<uint16_t>{27});
}

TEST(PlatKeyDec, MouseReportsInTheDriverForm) {
  KEYDEC_T d;
  std::string s = "\x1b[<0;11;4M\x1b[<32;12;4M\x1b[<0;12;4m\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<35;3;3M\x1b[<64;1;1M";
  keydec_feed(&d, reinterpret_cast<const uint8_t*>(s.data()), s.size(), 0);
  ASSERT_EQ(d.mice.size(), 6u);
  auto is = [](const MOUSE_REPORT_T& m, int mask, int b, int x, int y) {
    return m.mask == mask && m.buttons == b && m.x == x && m.y == y;
  };
  EXPECT_TRUE(is(d.mice[0], 2, 1, 80, 24));    // left press at column 10, row 3
  EXPECT_TRUE(is(d.mice[1], 1, 1, 88, 24));    // drag
  EXPECT_TRUE(is(d.mice[2], 4, 0, 88, 24));    // left release
  EXPECT_TRUE(is(d.mice[3], 8, 2, 0, 0));      // right press
  EXPECT_TRUE(is(d.mice[4], 16, 0, 0, 0));
  EXPECT_TRUE(is(d.mice[5], 1, 0, 16, 16));    // movement, nothing held
  EXPECT_TRUE(d.keys.empty());
}

TEST(PlatKeyDec, AnyBytesInAnyChunksDecodeWithoutHarm) {
  // Random input, cut at random places: every byte is either decoded, dropped or waiting, and
  // what waits is never more than one unfinished sequence.
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  static const char* pieces[] = {"\x1b", "[", "O", "<", ";", "1", "5", "~", "A", "M", "m", "\xc3", "\xa9", "\x7f", "x"};
  for (int mode : {int(KD_BIOS), int(KD_RAW)}) {
    KEYDEC_T d;
    d.mode = mode;
    int64_t t = 0;
    for (int round = 0; round < 20000; ++round) {
      std::string chunk;
      int n = int(next() % 6);
      for (int i = 0; i < n; ++i)
        chunk += next() % 4 ? pieces[next() % 15] : std::string(1, char(next() & 0xFF));
      keydec_feed(&d, reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), t);
      t += next() % 60;
      keydec_timeout(&d, t);
      EXPECT_LE(d.pending.size(), 64u);
      d.keys.clear();
      d.mice.clear();
    }
  }
}

TEST(PlatKeyDec, DeviceAttributesReplyIsTakenOutInBothModes) {
  // The reply of a sixel terminal among typed keys, whole and a byte at a time.
  const std::string reply = "\x1b[?64;1;2;4;6;9;15;16;17;18;21;22;28c";
  for (int mode : {int(KD_BIOS), int(KD_RAW)})
    for (size_t chunk : {size_t(64), size_t(1)}) {
      KEYDEC_T d;
      d.mode = mode;
      std::string bytes = "a" + reply + "b";
      int64_t t = 0;
      for (size_t i = 0; i < bytes.size(); i += chunk, t += 1)
        keydec_feed(&d, reinterpret_cast<const uint8_t*>(bytes.data()) + i,
                    std::min(chunk, bytes.size() - i), t);
      keydec_timeout(&d, t + ESC_WAIT_MS);
      std::vector<uint16_t> want = mode == KD_BIOS ? std::vector<uint16_t>{K('a', 0), K('b', 0)}
                                                   : std::vector<uint16_t>{'a', 'b'};
      EXPECT_EQ(std::vector<uint16_t>(d.keys.begin(), d.keys.end()), want) << mode << " " << chunk;
      ASSERT_TRUE(d.attributes_seen);
      EXPECT_EQ(d.device_attributes, (std::vector<int>{64, 1, 2, 4, 6, 9, 15, 16, 17, 18, 21, 22, 28}));
    }
  // Another report (a DEC private mode answer) is no key either, and no attributes.
  KEYDEC_T d;
  const std::string other = "\x1b[?1;2$y";
  keydec_feed(&d, reinterpret_cast<const uint8_t*>(other.data()), other.size(), 0);
  EXPECT_TRUE(d.keys.empty());
  EXPECT_FALSE(d.attributes_seen);
}

TEST(PlatKeyDec, DeviceAttributesQueryWaitsForTheReplyAndKeepsKeys) {
  FakeConsole con;
  con.install();
  input_reset();
  input_set_mode(KD_RAW);
  con.input = "x\x1b[?62;4c";
  con.read_chunk = 2;
  std::vector<int> attributes;
  ASSERT_EQ(input_query_device_attributes(400, &attributes), 1);
  EXPECT_EQ(con.take_output(), "\x1b[c");
  EXPECT_EQ(attributes, (std::vector<int>{62, 4}));
  uint16_t k = 0;
  ASSERT_EQ(input_take_key(&k), 1);  // typed before the reply: still there
  EXPECT_EQ(k, 'x');
  // A terminal that does not answer: the wait ends at its time-out.
  int64_t before = con.clock_ms;
  EXPECT_EQ(input_query_device_attributes(400, &attributes), 0);
  EXPECT_GE(con.clock_ms - before, 400);
}

int ended = 0;
void note_end() { ++ended; }

std::vector<MOUSE_REPORT_T> seen;
void on_mouse(uint16_t mask, uint16_t b, uint16_t x, uint16_t y) { seen.push_back({mask, b, x, y}); }

TEST(PlatKeyDec, PumpResolvesEscAndEndsAtEndOfInput) {
  FakeConsole con;
  con.install();
  FakeMouse mouse;
  mouse.install();
  mouse_ops().set_callback(on_mouse);
  input_reset();
  input_set_mode(KD_BIOS);
  set_input_end_action(note_end);
  seen.clear();

  con.input = "\x1b";
  EXPECT_EQ(input_pump(0), 0);          // the Esc waits for its pause
  EXPECT_EQ(input_pump(100), 1);        // then it is a key
  uint16_t k = 0;
  ASSERT_EQ(input_take_key(&k), 1);
  EXPECT_EQ(k, K(27, 1));

  con.input = "\x1b[<0;2;2M\x1b[B";
  con.read_chunk = 3;
  EXPECT_EQ(input_pump(-1), 0);          // the mouse report ends the wait
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(input_pump(-1), 1);          // then the key
  ASSERT_EQ(input_take_key(&k), 1);
  EXPECT_EQ(k, K(GREY, 80));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].mask, 2);

  EXPECT_EQ(input_pump(50), 0);          // nothing comes: the wait times out
  EXPECT_EQ(ended, 0);
  con.at_end = true;
  EXPECT_EQ(input_pump(-1), 0);
  EXPECT_EQ(ended, 1);
  set_input_end_action(nullptr);
}

}  // namespace
}  // namespace qx::plat
