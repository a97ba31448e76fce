// Relations over three files (customers, orders, order lines): relating a record's parents
// with a cycle between two files, parents that match nothing, relations to a record number,
// fields of different lengths, attaching parent values with their index keys kept right, the
// protected-record refusal, and relation paths with and without finds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/dmdsteps.h"
#include "lib/errstat.h"
#include "lib/filepool.h"
#include "lib/heap.h"
#include "lib/isam/create.h"
#include "lib/isam/fcb.h"
#include "lib/isam/field.h"
#include "lib/isam/filetab.h"
#include "lib/isam/find.h"
#include "lib/isam/isamhook.h"
#include "lib/isam/isopen.h"
#include "lib/isam/record.h"
#include "lib/isam/relate.h"
#include "lib/seqdev.h"
#include "platform/files.h"
#include "tests/isam/isam_engine_test.h"
#include "tests/isam/support/isamfix.h"
#include "tests/isam/support/isamverify.h"

namespace qx {
namespace {

// 1 CUSTOMER: CUSTNO (index 1), NAME, LASTORD relating to an order (the cycle).
// 2 ORDERS: ORDNO (index 1), CUSTNO relating to a customer (index 2 with RECNUM), CUSTREC
//   relating to a customer's record number (in index 3 without being a main index), NOTE.
// 3 LINES: ORDNO relating to an order (index 1 with LINENO), LINENO, ITEM, BAD relating to a
//   customer's name of another length, CUSTNO relating to a customer (in index 2 only).
void write_listings(plat::FakeFiles& fake) {
  fake.put("CUSTOMER.DEF",
           test::definition_listing(1, "CUSTOMER", 40,
                   {" 1 CUSTNO N 8.0 1 1", " 2 NAME A 20 5", " 3 LASTORD N 8.0 25 ORDERS.ORDNO (2,1)"},
                   {" 1 CUSTNO NO NO - - 1", " ----"}));
  fake.put("ORDERS.DEF",
           test::definition_listing(2, "ORDERS", 32,
                   {" 1 ORDNO N 8.0 1 1", " 2 CUSTNO N 8.0 5 2 CUSTOMER.CUSTNO (1,1)",
                    " 3 CUSTREC N 8.0 9 CUSTOMER.RECNUM (1,0)", " 4 NOTE A 10 13"},
                   {" 1 ORDNO NO NO - - 1", " ----", " 2 CUSTNO NO NO - - 2", "   RECNUM NO NO",
                    " ----", " 3 CUSTREC NO NO - - 2", "   RECNUM NO NO", " ----"}));
  fake.put("LINES.DEF",
           test::definition_listing(3, "LINES", 40,
                   {" 1 ORDNO N 8.0 1 1 ORDERS.ORDNO (2,1)", " 2 LINENO N 4.0 5", " 3 ITEM A 10 7",
                    " 4 BAD A 6 17 CUSTOMER.NAME (1,2)", " 5 CUSTNO N 8.0 23 CUSTOMER.CUSTNO (1,1)"},
                   {" 1 ORDNO NO NO - - 2", "   LINENO NO NO", " ----", " 2 CUSTNO NO NO - - 2",
                    "   RECNUM NO NO", " ----"}));
}

void number_of(long v, uint8_t* num) {
  std::memset(num, 0, 12);
  for (int i = 6; i >= 0 && v; --i) {
    num[i] = uint8_t((v % 10) | ((v / 10 % 10) << 4));
    v /= 100;
  }
}

long value_of(int n, int m) {
  uint8_t num[12];
  if (!get_field_number(n, m, num)) return -1;
  long v = 0;
  for (int i = 0; i < 7; ++i) v = v * 100 + (num[i] >> 4) * 10 + (num[i] & 15);
  return v;
}

void put(int n, int m, long v) {
  uint8_t num[12];
  number_of(v, num);
  ASSERT_TRUE(put_field_number(n, m, num)) << n << "," << m << " " << error_number();
}

class RelateTest : public test::EngineOnFakeFiles {
 protected:
  void SetUp() override {
    EngineOnFakeFiles::SetUp();
    fake.put("filelist.cfg", std::string(4 * 128, '\0'));
    write_listings(fake);
    for (const char* name : {"CUSTOMER", "ORDERS", "LINES"})
      ASSERT_GT(create_file_from_def(0, name, "", false), 0) << name << " " << error_number();
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(db_open(n, 1, 8, 4), 0) << error_number();
    customer(10, "Anna", 0);
    customer(20, "Bruno", 0);
    customer(30, "Carla", 100);
    order(100, 10, 1);
    order(200, 30, 3);
    line(100, 1, "Table");
    line(100, 2, "Chair");
    line(200, 1, "Lamp");
  }
  void customer(long no, const char* name, long last) {
    db_clear(1);
    put(1, 1, no);
    put_field_string(1, 2, name);
    put(1, 3, last);
    ASSERT_TRUE(db_save(1)) << error_number();
  }
  void order(long no, long cust, long rec) {
    db_clear(2);
    put(2, 1, no);
    put(2, 2, cust);
    put(2, 3, rec);
    ASSERT_TRUE(db_save(2)) << error_number();
  }
  void line(long ord, long no, const char* item) {
    db_clear(3);
    put(3, 1, ord);
    put(3, 2, no);
    put_field_string(3, 3, item);
    ASSERT_TRUE(db_save(3)) << error_number();
  }
  // Finds by the main index of field m with value v.
  void find(int n, int m, long v) {
    db_clear(n);
    put(n, m, v);
    ASSERT_TRUE(db_find(n, -m, FIND_EQ)) << n << " " << error_number();
  }
  void find_line(long ord, long no) {
    db_clear(3);
    put(3, 1, ord);
    put(3, 2, no);
    ASSERT_TRUE(db_find(3, 1, FIND_EQ)) << error_number();
  }
};

TEST_F(RelateTest, RelatingPositionsEveryAncestorOnce) {
  find_line(200, 1);
  ASSERT_TRUE(relate_file(3)) << error_number();
  EXPECT_EQ(record_status(2), RS_UNCHANGED);
  EXPECT_EQ(value_of(2, 1), 200);
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(value_of(1, 1), 30);
  // Customer 30's LASTORD is 100: following it would have moved the order file.
  EXPECT_EQ(value_of(2, 1), 200);
  for (int n : {1, 2, 3}) EXPECT_TRUE(visited_file(n)) << n;
  EXPECT_FALSE(visited_file(4));
  // Relating customer 30 follows the cycle the other way round: its last order, 100.
  ASSERT_TRUE(relate_file(1));
  EXPECT_EQ(value_of(2, 1), 100);
}

TEST_F(RelateTest, AParentThatMatchesNothingIsLeftClearedWithTheValue) {
  find(1, 1, 20);
  db_clear(3);
  put(3, 1, 999);
  ASSERT_TRUE(find_parent_record(3, 1)) << error_number();
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(record_status(2), RS_NONE);
  EXPECT_EQ(value_of(2, 1), 999);
  EXPECT_EQ(value_of(2, 2), 0);
  char note[11];
  get_field_text(2, 4, note, sizeof note);
  EXPECT_STREQ(note, "          ");
}

TEST_F(RelateTest, ARelationToARecordNumber) {
  find(2, 1, 200);
  ASSERT_TRUE(find_parent_record(2, 3));
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(fcb_current_record(open_file_block(1)), 3);
  EXPECT_EQ(value_of(1, 1), 30);
  ASSERT_TRUE(db_delete(1));
  find(2, 1, 200);
  ASSERT_TRUE(find_parent_record(2, 3)) << error_number();
  EXPECT_FALSE(error_pending());
  EXPECT_EQ(record_status(1), RS_NONE);
  EXPECT_EQ(fcb_current_record(open_file_block(1)), 3);
  EXPECT_EQ(value_of(1, 1), 0);
}

TEST_F(RelateTest, FieldsOfDifferentLengthsAreRefusedBeforeAnyCopy) {
  find(1, 1, 20);
  std::vector<uint8_t> before(open_file_block(1)->record, open_file_block(1)->record + 40);
  find_line(100, 1);
  put_field_string(3, 4, "Bruno");
  EXPECT_FALSE(find_parent_record(3, 4));
  EXPECT_EQ(error_number(), 86);
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(std::vector<uint8_t>(open_file_block(1)->record, open_file_block(1)->record + 40), before);
}

TEST_F(RelateTest, AttachCopiesParentValuesAndKeepsTheKeys) {
  find(1, 1, 20);
  find(2, 1, 100);
  ASSERT_TRUE(copy_parent_fields(2)) << error_number();
  EXPECT_EQ(value_of(2, 2), 20);
  EXPECT_EQ(value_of(2, 3), fcb_current_record(open_file_block(1)));
  EXPECT_EQ(record_changed(2), 1);
  ASSERT_TRUE(db_save(2)) << error_number();
  EXPECT_EQ(test::verify_file_indexes(2), "");
  // LINES.CUSTNO is no main index but a segment of index 2: its old key goes all the same.
  find(2, 1, 200);
  find_line(200, 1);
  ASSERT_TRUE(copy_parent_fields(3)) << error_number();
  EXPECT_EQ(value_of(3, 5), 20);
  ASSERT_TRUE(db_save(3)) << error_number();
  EXPECT_EQ(test::verify_file_indexes(3), "");
  // Unchanged values change nothing.
  find(2, 1, 100);
  ASSERT_TRUE(copy_parent_fields(2));
  EXPECT_EQ(record_changed(2), 0);
}

TEST_F(RelateTest, AttachRefusesToChangeAProtectedRecord) {
  find(1, 1, 30);
  find(2, 1, 100);
  set_file_mode(2, MODE_FIXED);
  EXPECT_FALSE(copy_parent_fields(2));
  EXPECT_EQ(error_number(), 66);
  clear_error();
  EXPECT_EQ(value_of(2, 2), 10);
  set_file_mode(2, 0);
}

TEST_F(RelateTest, RelationPaths) {
  // a = b: found on field c's main index.
  db_clear(1);
  put(1, 1, 20);
  clear_visited_files();
  EXPECT_EQ(find_relation_path(1, 1, 1, FIND_EQ, true), 1);
  EXPECT_EQ(record_status(1), RS_UNCHANGED);
  EXPECT_EQ(value_of(1, 1), 20);
  // From the lines to the customers: customer 30 first, then its order, then the order's line.
  db_clear(1);
  db_clear(2);
  db_clear(3);
  put(1, 1, 30);
  clear_visited_files();
  EXPECT_EQ(find_relation_path(3, 1, 1, FIND_GE, true), 1);
  EXPECT_FALSE(error_pending()) << error_number();
  EXPECT_EQ(value_of(1, 1), 30);
  EXPECT_EQ(value_of(2, 1), 200);
  EXPECT_EQ(record_status(3), RS_UNCHANGED);
  EXPECT_EQ(value_of(3, 1), 200);
  EXPECT_EQ(value_of(3, 2), 1);
  // Without finds only the field is told; no path from the customers to the lines.
  clear_visited_files();
  EXPECT_EQ(find_relation_path(2, 1, 1, FIND_EQ, false), 2);
  clear_visited_files();
  EXPECT_EQ(find_relation_path(1, 3, 1, FIND_EQ, false), -1);
  set_error(25);
  EXPECT_EQ(find_relation_path(2, 1, 1, FIND_EQ, false), 0);
  clear_error();
}

}  // namespace
}  // namespace qx
