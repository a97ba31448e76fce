// The custom code table: run-length statistics, the Huffman tree on small and skewed weights,
// the 32-bit depth limit, tables that the record coder decodes, and the statistics pass and
// the stored table over a CUSTOM file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/vld.h"
#include "qxfutil/wrthuff.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/isam_fixture.h"

namespace qx::test {
namespace {

// The Kraft sum of its codes in units of 2^-32.
uint64_t kraft(const uint8_t* t) {
  uint64_t sum = 0;
  for (int v = 0; v < 256; ++v)
    if (t[v]) sum += uint64_t(1) << (32 - t[v]);
  return sum;
}

// Every record comes back through the engine's coder with the table.
void expect_round_trip(const uint8_t* table, const std::vector<std::string>& records) {
  for (const std::string& r : records) {
    std::vector<uint8_t> stored;
    ASSERT_TRUE(dmcomp_compress(table, reinterpret_cast<const uint8_t*>(r.data()), r.size(), &stored));
    std::string back(r.size(), '?');
    dmcomp_expand(table, stored.data(), stored.size(), reinterpret_cast<uint8_t*>(back.data()), back.size());
    EXPECT_EQ(back, r);
  }
}

TEST(MaintHuff, RunLengthCounting) {
  struct { std::string rec; std::vector<std::pair<int, uint64_t>> counts; } rows[] = {
      {std::string(200, 'x'), {{'x', 2}, {127, 1}, {73, 1}}},
      {"ab", {{'a', 1}, {'b', 1}, {130, 1}}},
      {"abbb", {{'a', 1}, {129, 1}, {'b', 1}, {3, 1}}},
      {"aab", {{'a', 2}, {'b', 1}, {131, 1}}},  // two equal bytes start no run
      {std::string(130, 'q').replace(0, 130, std::string(130, 'q')), {{'q', 2}, {127, 1}, {3, 1}}},
  };
  for (const auto& row : rows) {
    uint64_t counts[256] = {};
    count_record_runs(reinterpret_cast<const uint8_t*>(row.rec.data()), row.rec.size(), counts);
    uint64_t want[256] = {};
    for (auto [v, c] : row.counts) want[v] += c;
    for (int v = 0; v < 256; ++v) EXPECT_EQ(counts[v], want[v]) << row.rec.size() << " byte " << v;
  }
  // A literal run ends after 127 bytes.
  std::string lit;
  for (int i = 0; i < 130; ++i) lit += char('a' + i % 2);
  uint64_t counts[256] = {};
  count_record_runs(reinterpret_cast<const uint8_t*>(lit.data()), lit.size(), counts);
  EXPECT_EQ(counts[128 + 127], 1u);
  EXPECT_EQ(counts[128 + 3], 1u);
}

TEST(MaintHuff, NoRecordsGiveEightBitCodes) {
  uint64_t counts[256] = {};
  uint8_t table[CODE_TABLE_SIZE];
  ASSERT_TRUE(build_huffman_table(counts, table));
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table[v], 8) << v;
  // Leaves come in byte order from the heap's pairing: each code is a permutation entry.
  std::vector<bool> seen(256);
  for (int v = 0; v < 256; ++v) {
    int l;
    uint32_t code;
    code_of(table, uint8_t(v), &l, &code);
    EXPECT_FALSE(seen[code]);
    seen[code] = true;
  }
  expect_round_trip(table, {"HELLO WORLD", std::string(300, '\0'), "\x01\xff\x80"});
}

TEST(MaintHuff, SkewedWeightsGiveShortCodesToFrequentBytes) {
  uint64_t counts[256] = {};
  counts['A'] = 1000;
  counts['B'] = 10;
  counts['C'] = 10;
  uint8_t table[CODE_TABLE_SIZE];
  ASSERT_TRUE(build_huffman_table(counts, table));
  EXPECT_EQ(table['A'], 1);
  EXPECT_LT(table['B'], 8);
  EXPECT_EQ(kraft(table), uint64_t(1) << 32);  // a full prefix code
  expect_round_trip(table, {"AAAAAAAAAA", "ABCABCABC", "xyz"});
}

TEST(MaintHuff, FibonacciWeightsGiveThirtyTwoBitsOrError76) {
  // Fibonacci counts make the deepest Huffman tree. 56 of them still fit 32-bit codes; from
  // 57 on the bottom is rebuilt balanced, and with every byte value holding a code the
  // rebuilt levels need more than 255 inner decode nodes: error 76, no table.
  struct { int fib; bool ok; } rows[] = {{56, true}, {57, false}, {90, false}};
  for (const auto& row : rows) {
    uint64_t counts[256] = {};
    uint64_t a = 1, b = 1;
    for (int v = 0; v < row.fib; ++v) {
      counts[v] = a;
      uint64_t c = a + b;
      a = b;
      b = c;
    }
    uint8_t table[CODE_TABLE_SIZE];
    clear_error();
    ASSERT_EQ(build_huffman_table(counts, table), row.ok) << row.fib;
    if (!row.ok) {
      EXPECT_EQ(error_number(), 76);
      EXPECT_EQ(std::count(table, table + CODE_TABLE_SIZE, 0), long(CODE_TABLE_SIZE));
      continue;
    }
    EXPECT_EQ(*std::max_element(table, table + 256), 32);
    EXPECT_EQ(kraft(table), uint64_t(1) << 32);
    EXPECT_LT(table[row.fib - 1], table[0]);  // heavier bytes get shorter codes
    std::string all;
    for (int v = 0; v < 256; ++v) all += char(v);
    expect_round_trip(table, {all, "\x37\x37\x36\x01"});
  }
  clear_error();
}

TEST(MaintHuff, CountsBeyondThirtyTwoBitsDoNotOverflow) {
  uint64_t counts[256] = {};
  for (int v = 0; v < 256; ++v) counts[v] = v < 2 ? (uint64_t(1) << 40) : 0;
  uint8_t table[CODE_TABLE_SIZE];
  ASSERT_TRUE(build_huffman_table(counts, table));
  EXPECT_LE(table[0], 2);
  EXPECT_LE(table[1], 2);
  EXPECT_EQ(kraft(table), uint64_t(1) << 32);
}

class MaintHuffFile : public EngineOnFakeFiles {};

TEST_F(MaintHuffFile, StatisticsPassAndStoredTableDecodeTheRecords) {
  FIX_HEADER_T h;
  h.compression = 3;
  h.logical = "NOTES";
  h.fields = laid_out({{1, 10, FT_A}, {1, 40, FT_A}});
  h.indexes = {{{1}, {}}};
  ASSERT_TRUE(make_data_file("NOTES", h));
  fake.put("filelist.cfg", fixture_filelist({{3, "NOTES", "Notes", "NOTES"}}, 10));
  ASSERT_EQ(db_open(3, 1, 8, 4), 0) << error_number();
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    db_clear(3);
    std::string code = "K" + std::to_string(1000 + i);
    std::string text = "ZZZZZZZZ QQQQ " + std::string(size_t(i % 7), 'Q') + " end";
    ASSERT_TRUE(put_field_string(3, 1, code.c_str()));
    ASSERT_TRUE(put_field_string(3, 2, text.c_str()));
    ASSERT_TRUE(db_save(3)) << error_number();
  }
  FCB_T* f = open_file_block(3);
  // Delete one record so that the pass meets a deleted slot.
  fcb_set_current_record(f, 5);
  ASSERT_TRUE(read_record(f));
  ASSERT_TRUE(db_delete(3));
  std::vector<std::string> before;
  for (int32_t r = 1; r <= 40; ++r) {
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    before.emplace_back(reinterpret_cast<char*>(f->record), size_t(fcb_record_length(f)));
  }
  uint8_t table[CODE_TABLE_SIZE];
  ASSERT_TRUE(gather_compression_stats(table, 3, "NOTES")) << error_number();
  EXPECT_LT(table['Z'], table['k']);  // frequent bytes get shorter codes than unseen ones
  EXPECT_EQ(table['k'], table[0xF0]);
  std::memcpy(f->code_table->bytes, table, CODE_TABLE_SIZE);
  uint32_t old = fcb_u32(f, H_CODE_TABLE_OFFSET);
  uint32_t at = store_compression_table(3);
  ASSERT_NE(at, 0u) << error_number();
  EXPECT_EQ(at, old);  // same size class: rewritten in place
  EXPECT_EQ(fcb_u32(f, H_CODE_TABLE_OFFSET), at);
  uint8_t form[DMCOMP_MAX_STORED];
  ASSERT_EQ(vld_read(f->vld, at, form), STORED_TABLE_SIZE);
  EXPECT_EQ(get_le16(form), STORED_TABLE_SIZE);
  EXPECT_EQ(std::memcmp(form + 2, table, CODE_TABLE_SIZE), 0);
  // Records rewritten with the new table read back equal.
  for (int32_t r = 1; r <= 40; ++r) {
    if (r == 5) continue;
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    fcb_set_byte(f, H_CHANGED, 1);
    ASSERT_TRUE(write_record(f, 0)) << error_number();
  }
  ASSERT_TRUE(write_header(f) == 0);
  db_close(3);
  ASSERT_EQ(db_open(3, 1, 8, 4), 0) << error_number();
  f = open_file_block(3);
  EXPECT_EQ(std::memcmp(f->code_table->bytes, table, CODE_TABLE_SIZE), 0);
  for (int32_t r = 1; r <= 40; ++r) {
    if (r == 5) continue;
    fcb_set_current_record(f, r);
    ASSERT_TRUE(read_record(f));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f->record), size_t(fcb_record_length(f))), before[size_t(r - 1)]);
  }
  EXPECT_EQ(verify_file(3), "");
}

}  // namespace
}  // namespace qx::test
