// Save, delete, clear and find over small fixture files in every record layout (fixed,
// FAST, STANDARD; re-use on and off), with the verifier after each case; duplicate keys,
// injected write failures, the deleted chain, the mode flags, field access and the faults
// the record layer guards against.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/errstat.h"
#include "lib/isam/dmcomp.h"
#include "lib/isam/field.h"
#include "lib/isam/find.h"
#include "lib/isam/isopen.h"
#include "lib/isam/lock.h"
#include "lib/isam/record.h"
#include "platform/files.h"
#include "tests/isam/isam_fixture.h"

using namespace qx;
using namespace qx::test;

namespace {

// Fields: 1 CODE A6 (index 2), 2 NAME A10 (index 1), 3 AMOUNT N5 with 1 decimal byte,
// 4 DAY D3, 5 NOTE T of 4 units. Indexes: 1 NAME+RECNUM, 2 CODE (unique), 3 RECNUM+AMOUNT.
FIX_HEADER_T people(int compression, bool reuse) {
  FIX_HEADER_T h;
  h.compression = compression;
  h.reuse = reuse ? 1 : 0;
  h.checksums = false;
  h.max_records = 5000;
  h.fields = laid_out({{1, 6, FT_A, 0, 2}, {1, 10, FT_A, 0, 1}, {1, 5, FT_N, 1, 0},
                       {1, 3, FT_D, 0, 0}, {1, 4, FT_T, 0, 0}});
  h.indexes = {{{2, 0}, {}}, {{1}, {}}, {{0, 3}, {}}};
  return h;
}

// Writes fail for names containing `fail_name` (lower case) once `writes_left` reaches 0 (-1: never).
const plat::FILE_OPS_T* base = nullptr;
std::string fail_name;
int writes_left = -1;
std::vector<std::string> handle_names(64);
int names_open(const char* name, unsigned flags, int* ro) {
  int h = base->open(name, flags, ro);
  if (h >= 0 && size_t(h) < handle_names.size()) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    handle_names[size_t(h)] = lower;
  }
  return h;
}
int64_t names_write(int h, const void* b, size_t n, int64_t off) {
  if (writes_left >= 0 && size_t(h) < handle_names.size() &&
      handle_names[size_t(h)].find(fail_name) != std::string::npos) {
    if (writes_left == 0) return -EIO;
    writes_left--;
  }
  return base->write_at(h, b, n, off);
}

// A 12-byte NUMBER of a small whole value.
std::vector<uint8_t> number(int v, int decimals_digit = 0) {
  std::vector<uint8_t> n(12, 0);
  int a = v < 0 ? -v : v;
  n[6] = uint8_t((a % 10) | ((a / 10 % 10) << 4));
  n[5] = uint8_t((a / 100 % 10) | ((a / 1000 % 10) << 4));
  n[7] = uint8_t(decimals_digit << 4);
  if (v < 0) n[11] = 0xFF;
  return n;
}

}  // namespace

struct LAYOUT_T {
  int compression;
  bool reuse;
};

class IsamRecord : public ::testing::TestWithParam<LAYOUT_T> {
 protected:
  plat::FakeFiles fake;
  plat::FILE_OPS_T ops;
  void SetUp() override {
    fake.install();
    base = &fake.ops();
    ops = fake.ops();
    ops.open = names_open;
    ops.write_at = names_write;
    plat::set_file_ops(&ops);
    writes_left = -1;
    clear_error();
    set_multiuser(false);
    lock_all_count = 0;
    ASSERT_TRUE(make_data_file("P", people(GetParam().compression, GetParam().reuse)));
    ASSERT_EQ(db_open_as(1, "P", 1, 4, 4), 0) << error_number();
  }
  void TearDown() override {
    clear_error();
    db_close_all();
    writes_left = -1;
    clear_error();
  }
  FCB_T* f() { return open_file_block(1); }
  // Saves a new record; returns the error (0 = success).
  int add(const char* code, const char* name, int amount) {
    clear_error();
    db_clear(1);
    put_field_string(1, 1, code);
    put_field_string(1, 2, name);
    put_field_number(1, 3, number(amount).data());
    db_save(1);
    int e = error_number();
    clear_error();
    return e;
  }
  // Finds by code on index 2; returns the error.
  int find_code(const char* code, int mode = FIND_EQ) {
    clear_error();
    db_clear(1);
    put_field_string(1, 1, code);
    db_find(1, 2, mode);
    int e = error_number();
    clear_error();
    return e;
  }
  std::string field(int m) {
    char b[300];
    int n = get_field_text(1, m, b, sizeof b);
    return n < 0 ? "?" : std::string(b, size_t(n));
  }
  std::string verify() { return verify_file(1); }
};

TEST_P(IsamRecord, SaveFindChangeDelete) {
  EXPECT_EQ(add("C1", "ALPHA", 10), 0);
  EXPECT_EQ(add("C2", "BETA", 20), 0);
  EXPECT_EQ(add("C3", "GAMMA", 30), 0);
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(fcb_u32(f(), H_IN_USE), 3u);
  if (GetParam().compression >= 2) {
    // The records are stored bit-coded, with the file's own table for CUSTOM.
    ASSERT_NE(f()->code_table, nullptr);
    EXPECT_EQ(f()->code_table == standard_code_table_block(), GetParam().compression == 2);
    uint8_t slot[4];
    int status;
    dbfile_read_at(f()->dat, slot, 4, record_place(f(), 1), &status);
    std::vector<uint8_t> form(DMCOMP_MAX_STORED);
    ASSERT_GT(vld_read(f()->vld, get_le32(slot), form.data()), 0u);
    EXPECT_TRUE(get_le16(form.data()) & DMCOMP_BITCODED);
  }
  ASSERT_EQ(find_code("C2"), 0);
  EXPECT_EQ(fcb_current_record(f()), 2);
  EXPECT_EQ(field(2), "BETA      ");
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  // A change of a key field and of a field of the RECNUM-led index.
  put_field_string(1, 2, "BRAVO");
  EXPECT_EQ(record_status(1), RS_KEYS_OUT);
  put_field_number(1, 3, number(25).data());
  ASSERT_TRUE(db_save(1)) << error_number();
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(verify(), "");
  ASSERT_EQ(find_code("C2"), 0);
  EXPECT_EQ(field(2), "BRAVO     ");
  // Saving an unchanged buffer does nothing and reports nothing.
  EXPECT_TRUE(db_save(1));
  EXPECT_FALSE(error_pending());
  // Delete the middle record; a new record takes its number only with re-use on.
  ASSERT_TRUE(db_delete(1)) << error_number();
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(find_code("C2"), 25);
  EXPECT_EQ(add("C4", "DELTA", 40), 0);
  EXPECT_EQ(fcb_current_record(f()), GetParam().reuse ? 2 : 4);
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(fcb_u32(f(), H_IN_USE), 3u);
}

TEST_P(IsamRecord, FindsInRecordNumberOrder) {
  for (int i = 1; i <= 5; i++) ASSERT_EQ(add(("K" + std::to_string(i)).c_str(), "N", i), 0);
  // Delete records 1 and 5: the ends are deleted slots.
  for (const char* c : {"K1", "K5"}) {
    ASSERT_EQ(find_code(c), 0);
    ASSERT_TRUE(db_delete(1));
  }
  struct Case {
    int start;  // 0: clear buffer
    int mode;
    int found;  // record number, or -error
  } cases[] = {
      {0, FIND_GE, 2},  {0, FIND_GT, 2}, {0, FIND_LE, 4}, {0, FIND_LT, 4},
      {3, FIND_GT, 4},  {3, FIND_LT, 2}, {2, FIND_LT, -42}, {4, FIND_GT, -42},
      {4, FIND_GE, 4},  {1, FIND_EQ, -25}, {3, FIND_EQ, 3}, {9, FIND_GE, 4},
  };
  for (const Case& c : cases) {
    clear_error();
    db_clear(1);
    if (c.start) {
      put_field_number(1, 0, number(c.start).data());
      // Positioned on the start record (a live one) for the relative finds.
      if (c.mode != FIND_EQ && c.start <= 4 && c.start >= 2) db_find(1, 0, FIND_EQ);
    }
    clear_error();
    bool ok = db_find(1, 0, c.mode);
    if (c.found > 0) {
      EXPECT_TRUE(ok) << c.start << "/" << c.mode << " error " << error_number();
      EXPECT_EQ(fcb_current_record(f()), c.found) << c.start << "/" << c.mode;
    } else {
      EXPECT_FALSE(ok) << c.start << "/" << c.mode;
      EXPECT_EQ(error_number(), -c.found) << c.start << "/" << c.mode;
      EXPECT_EQ(record_status(1), RS_NONE);
    }
  }
  clear_error();
  EXPECT_EQ(verify(), "");
}

TEST_P(IsamRecord, FindsByIndexFromClearBuffer) {
  ASSERT_EQ(add("M", "MIKE", 1), 0);
  ASSERT_EQ(add("A", "ZULU", 2), 0);
  ASSERT_EQ(add("Z", "ALPHA", 3), 0);
  struct Case {
    int index, mode;
    int found;
  } cases[] = {
      {2, FIND_GT, 2}, {2, FIND_GE, 2}, {2, FIND_LT, 3}, {2, FIND_LE, 3},
      {1, FIND_GT, 3}, {1, FIND_LT, 2}, {-1, FIND_GT, 2}, {-2, FIND_LT, 2},
  };
  for (const Case& c : cases) {
    clear_error();
    db_clear(1);
    EXPECT_TRUE(db_find(1, c.index, c.mode)) << c.index << "/" << c.mode << " " << error_number();
    EXPECT_EQ(fcb_current_record(f()), c.found) << c.index << "/" << c.mode;
  }
  // Stepping on from a found record: GT on index 2 walks A, M, Z, then 42.
  clear_error();
  db_clear(1);
  std::vector<int> walk;
  while (db_find(1, 2, FIND_GT)) walk.push_back(fcb_current_record(f()));
  EXPECT_EQ(error_number(), 42);
  EXPECT_EQ(walk, (std::vector<int>{2, 1, 3}));
  // An index that is not defined: 79.
  clear_error();
  db_clear(1);
  EXPECT_FALSE(db_find(1, 5, FIND_GE));
  EXPECT_EQ(error_number(), 79);
  clear_error();
}

TEST_P(IsamRecord, DuplicateKeysRollBack) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  ASSERT_EQ(add("C2", "BETA", 2), 0);
  // A new record whose second index (CODE) meets a duplicate: its first key is taken out
  // again, the other record's equal key stays, no record is added.
  EXPECT_EQ(add("C1", "OMEGA", 3), 28);
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(fcb_u32(f(), H_IN_USE), 2u);
  // A change that meets a duplicate: the record is restored from disk with its old keys.
  ASSERT_EQ(find_code("C2"), 0);
  put_field_string(1, 2, "BRAVO");
  put_field_string(1, 1, "C1");
  EXPECT_FALSE(db_save(1));
  EXPECT_EQ(error_number(), 28);
  clear_error();
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(field(2), "BETA      ");
  EXPECT_EQ(verify(), "");
  ASSERT_EQ(find_code("C2"), 0);
  ASSERT_EQ(find_code("C1"), 0);
  EXPECT_EQ(fcb_current_record(f()), 1);
}

TEST_P(IsamRecord, AbandonedChangeGivesError82) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  ASSERT_EQ(add("C2", "BETA", 2), 0);
  ASSERT_EQ(find_code("C1"), 0);
  put_field_string(1, 1, "C9");  // keys out, no save
  clear_error();
  EXPECT_FALSE(db_find(1, 0, FIND_GE));
  EXPECT_EQ(error_number(), 82);
  clear_error();
  EXPECT_EQ(verify(), "");
  ASSERT_EQ(find_code("C1"), 0);
  EXPECT_EQ(field(2), "ALPHA     ");
  EXPECT_EQ(find_code("C9"), 25);
  // The re-save after an abandoned change also puts the keys back.
  ASSERT_EQ(find_code("C2"), 0);
  put_field_string(1, 1, "C8");
  EXPECT_TRUE(reread_and_resave(1)) << error_number();
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(find_code("C2"), 0);
}

TEST_P(IsamRecord, FailedWritesKeepFileSound) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  ASSERT_EQ(add("C2", "BETA", 2), 0);
  const char* store = GetParam().compression ? ".vld" : ".dat";
  // A rewrite whose data write fails: the old keys go back, the record is as stored.
  ASSERT_EQ(find_code("C2"), 0);
  put_field_string(1, 2, "BRAVO");
  put_field_string(1, 1, "C7");
  fail_name = store;
  writes_left = 0;
  EXPECT_FALSE(db_save(1));
  writes_left = -1;
  EXPECT_NE(error_number(), 0);
  clear_error();
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(find_code("C2"), 0);
  EXPECT_EQ(field(2), "BETA      ");
  EXPECT_EQ(find_code("C7"), 25);
  // A new record whose write fails: nothing is added.
  fail_name = store;
  writes_left = 0;
  EXPECT_NE(add("C3", "GAMMA", 3), 0);
  writes_left = -1;
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(fcb_u32(f(), H_IN_USE), 2u);
  // An index write that fails during a new record's key inserts: rolled back.
  fail_name = ".k2";
  writes_left = 0;
  EXPECT_NE(add("C4", "DELTA", 4), 0);
  writes_left = -1;
  EXPECT_EQ(verify(), "");
  EXPECT_EQ(fcb_u32(f(), H_IN_USE), 2u);
  EXPECT_EQ(add("C4", "DELTA", 4), 0);
  EXPECT_EQ(verify(), "");
}

TEST_P(IsamRecord, ModeFlags) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  ASSERT_EQ(find_code("C1"), 0);
  set_file_mode(1, MODE_FIXED);
  EXPECT_TRUE(put_field_string(1, 2, "ALPHA"));  // the same value: nothing changes
  EXPECT_FALSE(put_field_string(1, 2, "OTHER"));
  EXPECT_EQ(error_number(), 66);
  clear_error();
  set_file_mode(1, MODE_READ_ONLY);
  EXPECT_FALSE(db_delete(1));
  EXPECT_EQ(error_number(), 63);
  clear_error();
  set_file_mode(1, MODE_NO_FIND);
  EXPECT_FALSE(db_find(1, 2, FIND_GE));
  EXPECT_EQ(error_number(), 64);
  clear_error();
  set_file_mode(1, MODE_NO_NEW);
  EXPECT_EQ(add("C2", "BETA", 2), 65);
  set_file_mode(1, 0);
  EXPECT_EQ(verify(), "");
}

TEST_P(IsamRecord, RecordNumbersStopBelowFFFFFF) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  // The file says its highest record is FFFFFEh and nothing is on the chain.
  FCB_T* fc = f();
  fcb_set_u32(fc, H_HIGHEST, 0xFFFFFE);
  fcb_set_u32(fc, H_DELETED_HEAD, 0);
  ASSERT_EQ(write_dynamic_header(fc), 0);
  EXPECT_EQ(add("C2", "BETA", 2), 81);
  EXPECT_EQ(fcb_u32(fc, H_HIGHEST), 0xFFFFFEu);
}

TEST_P(IsamRecord, DeletedSlotsAndChain) {
  for (int i = 1; i <= 4; i++) ASSERT_EQ(add(("K" + std::to_string(i)).c_str(), "N", i), 0);
  for (const char* c : {"K2", "K3"}) {
    ASSERT_EQ(find_code(c), 0);
    ASSERT_TRUE(db_delete(1));
  }
  EXPECT_EQ(verify(), "");
  // A deleted slot read by number is a deleted record (status 1) and is not deleted again.
  clear_error();
  db_clear(1);
  fcb_set_current_record(f(), 3);
  ASSERT_TRUE(read_record(f()));
  EXPECT_EQ(record_status(1), RS_DELETED);
  EXPECT_FALSE(db_delete(1));
  EXPECT_EQ(error_number(), 25);
  clear_error();
  EXPECT_EQ(verify(), "");
  if (GetParam().reuse) {
    // Most recently deleted first: 3, then 2, then new numbers.
    EXPECT_EQ(add("K5", "N", 5), 0);
    EXPECT_EQ(fcb_current_record(f()), 3);
    EXPECT_EQ(add("K6", "N", 6), 0);
    EXPECT_EQ(fcb_current_record(f()), 2);
    EXPECT_EQ(add("K7", "N", 7), 0);
    EXPECT_EQ(fcb_current_record(f()), 5);
  }
  EXPECT_EQ(verify(), "");
}

TEST_P(IsamRecord, FieldTextAndNumbers) {
  clear_error();
  db_clear(1);
  // A text of 3 into a 10-byte A field leaves 7 blanks; the caller's buffer is read only up
  // to the length given.
  char three[3] = {'A', 'B', 'C'};
  ASSERT_TRUE(put_field_text(1, 2, three, 3));
  EXPECT_EQ(field(2), "ABC       ");
  // A T field of 4 units takes at most 62 bytes.
  std::string long_text(100, 'x');
  ASSERT_TRUE(put_field_text(1, 5, long_text.data(), long_text.size()));
  EXPECT_EQ(field(5), std::string(62, 'x'));
  // A length word beyond the capacity is read as the capacity.
  int pos = field_position(f(), 5) - 1;
  put_le16(f()->record + pos, 0x7FFF);
  EXPECT_EQ(field(5).size(), 62u);
  char small[10];
  EXPECT_EQ(get_field_text(1, 5, small, sizeof small), 9);
  // Numbers.
  ASSERT_TRUE(put_field_number(1, 3, number(-123, 5).data()));
  uint8_t back[12];
  ASSERT_TRUE(get_field_number(1, 3, back));
  EXPECT_EQ(std::vector<uint8_t>(back, back + 12), number(-123, 5));
  EXPECT_FALSE(get_field_number(1, 2, back));
  EXPECT_EQ(error_number(), 83);
  clear_error();
  std::vector<uint8_t> big(12, 0);
  big[2] = 0x01;  // 10^8: more integer digits than the field holds
  EXPECT_FALSE(put_field_number(1, 3, big.data()));
  EXPECT_EQ(error_number(), 11);
  clear_error();
  EXPECT_FALSE(put_field_text(1, 0, "1", 1));
  EXPECT_EQ(error_number(), 77);
  clear_error();
  EXPECT_EQ(get_field_type(1, 5), FT_T);
  EXPECT_EQ(get_field_type(1, 0), FT_N);
  EXPECT_EQ(get_field_type(0, 0), FT_N);
  EXPECT_EQ(get_field_type(0, 3), FT_A);
  // Field 0 names a record that an EQ find in record-number order then reads.
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  ASSERT_EQ(add("C2", "BETA", 2), 0);
  db_clear(1);
  ASSERT_TRUE(put_field_number(1, 0, number(2).data()));
  EXPECT_TRUE(db_find(1, 0, FIND_EQ));
  EXPECT_EQ(field(1), "C2    ");
}

TEST_P(IsamRecord, DeactivateAndPlaceWrite) {
  ASSERT_EQ(add("C1", "ALPHA", 1), 0);
  // A deactivated record keeps its values and counts as changed: a save makes a new record.
  ASSERT_EQ(find_code("C1"), 0);
  EXPECT_TRUE(deactivate_record(1));
  EXPECT_EQ(record_status(1), RS_NONE);
  put_field_string(1, 1, "C2");
  ASSERT_TRUE(db_save(1)) << error_number();
  EXPECT_EQ(fcb_current_record(f()), 2);
  EXPECT_EQ(field(2), "ALPHA     ");
  EXPECT_EQ(verify(), "");
  // A write in place (mode -1) puts the buffer at the current number as it stands.
  ASSERT_EQ(find_code("C2"), 0);
  std::memcpy(f()->record + field_position(f(), 2) - 1, "PLACED    ", 10);
  ASSERT_TRUE(write_record(f(), -1)) << error_number();
  clear_error();
  db_clear(1);
  put_field_number(1, 0, number(2).data());
  ASSERT_TRUE(db_find(1, 0, FIND_EQ));
  EXPECT_EQ(field(2), "PLACED    ");
  // A file with mode flag 0x04 saves with multi-user mode off for the save's duration.
  set_multiuser(true);
  set_file_mode(1, MODE_NO_SAVE_LOCK | MODE_NO_REREAD);
  EXPECT_EQ(add("C3", "GAMMA", 3), 0);
  EXPECT_TRUE(multiuser_on());
  set_file_mode(1, 0);
  set_multiuser(false);
}

std::string layout_name(const ::testing::TestParamInfo<LAYOUT_T>& i) {
  static const char* const names[] = {"Fixed", "Fast", "Standard", "Custom"};
  const char* c = names[i.param.compression];
  return std::string(c) + (i.param.reuse ? "Reuse" : "NoReuse");
}

INSTANTIATE_TEST_SUITE_P(Layouts, IsamRecord,
                         ::testing::Values(LAYOUT_T{0, true}, LAYOUT_T{0, false}, LAYOUT_T{1, true},
                                           LAYOUT_T{2, true}, LAYOUT_T{2, false}, LAYOUT_T{3, true}),
                         layout_name);

// Keys of all 00h or all FFh bytes are found by LT and GT from a clear buffer.
class IsamFindEdges : public ::testing::Test {
 protected:
  plat::FakeFiles fake;
  void SetUp() override {
    fake.install();
    clear_error();
    set_multiuser(false);
  }
  void TearDown() override {
    clear_error();
    db_close_all();
    clear_error();
  }
};

TEST_F(IsamFindEdges, AllZeroAndAllOnesKeys) {
  FIX_HEADER_T h;
  h.fields = laid_out({{1, 3, FT_D, 0, 1}, {1, 4, FT_A, 0, 0}});
  h.indexes = {{{1}, {}}};
  ASSERT_TRUE(make_data_file("E", h));
  ASSERT_EQ(db_open_as(1, "E", 1, 4, 4), 0);
  const char* days[] = {"\x10\x00\x05", "\x00\x00\x00", "\xFF\xFF\xFF"};
  for (const char* d : days) {
    db_clear(1);
    ASSERT_TRUE(put_field_text(1, 1, d, 3));
    ASSERT_TRUE(db_save(1)) << error_number();
  }
  db_clear(1);
  ASSERT_TRUE(db_find(1, 1, FIND_GT));
  EXPECT_EQ(fcb_current_record(open_file_block(1)), 2);
  db_clear(1);
  ASSERT_TRUE(db_find(1, 1, FIND_LT));
  EXPECT_EQ(fcb_current_record(open_file_block(1)), 3);
  EXPECT_EQ(verify_file(1), "");
  // An index whose file is not open: 79, never a null access.
  FCB_T* fc = open_file_block(1);
  ICB_T* keep = fc->isfiles[0];
  fc->isfiles[0] = nullptr;
  db_clear(1);
  EXPECT_FALSE(db_find(1, 1, FIND_GE));
  EXPECT_EQ(error_number(), 79);
  fc->isfiles[0] = keep;
}

// Refresh, the deleted chain's slot check and locks without a handle, on the fixed layout.
class IsamRecordFixed : public ::testing::Test {
 protected:
  plat::FakeFiles fake;
  void SetUp() override {
    fake.install();
    clear_error();
    set_multiuser(false);
    lock_all_count = 0;
    ASSERT_TRUE(make_data_file("P", people(0, true)));
    ASSERT_EQ(db_open_as(1, "P", 1, 4, 4), 0) << error_number();
  }
  void TearDown() override {
    clear_error();
    db_close_all();
    set_multiuser(false);
    clear_error();
  }
  bool add(int n, const char* code, const char* name) {
    db_clear(n);
    put_field_string(n, 1, code);
    put_field_string(n, 2, name);
    return db_save(n);
  }
  bool find(int n, const char* code) {
    db_clear(n);
    put_field_string(n, 1, code);
    return db_find(n, 2, FIND_EQ);
  }
  std::string name(int n) {
    char b[32];
    get_field_text(n, 2, b, sizeof b);
    return b;
  }
};

TEST_F(IsamRecordFixed, RefreshRereadsCurrentRecords) {
  ASSERT_TRUE(add(1, "C1", "ALPHA"));
  // The same file under a second number stands for another user.
  ASSERT_EQ(db_open_as(2, "P", 1, 4, 4), 0);
  ASSERT_TRUE(find(1, "C1"));
  ASSERT_TRUE(find(2, "C1"));
  ASSERT_TRUE(put_field_string(2, 2, "CHANGED"));
  ASSERT_TRUE(db_save(2));
  EXPECT_EQ(name(1), "ALPHA     ");
  EXPECT_TRUE(refresh_all_files());
  EXPECT_EQ(name(1), "CHANGED   ");
  EXPECT_TRUE(visited_files[0] & 0x02);
  // Deleted by the other user: error 25 and a cleared buffer.
  ASSERT_TRUE(find(2, "C1"));
  ASSERT_TRUE(db_delete(2));
  EXPECT_FALSE(refresh_all_files());
  EXPECT_EQ(error_number(), 25);
  EXPECT_EQ(record_status(1), RS_NONE);
  clear_error();
  db_close(2);
  EXPECT_EQ(verify_file(1), "");
}

TEST_F(IsamRecordFixed, ChainSlotMustBeDeleted) {
  ASSERT_TRUE(add(1, "C1", "ALPHA"));
  ASSERT_TRUE(add(1, "C2", "BETA"));
  ASSERT_TRUE(find(1, "C2"));
  ASSERT_TRUE(db_delete(1));
  // Record 2, the chain's head, is overwritten with live bytes (a damaged chain).
  FCB_T* f = open_file_block(1);
  std::string live(size_t(fcb_record_length(f)), 'Z');
  ASSERT_EQ(dbfile_write_at(f->dat, live.data(), live.size(), record_place(f, 2)), 0);
  EXPECT_FALSE(add(1, "C3", "GAMMA"));
  EXPECT_EQ(error_number(), 81);
  clear_error();
  std::string back(live.size(), '\0');
  int status;
  dbfile_read_at(f->dat, back.data(), back.size(), record_place(f, 2), &status);
  EXPECT_EQ(back, live);
  EXPECT_EQ(fcb_u32(f, H_IN_USE), 1u);
  EXPECT_EQ(fcb_u32(f, H_HIGHEST), 2u);
}

TEST_F(IsamRecordFixed, LockWithoutAHandleIsAnError) {
  set_multiuser(true);
  DBFILE_T closed;
  EXPECT_FALSE(lock_bytes(&closed, 3073, 1));
  EXPECT_EQ(error_number(), 7);
  EXPECT_EQ(closed.pin, 0);
  clear_error();
  // A save whose lock-all cannot be taken reports it and writes nothing.
  FCB_T* f = open_file_block(1);
  DBFILE_T* dat = f->dat;
  f->dat = &closed;
  db_clear(1);
  put_field_string(1, 1, "C9");
  EXPECT_FALSE(db_save(1));
  EXPECT_EQ(error_number(), 7);
  f->dat = dat;
  clear_error();
  set_multiuser(false);
  EXPECT_EQ(fcb_u32(f, H_IN_USE), 0u);
  EXPECT_EQ(verify_file(1), "");
}
