// Key tables: defaults, translation of driver characters, key numbers and key codes.
#include "lib/keytab.h"

#include <gtest/gtest.h>

#include <deque>

namespace qx {
namespace {

std::deque<int> pending;
// Stands in for the driver: gives the queued characters in order, then -1 when none are left.
int next_char() {
  if (pending.empty()) return -1;
  int c = pending.front();
  pending.pop_front();
  return c;
}

// Feeds one key to the translation. The first character is passed in and further ones are fetched
// on demand; the queue must end up empty, so {7, 134} has to fetch exactly one more and 'a' none.
uint16_t translate(std::initializer_list<int> chars) {
  pending.assign(chars.begin(), chars.end());
  int first = next_char();
  uint16_t k = translate_key(first, next_char);
  EXPECT_TRUE(pending.empty());
  return k;
}

TEST(KeyTab, DriverCharactersBecomeKeyCodes) {
  reset_key_tables();
  struct Case { std::initializer_list<int> in; uint16_t code; } cases[] = {
      {{1}, 0x0841},           // Ctrl+A
      {{13}, 0x1001},          // Enter
      {{10}, 0x1801},          // Ctrl+Enter
      {{8}, 0x1003},           // Backspace
      {{127}, 0x1803},         // Ctrl+Backspace
      {{27}, 0x1004},          // Esc
      {{28}, 0x085C},          // Ctrl+"\"
      {{31}, 0x082D},          // Ctrl+"-"
      {{'a'}, 'a'},
      {{0xE0}, 0xE0},          // a CP850 character, not a prefix
      {{7, 134}, 0x101B},      // F12
      {{7, 45}, 0x0258},       // Alt+X
      {{7, 72}, 0x1005},       // Up
      {{7, 145}, 0x1806},      // Ctrl+Down
      {{7, 12}, 225},
      {{7, 0}, 0},             // no key
      {{7, PREFIXED_CHAR + 7}, 0x0847},  // a typed Ctrl+G
      {{0x1234}, 0x1234},
  };
  for (const Case& c : cases) EXPECT_EQ(translate(c.in), c.code) << *c.in.begin();
}

TEST(KeyTab, LogicalAndPhysical) {
  reset_key_tables();
  EXPECT_EQ(key_logical(0x1001), 257);
  EXPECT_EQ(key_logical('x'), 'x');
  EXPECT_EQ(key_logical(0x1413), 258);   // Shift+F4
  EXPECT_EQ(key_logical(0x1A00), 0x1A00);  // in no entry
  EXPECT_EQ(key_physical(309), 309);
  EXPECT_EQ(key_physical(257), 0x1001);
  EXPECT_EQ(key_physical(256 + 63), 0);
  EXPECT_EQ(key_physical(600), 600);
  // Checks the round trip for numbers 257 to 312. Numbers whose result lies below 512 are passed
  // over, such as 309, which comes back as itself.
  for (int n = 1; n <= 56; ++n) {
    uint16_t code = key_physical(uint16_t(256 + n));
    if (code >= 512) {
      EXPECT_EQ(key_logical(code), 256 + n) << n;
    }
  }
}

TEST(KeyTab, TablesAreWritableAndReset) {
  reset_key_tables();
  ext_key_table[133] = 0x1010;
  // Entry 33 holds 0x1019 by default, so the code now stands in two entries and the lower one
  // decides: 257, and 289 again after the reset.
  logical_key_table[1] = 0x1019;
  EXPECT_EQ(translate({7, 133}), 0x1010);
  EXPECT_EQ(key_logical(0x1019), 257);
  reset_key_tables();
  EXPECT_EQ(translate({7, 133}), 0x101A);
  EXPECT_EQ(key_logical(0x1019), 256 + 33);
}

}  // namespace
}  // namespace qx
