// The terminal record: byte offsets of every field, the entry list, names, key translation.
#include "lib/termlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace qx {
namespace {

TEST(TermList, EveryFieldAtItsOffset) {
  uint8_t image[TERM_RECORD_SIZE];
  for (size_t i = 0; i < sizeof image; ++i) image[i] = uint8_t(i * 7 + 3);
  TERMINAL_T rec;
  terminal_decode(image, &rec);
  EXPECT_EQ(rec.reserved[0], image[0]);
  EXPECT_EQ(rec.reserved[91], image[91]);
  EXPECT_EQ(rec.leave_when_full, image[96]);
  EXPECT_EQ(rec.index_create_mode, image[97]);
  EXPECT_EQ(rec.date_flags, image[98]);
  EXPECT_EQ(rec.report_char, image[100]);
  EXPECT_EQ(rec.init_codes[0], image[108]);
  EXPECT_EQ(rec.backspace_codes[0], image[128]);
  EXPECT_EQ(rec.clear_eol_codes[0], image[136]);
  EXPECT_EQ(rec.normal_codes[2], image[146]);
  EXPECT_EQ(rec.highlight_codes[2], image[158]);
  EXPECT_EQ(rec.clear_codes[0], image[168]);
  EXPECT_EQ(rec.exit_codes[19], image[199]);
  EXPECT_EQ(rec.last_column, image[200]);
  EXPECT_EQ(rec.last_row, image[201]);
  EXPECT_EQ(rec.fill_char, image[203]);
  EXPECT_EQ(rec.column_codes[0], image[208]);
  EXPECT_EQ(rec.line_codes[0], image[216]);
  EXPECT_EQ(rec.cursor_end_codes[0], image[224]);
  EXPECT_EQ(rec.column_bias, image[232]);
  EXPECT_EQ(rec.line_bias, image[233]);
  EXPECT_EQ(rec.cursor_flags, image[234]);
  EXPECT_EQ(rec.screen_mode, image[235]);
  EXPECT_EQ(uint8_t(rec.graph_display_driver[0]), image[236]);
  EXPECT_EQ(uint8_t(rec.graph_printer_driver[0]), image[276]);
  EXPECT_EQ(rec.graph_mode, image[316] | image[317] << 8);
  EXPECT_EQ(rec.key_start_set[0], image[320] | image[321] << 8);
  EXPECT_EQ(rec.key_table[0].code, image[352] | image[353] << 8);
  EXPECT_EQ(rec.key_table[127].result, image[862] | image[863] << 8);
  // Every byte, used or not, survives a decode and encode.
  uint8_t again[TERM_RECORD_SIZE];
  terminal_encode(rec, again);
  EXPECT_EQ(0, std::memcmp(image, again, sizeof image));
}

std::vector<uint8_t> file_with(std::initializer_list<const char*> names, size_t tail) {
  std::vector<uint8_t> f(TERM_SLOT_SIZE * 2, 0);
  for (const char* n : names) {
    std::vector<uint8_t> slot(TERM_SLOT_SIZE, 0);
    std::memcpy(slot.data(), n, std::strlen(n));
    f.insert(f.end(), slot.begin(), slot.end());
  }
  f.resize(f.size() - tail);
  return f;
}

TEST(TermList, EntryListEndsAtDollarOrEndOfFile) {
  int tmpl = -1;
  auto a = file_with({"PC console", "VT100", "$", "after"}, 0);
  EXPECT_EQ(termlist_entry_count(a.data(), a.size(), &tmpl), 2);
  EXPECT_EQ(tmpl, 1);
  auto b = file_with({"$"}, 0);
  EXPECT_EQ(termlist_entry_count(b.data(), b.size(), &tmpl), 0);
  EXPECT_EQ(tmpl, 1);
  auto c = file_with({"one", "two"}, 0);
  EXPECT_EQ(termlist_entry_count(c.data(), c.size(), &tmpl), 2);
  EXPECT_EQ(tmpl, 0);
  // A last slot cut inside its 864 bytes is not whole; one cut in its unused tail is.
  auto d = file_with({"one", "two"}, TERM_SLOT_SIZE - 100);
  EXPECT_EQ(termlist_entry_count(d.data(), d.size(), nullptr), 1);
  auto e = file_with({"one", "two"}, 100);
  EXPECT_EQ(termlist_entry_count(e.data(), e.size(), nullptr), 2);
  auto f = file_with({"$x"}, 0);  // not exactly "$"
  EXPECT_EQ(termlist_entry_count(f.data(), f.size(), nullptr), 1);
}

TEST(TermList, NamesAreBounded) {
  TERMINAL_T rec{};
  EXPECT_EQ(terminal_set_name(&rec, "ANSI/xterm"), 1);
  char out[21];
  terminal_name(rec, out);
  EXPECT_STREQ(out, "ANSI/xterm");
  EXPECT_EQ(terminal_set_name(&rec, "123456789012345678901"), 0);
  terminal_name(rec, out);
  EXPECT_STREQ(out, "ANSI/xterm");
  std::memset(rec.reserved, 'x', sizeof rec.reserved);  // no NUL at all
  terminal_name(rec, out);
  EXPECT_EQ(std::strlen(out), 20u);
}

std::deque<int> input;
int read_input(void*) {
  if (input.empty()) return -1;
  int c = input.front();
  input.pop_front();
  return c;
}

TEST(TermList, KeyTranslationThroughPrefixStates) {
  TERMINAL_T rec{};
  terminal_set_key_start(&rec, 27, 1);
  ASSERT_EQ(terminal_add_key(&rec, 27, 0x200), 1);              // ESC: prefix state 0x200
  ASSERT_EQ(terminal_add_key(&rec, 0x200 + '[', 0x300), 1);     // ESC [
  ASSERT_EQ(terminal_add_key(&rec, 0x300 + 'A', 0x1005 & 0x1FF), 1);  // result below 512
  ASSERT_EQ(terminal_add_key(&rec, 0x300 + 'B', 0x106), 1);
  EXPECT_EQ(terminal_key_starts(rec, 27), 1);
  EXPECT_EQ(terminal_key_starts(rec, 26), 0);
  EXPECT_EQ(rec.key_start_set[1], 1u << (15 - 11));
  input = {'[', 'B'};
  EXPECT_EQ(terminal_translate_key(rec, 27, read_input, nullptr), 0x106u);
  input = {'[', 'Z'};  // unknown: the state reached comes back
  EXPECT_EQ(terminal_translate_key(rec, 27, read_input, nullptr), 0x300u + 'Z');
  input = {};
  EXPECT_EQ(terminal_translate_key(rec, 'a', read_input, nullptr), unsigned('a'));
  // A start character whose code is not in the table stands for itself.
  terminal_set_key_start(&rec, 'q', 1);
  EXPECT_EQ(terminal_translate_key(rec, 'q', read_input, nullptr), unsigned('q'));
}

TEST(TermList, ProbeWrapsAndFullTableIsRefused) {
  TERMINAL_T rec{};
  terminal_set_key_start(&rec, 127, 1);
  // 127 and 510 both start at slot 127; the second wraps to slot 0.
  ASSERT_EQ(terminal_add_key(&rec, 127, 0x200), 1);
  ASSERT_EQ(terminal_add_key(&rec, 510, 0x155), 1);
  EXPECT_EQ(rec.key_table[127].code, 127);
  EXPECT_EQ(rec.key_table[0].code, 510);
  input = {0xFF};  // 0x200 + 0x1FF... low byte only: 0x200 + 0xFF = 0x2FF, not found
  EXPECT_EQ(terminal_translate_key(rec, 127, read_input, nullptr), 0x2FFu);
  rec.key_table[127].result = 0x1FF;  // prefix state 511 is a result below 512
  EXPECT_EQ(terminal_translate_key(rec, 127, read_input, nullptr), 0x1FFu);
  for (unsigned code = 1000; rec.key_table[126].code == 0 || code < 1200; ++code)
    if (!terminal_add_key(&rec, uint16_t(code), 1)) break;
  EXPECT_EQ(terminal_add_key(&rec, 5000, 1), 0);
  // A full table without the code: the probe goes round once and gives the code back.
  terminal_set_key_start(&rec, 'z', 1);
  EXPECT_EQ(terminal_translate_key(rec, 'z', read_input, nullptr), unsigned('z'));
}

}  // namespace
}  // namespace qx
