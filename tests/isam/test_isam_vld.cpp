// The .VLD space manager over the in-memory file fake: size classes, placement of new
// chunks, reuse of freed chunks, splitting, damaged free lists and failing writes.
#include <cerrno>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/bytes.h"
#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/vld.h"
#include "platform/files.h"

using namespace qx;
using namespace qx::plat;

namespace {

// A stored form of n bytes (length word included), filled with `fill`.
std::vector<uint8_t> form(uint32_t n, uint8_t fill) {
  std::vector<uint8_t> f(n, fill);
  put_le16(f.data(), uint16_t(n));
  return f;
}

// Writes fail once the countdown reaches zero (-1 = never).
int writes_left = -1;
const FILE_OPS_T* base_ops = nullptr;
int64_t counted_write(int h, const void* b, size_t n, int64_t off) {
  if (writes_left == 0) return -EIO;
  if (writes_left > 0) writes_left--;
  return base_ops->write_at(h, b, n, off);
}

}  // namespace

class IsamVld : public ::testing::Test {
 protected:
  FakeFiles fake;
  FILE_OPS_T ops;
  DBFILE_T file;
  void SetUp() override {
    base_ops = &fake.ops();
    ops = fake.ops();
    ops.write_at = counted_write;
    writes_left = -1;
    fake.install();
    set_file_ops(&ops);
    clear_error();
    ASSERT_EQ(dbfile_create(&file, "T.VLD"), 0);
    VLD_HEADER_T h;
    h.value[0] = VLD_FIRST_CHUNK;
    ASSERT_TRUE(vld_write_header(&file, h));
  }
  void TearDown() override {
    dbfile_close(&file);
    writes_left = -1;
    clear_error();
  }
  std::vector<uint8_t> read_form(uint32_t off) {
    std::vector<uint8_t> b(DMCOMP_MAX_STORED);
    size_t n = vld_read(&file, off, b.data());
    b.resize(n);
    return b;
  }
  std::string disk() {
    std::string s;
    fake.get("T.VLD", &s);
    return s;
  }
};

TEST(IsamVldClasses, SizesAndClasses) {
  struct { uint32_t n; int k; uint32_t size; } cases[] = {
      {1, 1, 8},       {8, 1, 8},        {9, 2, 16},      {20, 3, 24},      {100, 13, 104},
      {128, 16, 128},  {129, 17, 192},   {1024, 30, 1024}, {1025, 31, 1280}, {4096, 42, 4096},
      {4097, 43, 4608}, {32256, 97, 32256}, {32257, 98, 32768}, {32767, 98, 32768},
  };
  for (auto& c : cases) {
    EXPECT_EQ(vld_class(c.n), c.k) << c.n;
    EXPECT_EQ(vld_size(c.k), c.size) << c.n;
  }
  for (int k = 1; k <= VLD_CLASSES; k++) EXPECT_EQ(vld_class(vld_size(k)), k) << k;
}

TEST_F(IsamVld, FirstStoreAppendsAtTheEnd) {
  std::vector<uint8_t> f = form(100, 'a');
  EXPECT_EQ(vld_store(&file, f.data()), 1024u);
  EXPECT_EQ(vld_read_header(&file).value[0], 1128u);
  EXPECT_EQ(read_form(1024), f);
  std::vector<uint8_t> g = form(20, 'b');  // a 1024-zero record's stored form: class 3
  EXPECT_EQ(vld_store(&file, g.data()), 1128u);
  EXPECT_EQ(vld_read_header(&file).value[0], 1152u);
  EXPECT_FALSE(error_pending());
}

TEST_F(IsamVld, FreedChunkIsReusedByItsClass) {
  std::vector<uint8_t> a = form(100, 'a'), b = form(50, 'b'), c = form(97, 'c');
  uint32_t oa = vld_store(&file, a.data());
  uint32_t ob = vld_store(&file, b.data());
  ASSERT_TRUE(vld_free(&file, oa));
  VLD_HEADER_T h = vld_read_header(&file);
  EXPECT_EQ(h.value[13], oa);
  // The free header: zero word, class, next.
  std::string d = disk();
  EXPECT_EQ(get_le16(reinterpret_cast<const uint8_t*>(d.data()) + oa), 0);
  EXPECT_EQ(get_le16(reinterpret_cast<const uint8_t*>(d.data()) + oa + 2), 13);
  EXPECT_EQ(vld_store(&file, c.data()), oa);
  h = vld_read_header(&file);
  EXPECT_EQ(h.value[13], 0u);
  EXPECT_EQ(h.value[0], 1024u + 104 + 56);
  EXPECT_EQ(read_form(ob), b);
  // A freed chunk reads as no stored form.
  ASSERT_TRUE(vld_free(&file, ob));
  EXPECT_TRUE(read_form(ob).empty());
  EXPECT_EQ(error_number(), 8);
}

TEST_F(IsamVld, LargerFreeChunkIsSplit) {
  // A 256-byte chunk (class 18) freed, then a 100-byte form (class 13, 104 bytes): the front
  // 152 bytes become pieces of 104 (class 13) and 48 (class 6); the form takes the last 104.
  std::vector<uint8_t> big = form(250, 'x'), small = form(100, 'y');
  uint32_t ob = vld_store(&file, big.data());
  ASSERT_EQ(ob, 1024u);
  ASSERT_TRUE(vld_free(&file, ob));
  uint32_t os = vld_store(&file, small.data());
  EXPECT_EQ(os, 1024u + 152);
  VLD_HEADER_T h = vld_read_header(&file);
  EXPECT_EQ(h.value[18], 0u);
  EXPECT_EQ(h.value[13], 1024u);
  EXPECT_EQ(h.value[6], 1024u + 104);
  EXPECT_EQ(h.value[0], 1024u + 256);
  EXPECT_EQ(read_form(os), small);
  // Both pieces are handed out again exactly.
  std::vector<uint8_t> p13 = form(99, 'p'), p6 = form(41, 'q');
  EXPECT_EQ(vld_store(&file, p13.data()), 1024u);
  EXPECT_EQ(vld_store(&file, p6.data()), 1024u + 104);
  EXPECT_EQ(vld_read_header(&file).value[0], 1024u + 256);
}

TEST_F(IsamVld, DamagedFreeListHeadIsDropped) {
  std::vector<uint8_t> a = form(100, 'a');
  uint32_t oa = vld_store(&file, a.data());
  // The list of class 13 points at the live chunk: its length word is not zero.
  VLD_HEADER_T h = vld_read_header(&file);
  h.value[13] = oa;
  ASSERT_TRUE(vld_write_header(&file, h));
  std::vector<uint8_t> b = form(100, 'b');
  uint32_t obb = vld_store(&file, b.data());
  EXPECT_NE(obb, oa);
  EXPECT_EQ(read_form(oa), a);
  EXPECT_EQ(vld_read_header(&file).value[13], 0u);
  // A head beyond the allocated space is dropped as well.
  h = vld_read_header(&file);
  h.value[2] = 900000;
  ASSERT_TRUE(vld_write_header(&file, h));
  std::vector<uint8_t> c = form(16, 'c');
  uint32_t end = vld_read_header(&file).value[0];
  EXPECT_EQ(vld_store(&file, c.data()), end);
  EXPECT_EQ(vld_read_header(&file).value[2], 0u);
  EXPECT_FALSE(error_pending());
}

TEST_F(IsamVld, RewriteInPlaceOrMoved) {
  std::vector<uint8_t> a = form(100, 'a');
  uint32_t oa = vld_store(&file, a.data());
  std::vector<uint8_t> a2 = form(98, 'A');  // same class 13
  EXPECT_EQ(vld_rewrite(&file, a2.data(), oa), oa);
  EXPECT_EQ(read_form(oa), a2);
  std::vector<uint8_t> a3 = form(300, 'Z');  // class 19: moved, old chunk freed
  uint32_t o3 = vld_rewrite(&file, a3.data(), oa);
  EXPECT_NE(o3, oa);
  EXPECT_EQ(read_form(o3), a3);
  EXPECT_EQ(vld_read_header(&file).value[13], oa);
  // The old chunk unreadable: error 8, nothing stored.
  clear_error();
  uint32_t end = vld_read_header(&file).value[0];
  EXPECT_EQ(vld_rewrite(&file, a.data(), oa), 0u);
  EXPECT_EQ(error_number(), 8);
  EXPECT_EQ(vld_read_header(&file).value[0], end);
}

TEST_F(IsamVld, FailedWritesLeaveTheHeaderAlone) {
  std::vector<uint8_t> a = form(100, 'a');
  std::string before = disk();
  writes_left = 0;
  EXPECT_EQ(vld_store(&file, a.data()), 0u);
  EXPECT_EQ(error_number(), 9);
  writes_left = -1;
  EXPECT_EQ(disk(), before);
  clear_error();
  // The form written, the header not: error 6, and the space is not counted as used.
  writes_left = 1;
  EXPECT_EQ(vld_store(&file, a.data()), 0u);
  EXPECT_EQ(error_number(), 6);
  writes_left = -1;
  EXPECT_EQ(vld_read_header(&file).value[0], 1024u);
  clear_error();
  // A failing free leaves the chunk's form readable.
  uint32_t oa = vld_store(&file, a.data());
  writes_left = 0;
  EXPECT_FALSE(vld_free(&file, oa));
  EXPECT_EQ(error_number(), 8);
  writes_left = -1;
  clear_error();
  EXPECT_EQ(read_form(oa), a);
}

TEST_F(IsamVld, UnreadableHeaderGivesANewOne) {
  file_ops().truncate(file.handle, 100);
  VLD_HEADER_T h = vld_read_header(&file);
  EXPECT_EQ(h.value[0], 1024u);
  for (int k = 1; k < 128; k++) EXPECT_EQ(h.value[k], 0u);
  EXPECT_FALSE(error_pending());
}

TEST_F(IsamVld, DamagedHeadersNeverHandOutTheHeaderOrWrap) {
  // An end of space inside the header or so far out that the next chunk's offset would not be
  // a positive 32-bit slot: nothing is stored.
  for (uint32_t end : {0u, 100u, 0x7FFFFF80u, 0xFFFFFFF0u}) {
    VLD_HEADER_T h;
    h.value[0] = end;
    ASSERT_TRUE(vld_write_header(&file, h));
    std::vector<uint8_t> f = form(200, 'e');
    clear_error();
    EXPECT_EQ(vld_store(&file, f.data()), 0u) << end;
    EXPECT_EQ(error_number(), 9);
  }
  // Free-list heads anywhere: a chunk handed out never lies in the header and reads back.
  std::mt19937 rng(5);
  for (int n = 0; n < 2000; n++) {
    VLD_HEADER_T h;
    h.value[0] = 1024 + rng() % 4096;
    for (int k = 1; k <= VLD_CLASSES; k++) h.value[k] = (rng() % 4 == 0) ? uint32_t(rng() % 6000) : 0;
    ASSERT_TRUE(vld_write_header(&file, h));
    std::vector<uint8_t> f = form(2 + rng() % 300, uint8_t(n));
    clear_error();
    uint32_t off = vld_store(&file, f.data());
    ASSERT_GE(off, VLD_HEADER_SIZE) << n;
    EXPECT_EQ(read_form(off), f) << n;
  }
  clear_error();
}
