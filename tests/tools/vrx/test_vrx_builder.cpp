// ProgramBuilder against files worked out by hand: the header, page and window tables, data
// area and instruction array of a small program byte for byte; expression code words; the
// debug-symbol index read back by a bucket walk; QXMAINT text records read back by the
// tools' rule; and window places found by the loader's scan of the page text.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/bytes.h"
#include "tools/vrx/vrxbuild.h"

namespace qx::vrx {
namespace {

TEST(VrxBuilder, SmallProgramMatchesHandWrittenBytes) {
  ProgramBuilder b;
  b.set_name("T");
  Page_T page;
  page.text = "Hi __";
  int p = b.add_page(page);
  Window_T w;
  b.add_window(p, w);
  EXPECT_EQ(b.add_string(3, "ab"), 2);
  b.add(64);
  std::vector<uint8_t> file;
  ASSERT_TRUE(b.build(file)) << b.error();

  std::vector<uint8_t> want(896, 0);
  auto put = [&](size_t at, std::initializer_list<int> bytes) {
    for (int v : bytes) want[at++] = uint8_t(v);
  };
  put(0, {'T', ','});
  put(0x60, {1});            // last instruction
  put(0x6C, {6});            // data size
  put(0x70, {1});            // pages
  put(0x74, {1});            // windows
  put(0x90, {30});           // compiler revision
  put(0xA0, {6, 0, 5, 0, 4, 0, 3, 0});  // code, data, window table, page table blocks
  for (int i = 0; i < 8; ++i) want[0xDC + size_t(i)] = ' ';
  put(0xE4, {1, 0, 1, 0, 1, 0});
  put(0xFC, {1, 31});
  put(256, {'H', 'i', ' ', '_', '_'});                                     // page text, block 2
  put(384, {2, 0, 5, 0, 1, 0, 1, 0, 1, 0, 1, 255, 255, 255, 255, 5});      // page 1, block 3
  put(528, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 3, 2, 255, 0});          // window 1, block 4
  put(640, {3, 2, 'a', 'b'});                                              // data, block 5
  put(780, {64});                                                          // instruction 1
  EXPECT_EQ(file, want);
}

TEST(VrxBuilder, ExpressionCodeWordsAndJumpDistances) {
  Expr e;
  e.lit_integer(5);
  e.lit_integer(7);
  e.group(G_ADD, VT_INTEGER);
  e.group(G_OUTPUT, VT_INTEGER);
  e.end();
  EXPECT_EQ(e.words(), (std::vector<uint16_t>{11, 5, 0, 11, 7, 0, 67, 251, 0}));

  Expr j;
  j.lit_integer(1, VT_INDICATOR);
  int h = j.jump(OP_JUMP_IF_FALSE);
  j.lit_integer(1);
  j.group(G_OUTPUT, VT_INTEGER);
  j.land(h);
  j.single(47);  // NOT on an empty stack: the checker must see the underflow on the jump path
  j.end();
  EXPECT_EQ(j.words()[3], 295);
  EXPECT_EQ(j.words()[4], 5);  // from the distance word to the NOT
  std::string why;
  std::vector<uint8_t> bytes = j.bytes();
  EXPECT_FALSE(check_code(bytes.data(), bytes.size(), 0, &why, nullptr));
  EXPECT_NE(why.find("stack underflow at not"), std::string::npos) << why;

  uint8_t twelve[12];
  ASSERT_TRUE(pack_number("-1234567.125", twelve, nullptr));
  const uint8_t packed[12] = {0, 0, 0, 0x01, 0x23, 0x45, 0x67, 0x12, 0x50, 0, 0, 0xFF};
  EXPECT_EQ(std::memcmp(twelve, packed, 12), 0);
  ASSERT_TRUE(pack_number("-0", twelve, nullptr));
  EXPECT_EQ(twelve[11], 0);  // a zero is never negative
  EXPECT_FALSE(pack_number("123456789012345", twelve, nullptr));
}

// The lookup the run time does: from the bucket's first entry, name/value pairs until a
// name of another bucket or the end byte.
std::string find_symbol(const std::vector<uint8_t>& f, const std::string& name) {
  size_t t = size_t(get_le16(&f[0xA8])) * 128;
  size_t at = get_le32(&f[t + 4 * symbol_bucket(name)]);
  if (!at) return "(none)";
  auto next = [&](std::string& s) {
    s.clear();
    if (f[at] == 0xFF) return false;
    while (f[at]) s += char(f[at++]);
    ++at;
    return true;
  };
  std::string n, v;
  while (next(n)) {
    if (!next(v)) return "(broken)";
    if (n == name) return v;
    if (symbol_bucket(n) != symbol_bucket(name)) return "(none)";
  }
  return "(none)";
}

TEST(VrxBuilder, SymbolIndexIsFoundByBucketWalk) {
  ASSERT_EQ(symbol_bucket("AD"), symbol_bucket("BA"));
  ProgramBuilder b;
  b.set_name("S");
  b.add(64);
  b.add_symbol("AD", "first", 2);
  b.add_symbol("ZZZ", "other");
  b.add_symbol("BA", "second", 5);
  std::vector<uint8_t> f;
  ASSERT_TRUE(b.build(f)) << b.error();
  EXPECT_EQ(get_le16(&f[0xAA]), 5);
  EXPECT_EQ(find_symbol(f, "AD"), "first");
  EXPECT_EQ(find_symbol(f, "BA"), "second");
  EXPECT_EQ(find_symbol(f, "ZZZ"), "other");
  EXPECT_EQ(find_symbol(f, "QQ"), "(none)");
  size_t t = size_t(get_le16(&f[0xA8])) * 128;
  EXPECT_EQ(t % 128, 0u);
  for (int n : {0, 1, 3, 4}) EXPECT_EQ(get_le32(&f[t + 2048 + 4 * size_t(n)]), 0u) << n;
  size_t ad = get_le32(&f[t + 2048 + 8]), ba = get_le32(&f[t + 2048 + 20]);
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[ad]), "AD");
  EXPECT_STREQ(reinterpret_cast<const char*>(&f[ba]), "BA");
  EXPECT_EQ(ba, ad + 9);  // same bucket: BA follows AD's pair directly
}

TEST(VrxBuilder, TextPageRecordsReadBackByTheToolsRule) {
  const std::vector<std::string> texts = {"abc", "", "0 leading zero", "two  blanks  ", "0"};
  ProgramBuilder b;
  b.set_name("M");
  b.add_page(Page_T{});  // page 1: an ordinary page
  int tp = b.add_text_page(20, texts);
  b.add(64);
  std::vector<uint8_t> f;
  ASSERT_TRUE(b.build(f)) << b.error();
  size_t pt = size_t(get_le16(&f[0xA6])) * 128;
  for (size_t i = 0; i < texts.size(); ++i) {
    uint16_t n = ProgramBuilder::text_number(tp, int(i));
    const uint8_t* rec = &f[pt + 16 * (n >> 12)];
    EXPECT_EQ(rec[10] & 1, 0);                       // not resident
    EXPECT_GT(get_le16(rec + 6), get_le16(rec + 8)); // no windows
    size_t L = rec[15];
    size_t at = size_t(get_le16(rec)) * 128 + (L + 1) * (n & 0xFFF);
    std::string s(reinterpret_cast<const char*>(&f[at]), L + 1);
    s.pop_back();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!s.empty()) s.pop_back();
    if (!s.empty() && s[0] == '0') s = s.size() > 2 ? s.substr(2) : "";
    EXPECT_EQ(s, texts[i]) << i;
  }
}

// The loader's placement: at each "_" the next window takes its length and the scan skips
// it. Returns each window's (row, column) or {-1, -1} when a window is never reached.
std::vector<std::pair<int, int>> scan_places(const std::vector<uint8_t>& f) {
  size_t pt = size_t(get_le16(&f[0xA6])) * 128, wt = size_t(get_le16(&f[0xA4])) * 128;
  int pages = get_le32s(&f[0x70]), windows = get_le32s(&f[0x74]);
  std::vector<std::pair<int, int>> out(size_t(windows) + 1, {-1, -1});
  for (int p = 0; p < pages; ++p) {
    const uint8_t* rec = &f[pt + 16 * size_t(p)];
    size_t at = size_t(get_le16(rec)) * 128, len = get_le16(rec + 2);
    int w = get_le16(rec + 6), row = 0, col = 0;
    for (size_t i = 0; i < len;) {
      char c = char(f[at + i]);
      if (c == '_' && w <= windows) {
        out[size_t(w)] = {row, col};
        size_t n = f[wt + 16 * size_t(w) + 13];
        i += n;
        col += int(n);
        ++w;
      } else {
        if (c == '\n') { ++row; col = 0; } else ++col;
        ++i;
      }
    }
  }
  return out;
}

TEST(VrxBuilder, WindowsTakeThePlacesTheLoaderScanGives) {
  ProgramBuilder b;
  b.set_name("W");
  Page_T page;
  page.text = "A ______ B\n__ ___";
  int p = b.add_page(page);
  Window_T w;
  w.length = 2;
  b.add_window(p, w);   // the run of six is shared by three windows
  w.length = 1;
  b.add_window(p, w);
  w.length = 0;         // the rest of the run
  b.add_window(p, w);
  b.add_window(p, w);
  b.add_window(p, w);
  b.add(64);
  std::vector<uint8_t> f;
  ASSERT_TRUE(b.build(f)) << b.error();
  auto places = scan_places(f);
  std::vector<std::pair<int, int>> want = {{-1, -1}, {0, 2}, {0, 4}, {0, 5}, {1, 0}, {1, 3}};
  EXPECT_EQ(places, want);
  size_t wt = size_t(get_le16(&f[0xA4])) * 128;
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(f[wt + 16 * size_t(n) + 11], want[size_t(n)].first) << n;
    EXPECT_EQ(f[wt + 16 * size_t(n) + 12], want[size_t(n)].second) << n;
  }
  EXPECT_EQ(f[wt + 16 * 3 + 13], 3);  // window 3 took the remaining three of the run
}

}  // namespace
}  // namespace qx::vrx
